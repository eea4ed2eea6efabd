/*
 * Puts a sum for grown-ups in front of the parents' page and carries out what that page offers.
 * ParentsCorner restores the stored sound setting on waking and, once the sum is solved, creates
 * the page from its prefab. ParentsPage then handles sound, tidying and quitting itself, while
 * rating and the other game go through the GameManager instance. Links that leave the game ask for
 * a sum of their own, even though the page is already behind one. The sound setting lives in the
 * stored preferences, which both classes read through ApplyStoredSound.
 */
#include "game/flow/ParentsCorner.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIActions.h"
#include "game/flow/GameManager.h"
#include "game/flow/RoomKeeper.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/WebViewManager.h"

namespace Core {

namespace {
// The gate's operands, drawn like the game's other checks: never 0 or 1.
int Operand() {
    return engine::Random::Range(2, 20);
}
}  // namespace

// Applied here so that a stored "off" takes effect without the page being opened.
void ParentsCorner::Awake() {
    ParentsPage::ApplyStoredSound();
}

void ParentsCorner::Open() {
    if (engine::Application::HasModal()) return;  // a gate or page is already up
    OrvPlugin::PluginManager::Instance()->ui()->showParentalDialog(
        Operand(), Operand(), [](bool passed) {
            if (!passed) return;
            if (engine::Prefab* p = engine::Prefab::Load("ParentsPage"))
                engine::Instantiate(p);
            else
                engine::Log::Error("ParentsCorner: the resource 'ParentsPage' is missing");
        });
}

void ParentsPage::ApplyStoredSound() {
    // With nothing stored the default of 1 means sound on. The volume is the listener's, so it
    // covers the game's audio as a whole, not a single source.
    engine::AudioListener::volume = engine::PlayerPrefs::GetInt(KEY_SOUND_ON, 1) != 0 ? 1.0f : 0.0f;
}

void ParentsPage::Start() {
    // Set without notifying, since this only mirrors the stored value and is not a choice by the
    // user to be saved again.
    if (soundToggle)
        soundToggle->SetIsOnWithoutNotify(engine::PlayerPrefs::GetInt(KEY_SOUND_ON, 1) != 0);
    // A page cannot close its own tab: the browser has no quit, and tidying takes the row.
    if (engine::Application::platform() == "WebGL") {
        if (engine::Node* quit = node()->Find("Panel/Quit")) quit->SetActive(false);
        if (engine::Node* tidy = node()->Find("Panel/Tidy"))
            if (auto* r = tidy->GetComponent<engine::RectTransform>()) r->anchoredPosition.x = 0;
    }
}

void ParentsPage::Update() {
    if (modal_.BackKeyDown()) Close();
}

void ParentsPage::SetSound(bool on) {
    // Stored first, because ApplyStoredSound reads the preference back instead of taking the new
    // value as an argument.
    engine::PlayerPrefs::SetInt(KEY_SOUND_ON, on ? 1 : 0);
    engine::PlayerPrefs::Save();
    ApplyStoredSound();
    engine::Log::Info(std::string("Sound switched ") + (on ? "on" : "off"));
}

void ParentsPage::RateGame() {
    // With no live manager the button does nothing.
    if (GameManager* gm = GameManager::Instance()) gm->ShowRateUsDialog();
}

void ParentsPage::OtherGame() {
    if (GameManager* gm = GameManager::Instance()) gm->PelloPromo();
}

void ParentsPage::OpenPrivacyPolicy() {
    // The page is loaded and displayed only after the sum is solved; a wrong answer leaves the
    // parents' page as it was.
    OrvPlugin::PluginManager::Instance()->ui()->showParentalDialog(
        Operand(), Operand(), [](bool passed) {
            if (!passed) return;
            auto* webView = OrvPlugin::PluginManager::Instance()->webView();
            webView->loadWebView(OrvPlugin::OrvPluginConfig::PRIVACY_POLICY_URL(),
                                 PolicyRedirect(webView), nullptr);
            webView->displayWebView();
        });
}

// Builds the filter that sees each address the policy view is about to open. An ordinary address
// is returned unchanged; a store link closes the view and yields nullopt, so it does not open
// there. The store list is copied into the callback when it is built, so it need not be looked up
// on the other thread, and webView is held as a plain pointer that must outlive the callback.
OrvPlugin::WebView::Redirect ParentsPage::PolicyRedirect(
    OrvPlugin::WebView::WebViewManager* webView) {
    // Runs on the web view's thread: it only closes the view and hands the link over.
    return [webView, stores = OrvPlugin::WebView::WebViewManager::StoreHosts()](
               const std::string& url) -> std::optional<std::string> {
        if (!OrvPlugin::WebView::WebViewManager::IsStoreLink(url, stores)) return url;
        webView->closeWebView();
        // Dialogs belong on the main thread, so the gate is posted there. The address is captured
        // by value because it is used after this callback has returned.
        webView->PostToMainThread([url] {
            engine::Log::Info("Store link caught in the web view: " + url);
            // Leaving the game for the store asks the grown-up again.
            OrvPlugin::PluginManager::Instance()->ui()->showParentalDialog(
                Operand(), Operand(), [url](bool passed) {
                    if (passed) engine::Application::OpenURL(url);
                });
        });
        return std::nullopt;
    };
}

void ParentsPage::TidyUp() {
    // Done before the label is looked up, so a page without that label still tidies and merely
    // lacks the message.
    RoomKeeper::TidyUp();
    engine::Node* label = node()->Find("Panel/Tidy/Label");
    auto* text = label != nullptr ? label->GetComponent<engine::Text>() : nullptr;
    if (text == nullptr) return;
    // The English text goes in first: it stands if there is no localization manager, and is
    // otherwise passed to GetText along with the key.
    text->text = "All tidied up";
    if (auto* l = OrvPlugin::PluginManager::Instance()->localization())
        text->text = l->GetText("parents_tidied", text->text);
}

void ParentsPage::QuitGame() {
    engine::Log::Info("Quit from the parents' page");
    engine::Application::QuitByGrownUp();
}

void ParentsPage::Close() {
    // Destroys the page's whole node, so the next opening builds a new page and Start reads the
    // stored sound again.
    engine::Object::Destroy(node());
}

void ParentsPage::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "soundToggle", soundToggle);
}

}  // namespace Core

ENGINE_REGISTER_COMPONENT(Core::ParentsCorner, "ParentsCorner")
ENGINE_REGISTER_COMPONENT(Core::ParentsPage, "ParentsPage")

namespace {
// Runs during static initialisation to tie the action names to the methods; the bool itself is not
// used.
[[maybe_unused]] const bool parentsBound = [] {
    engine::UIActions::Bind<Core::ParentsCorner>("ParentsCorner", "Open",
                                                 &Core::ParentsCorner::Open);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "RateGame",
                                               &Core::ParentsPage::RateGame);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "OtherGame",
                                               &Core::ParentsPage::OtherGame);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "OpenPrivacyPolicy",
                                               &Core::ParentsPage::OpenPrivacyPolicy);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "TidyUp", &Core::ParentsPage::TidyUp);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "QuitGame",
                                               &Core::ParentsPage::QuitGame);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "Close", &Core::ParentsPage::Close);
    // Registered by hand because it takes an argument. Only the exact text "true" switches sound
    // on, any other text switches it off, and a component of another type is ignored.
    engine::UIActions::Register("ParentsPage", "SetSound",
                                [](engine::Component* c, const std::string& arg) {
                                    if (auto* p = dynamic_cast<Core::ParentsPage*>(c))
                                        p->SetSound(arg == "true");
                                });
    return true;
}();
}  // namespace
