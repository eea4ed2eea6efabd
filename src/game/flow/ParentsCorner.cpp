/*
 * Puts a settings page for grown-ups behind a parental gate and carries out what its controls ask
 * for. Open shows the gate and, once it is passed, instantiates the page prefab, whose Start fits
 * the controls to the platform. The sound settings live in PlayerPrefs alone: a change is written
 * there first, and ApplyStoredSound and ShowChoices then read it back, so they have to run after
 * the write. Forgetting everything empties that same store and puts the defaults in force for the
 * rest of the run. The controls reach these methods by the names bound at the end.
 */
#include "game/flow/ParentsCorner.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIActions.h"
#include "game/flow/GameManager.h"
#include "game/flow/RoomKeeper.h"
#include "game/plugin/AssetManager.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/localization/LocalizedText.h"
#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/PrivacyPolicy.h"

namespace Core {

namespace {
// The gate's operands, drawn like the game's other checks: never 0 or 1.
constexpr OrvPlugin::UI::UIManager::GateRange OPERAND{2, 20};
// The bottom row's two buttons left in a kiosk, either side of the middle (half a button and a
// gap apart).
constexpr float KIOSK_PAIR_OFFSET = 145.0f;
}  // namespace

void ParentsCorner::Awake() {
    // The page may never be opened in a run, so the stored sound choice is put in force from here,
    // when the control wakes.
    ParentsPage::ApplyStoredSound();
}

void ParentsCorner::Open() {
    if (engine::Application::HasModal()) return;  // a gate or page is already up
    // The callback captures nothing of this control, so it stays valid even if the control is gone
    // by the time the gate is answered. A gate that is not passed opens nothing.
    OrvPlugin::PluginManager::Instance()->ui()->showParentalDialog(
        OPERAND, OPERAND, [](bool passed) {
            if (!passed) return;
            if (engine::Prefab* p = engine::Prefab::Load("ParentsPage"))
                engine::Instantiate(p);
            else
                engine::Log::Error("ParentsCorner: the resource 'ParentsPage' is missing");
        });
}

float ParentsPage::StoredVolume() {
    // The small tolerance lets a stored 0.1 through even if it reads back a hair low. Anything
    // outside the range, such as 0.05, 0 or a NaN (which fails both comparisons), becomes 1.
    // Silence therefore never comes from this value, only from the separate switch.
    const float v = engine::PlayerPrefs::GetFloat(KEY_VOLUME, 1.0f);
    return v >= VOLUME_STEP - 0.001f && v <= 1.0f ? v : 1.0f;
}

void ParentsPage::ApplyStoredSound() {
    // Switching the sound off sets the listener to 0 but leaves the stored volume alone, so a
    // volume of 0.4 is back at 0.4 when the sound is switched on again.
    engine::AudioListener::volume =
        engine::PlayerPrefs::GetInt(KEY_SOUND_ON, 1) != 0 ? StoredVolume() : 0.0f;
}

void ParentsPage::Start() {
    // Set without notifying: the toggle only shows what is stored here, and a notification would
    // be taken for a grown-up's choice.
    if (soundToggle)
        soundToggle->SetIsOnWithoutNotify(engine::PlayerPrefs::GetInt(KEY_SOUND_ON, 1) != 0);
    ShowChoices();
    // A control that loses its neighbour moves to the middle of what is left of its row.
    auto moveTo = [this](const char* path, float x) {
        if (engine::Node* n = node()->Find(path))
            if (auto* r = n->GetComponent<engine::RectTransform>()) r->anchoredPosition.x = x;
    };
    // A kiosk has no store: rating and our other game lead out of the game.
    if (engine::Application::kioskMode()) {
        for (const char* path : {"Panel/Rate", "Panel/Other Game"})
            if (engine::Node* n = node()->Find(path)) n->SetActive(false);
        moveTo("Panel/Quit", 0);
        moveTo("Panel/Policy", -KIOSK_PAIR_OFFSET);
        moveTo("Panel/Close", KIOSK_PAIR_OFFSET);
    }
    // A page cannot close its own tab: the browser has no quit, and tidying takes the row.
    if (engine::Application::platform() == "WebGL") {
        // Both blocks can apply in one run; Quit is then hidden here, whatever place the kiosk
        // block gave it.
        if (engine::Node* quit = node()->Find("Panel/Quit")) quit->SetActive(false);
        moveTo("Panel/Tidy", 0);
    }
}

void ParentsPage::ShowChoices() {
    // Rounded to the nearest percent, since a cast alone would cut a value just under a whole
    // number down by one. A stored 0.4 shows as "40 %".
    if (engine::Node* n = node()->Find("Panel/Volume/Value"))
        if (auto* t = n->GetComponent<engine::Text>())
            t->text = std::to_string(static_cast<int>(std::lround(StoredVolume() * 100.0f))) + " %";
    auto* l = OrvPlugin::PluginManager::Instance()->localization();
    if (engine::Node* n = node()->Find("Panel/Language/Name"))
        if (auto* t = n->GetComponent<engine::Text>())
            t->text = l != nullptr ? l->GetText("language_name", l->language) : "English";
}

// The fallback is written first, so the label still says something when there is no localization
// manager. A path that leads to no text is passed over silently.
void ParentsPage::SetLabel(const char* path, const std::string& id, const std::string& fallback) {
    engine::Node* label = node()->Find(path);
    auto* text = label != nullptr ? label->GetComponent<engine::Text>() : nullptr;
    if (text == nullptr) return;
    text->text = fallback;
    if (auto* l = OrvPlugin::PluginManager::Instance()->localization())
        text->text = l->GetText(id, fallback);
}

void ParentsPage::VolumeDown() {
    StepVolume(-1);
}

void ParentsPage::VolumeUp() {
    StepVolume(1);
}

void ParentsPage::StepVolume(int steps) {
    // Counting in whole tenths keeps repeated steps from piling up float error: 0.3 becomes 3, one
    // step up makes 4, and 0.4 is stored. The clamp stops at 1 and 10, so a step down from 10 %
    // stays at 10 % and never reaches silence.
    const int tenths =
        std::clamp(static_cast<int>(std::lround(StoredVolume() * 10.0f)) + steps, 1, 10);
    engine::PlayerPrefs::SetFloat(KEY_VOLUME, static_cast<float>(tenths) / 10.0f);
    engine::PlayerPrefs::Save();
    // With the sound switched off this keeps the listener at 0; the new volume is stored all the
    // same and heard once the sound is on again.
    ApplyStoredSound();
    ShowChoices();
    engine::Log::Info("Volume " + std::to_string(tenths * 10) + " %");
}

void ParentsPage::PreviousLanguage() {
    StepLanguage(-1);
}

void ParentsPage::NextLanguage() {
    StepLanguage(1);
}

void ParentsPage::StepLanguage(int steps) {
    auto* l = OrvPlugin::PluginManager::Instance()->localization();
    if (l == nullptr || l->languages.empty()) return;
    const auto& all = l->languages;
    const auto at = std::find(all.begin(), all.end(), l->language);
    const int n = static_cast<int>(all.size());
    // A current language that is not in the list counts as the first, so stepping forward from it
    // gives the second entry and stepping back the last.
    const int from = at == all.end() ? 0 : static_cast<int>(at - all.begin());
    // The double remainder wraps both ways, because % keeps the sign of a negative number in C++.
    // With three languages, one step back from index 0 gives (-1 + 3) % 3 = 2, and one step on
    // from index 2 gives 0.
    const std::string next = all[static_cast<size_t>(((from + steps) % n + n) % n)];
    // Only a language that could really be switched to is stored; otherwise the preference and the
    // labels stay as they were.
    if (!l->UseLanguage(next)) return;
    engine::PlayerPrefs::SetString(OrvPlugin::Localization::CSV::LocalizationManager::KEY_LANGUAGE,
                                   next);
    engine::PlayerPrefs::Save();
    OrvPlugin::Localization::CSV::LocalizedText::RefreshAll();
    ShowChoices();
}

void ParentsPage::ForgetEverything() {
    // The gate may outlive the page, so the callback holds a reference it can test instead of
    // `this`. If the page has gone by then, the state is still erased and only the page's own
    // labels are skipped.
    engine::Ref<engine::Node> page(node());
    OrvPlugin::PluginManager::Instance()->ui()->showParentalDialog(
        OPERAND, OPERAND, [page](bool passed) {
            if (!passed) return;
            ForgetStoredState();
            if (!page) return;
            if (auto* p = page->GetComponent<ParentsPage>()) {
                // On is the default that the emptied preferences now give. A notification here
                // could write the switch straight back into them.
                if (p->soundToggle) p->soundToggle->SetIsOnWithoutNotify(true);
                p->SetLabel("Panel/Forget/Label", "parents_forgotten", "Everything forgotten");
                p->ShowChoices();
            }
        });
}

void ParentsPage::ForgetStoredState() {
    namespace fs = std::filesystem;
    const std::string dir = engine::Application::persistentDataPath();
    // The rooms go first: this deletes their file and, if a keeper is alive, marks it as tidying
    // so that it does not save the open scene again on its way out.
    RoomKeeper::TidyUp();
    engine::PlayerPrefs::DeleteAll();
    // This run goes on as it started: the built-in monsters stay unlocked.
    GameManager::UnlockBuiltInCharacters();
    engine::PlayerPrefs::Save();
    // Only the folders the game writes: the user folder may be one a grown-up chose.
    bool complete = true;
    for (const char* folder :
         {"/WebCache", "/MoreApps", OrvPlugin::AssetManager::FOLDER, "/cache"}) {
        // With an error code remove_all does not throw, and a folder that does not exist is no
        // error. One folder that cannot be removed is logged, and the others are still tried.
        std::error_code ec;
        fs::remove_all(dir + folder, ec);
        if (ec) {
            complete = false;
            engine::Log::Error("Forget everything: could not remove " + dir + folder + " (" +
                               ec.message() + ")");
        }
    }
    // The settings' defaults again, for the rest of this run too.
    ApplyStoredSound();
    if (auto* l = OrvPlugin::PluginManager::Instance()->localization()) {
        // Asked only after the preferences were emptied, so that an earlier choice kept there
        // cannot decide the language again.
        const std::string start =
            OrvPlugin::Localization::CSV::LocalizationManager::StartLanguage();
        if (start != l->language && l->UseLanguage(start))
            OrvPlugin::Localization::CSV::LocalizedText::RefreshAll();
    }
    if (complete) engine::Log::Info("Forgot everything the game stored in " + dir);
}

void ParentsPage::Update() {
    if (modal_.BackKeyDown()) Close();
}

void ParentsPage::SetSound(bool on) {
    engine::PlayerPrefs::SetInt(KEY_SOUND_ON, on ? 1 : 0);
    engine::PlayerPrefs::Save();
    ApplyStoredSound();
    engine::Log::Info(std::string("Sound switched ") + (on ? "on" : "off"));
}

void ParentsPage::RateGame() {
    if (GameManager* gm = GameManager::Instance()) gm->ShowRateUsDialog();
}

void ParentsPage::OtherGame() {
    if (GameManager* gm = GameManager::Instance()) gm->PelloPromo();
}

void ParentsPage::OpenPrivacyPolicy() {
    OrvPlugin::WebView::PrivacyPolicy::Open(node(), OPERAND, OPERAND);
}

void ParentsPage::TidyUp() {
    // The qualifier is needed: a bare TidyUp() would call this method again without end.
    RoomKeeper::TidyUp();
    SetLabel("Panel/Tidy/Label", "parents_tidied", "All tidied up");
}

void ParentsPage::QuitGame() {
    engine::Log::Info("Quit from the parents' page");
    engine::Application::QuitByGrownUp();
}

void ParentsPage::Close() {
    // Nothing has to be saved on closing, as sound, volume and language are each written at the
    // moment they change.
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
// The constant exists only so that its initialiser runs at static initialisation and makes the
// bindings. The strings are looked up by name, so renaming a method in C++ leaves them as they
// are, while changing a string breaks whatever refers to it.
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
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "ForgetEverything",
                                               &Core::ParentsPage::ForgetEverything);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "VolumeDown",
                                               &Core::ParentsPage::VolumeDown);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "VolumeUp",
                                               &Core::ParentsPage::VolumeUp);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "PreviousLanguage",
                                               &Core::ParentsPage::PreviousLanguage);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "NextLanguage",
                                               &Core::ParentsPage::NextLanguage);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "QuitGame",
                                               &Core::ParentsPage::QuitGame);
    engine::UIActions::Bind<Core::ParentsPage>("ParentsPage", "Close", &Core::ParentsPage::Close);
    // This one takes an argument, so it is registered by hand. Exactly "true" switches the sound
    // on and any other text switches it off; a component of another type is ignored.
    engine::UIActions::Register("ParentsPage", "SetSound",
                                [](engine::Component* c, const std::string& arg) {
                                    if (auto* p = dynamic_cast<Core::ParentsPage*>(c))
                                        p->SetSound(arg == "true");
                                });
    return true;
}();
}  // namespace
