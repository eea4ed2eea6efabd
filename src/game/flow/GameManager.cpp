/*
 * Keeps one manager alive across scene loads and steers the game's movement between start screen,
 * play scene and credits. Awake decides which copy is live: the first registers itself and starts
 * the consent and advert path, while a later one hands over its scene's controls and switches off.
 * The main screen actions forward to the live copy, so a button wired to another copy still works.
 * Two guards keep the transitions single: loading_ covers the way into play, leaving_ the way
 * home. Adverts are initialised only after consent, either at once or from the dialog's callback.
 */
#include "game/flow/GameManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/input/Keyboard.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/ui/UIActions.h"
#include "game/flow/LoadingScreen.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ads/AdManager.h"
#include "game/plugin/moreapps/MoreAppsThumb.h"
#include "game/plugin/ui/ConsentDialog.h"
#include "game/plugin/ui/UIManager.h"

namespace Core {

namespace {

void SetShown(engine::Node* n, bool show) {
    if (n != nullptr) n->SetActive(show);
}

// Takes a component and switches its whole node. An empty reference is skipped, so controls that a
// scene lacks, or that went with it, need no check by the caller.
template <class T>
void SetShown(const engine::Ref<T>& c, bool show) {
    if (c) c->node()->SetActive(show);
}

OrvPlugin::UI::UIManager* Dialogs() {
    return OrvPlugin::PluginManager::Instance()->ui();
}

}  // namespace

std::string GameManager::PelloURL() {
    // The address already has a query when it is returned, which is why the referral text
    // PelloPromo appends begins with an ampersand.
    return engine::Config::GetString("plugin.storeHost") +
           "/store/apps/details?id=" + engine::Config::GetString("plugin.siblingApplicationId");
}

GameManager* GameManager::Instance() {
    return instance.get();
}

void GameManager::Reset() {
    instance = nullptr;
}

// --- wake-up ----------------------------------------------------------------------------------

void GameManager::Awake() {
    // Counted before the check for a live manager, so that a later start screen's copy adds its
    // visit too before it switches off.
    RateUsCounter();
    if (OrvPlugin::MoreApps::CatalogueReachable() && moreAppsCanvas)
        OrvPlugin::PluginManager::Instance()->moreAppsThumb()->DisplayMoreAppsThumb(
            moreAppsCanvas.get(), 0);
    SetShown(loadingText.get(), false);
    SetShown(loadingScreen, false);

    // The live manager's references to the old start screen's controls are of no use once that
    // scene is gone, so it takes this copy's. Empty ones are not handed over and leave the live
    // manager's as they are. The back button and loading screen are not passed on: the live
    // manager keeps its own.
    if (GameManager* live = Instance(); live != nullptr && live != this) {
        if (loadingText) live->loadingText = loadingText;
        if (playButton) live->playButton = playButton;
        if (music) live->music = music;
        node()->SetActive(false);
        live->ShowBackButton(false);
        return;
    }
    // Set before ShowBackButton, which works through the instance and would do nothing while there
    // is none.
    instance = this;
    ShowBackButton(false);
    engine::Object::DontDestroyOnLoad(node());
    UnlockBuiltInCharacters();
    if (OrvPlugin::UI::ConsentDemo::ConsentDialog::IsConsentAgreed())
        InitializeAdManager();
    else
        ShowConsentDialog();
}

void GameManager::UnlockBuiltInCharacters() {
    // The value stored for an unlocked character is 0, not 1. Each launch writes it again over
    // whatever was there, and one save after the loop covers all the names.
    for (const char* name : UNLOCKED_CHARACTERS)
        engine::PlayerPrefs::SetInt(name, 0);
    engine::PlayerPrefs::Save();
}

void GameManager::Start() {
    backButtonSound = backButton ? backButton->GetComponent<engine::AudioSource>() : nullptr;
}

void GameManager::OnDestroy() {
    // A later copy is destroyed with its scene while the live manager runs on, so only the
    // instance itself may clear the reference.
    if (instance.get() == this) instance = nullptr;
}

// --- screens ----------------------------------------------------------------------------------

void GameManager::Update() {
    if (engine::Application::GetBackKeyDown()) OnBackPressed();
    // Play without a pointer: on the start screen Space or Enter (a game pad's A) is the play
    // button, so a child on the keyboard or a switch gets into the rooms too.
    if (Instance() == this && engine::Scenes::GetActiveScene().buildIndex == 0 &&
        !engine::Application::HasModal() && playButton && playButton->isActiveAndEnabled() &&
        (engine::Keyboard::GetKeyDown(engine::KeyCode::Space) ||
         engine::Keyboard::GetKeyDown(engine::KeyCode::Return)))
        playButton->Press();
}

void GameManager::OnBackPressed() {
    GameManager* m = Instance();
    if (m == nullptr) return;
    if (m != this) return m->OnBackPressed();
    // One way home at a time: a second press while the interstitial is up must not load the
    // start screen under it.
    if (leaving_) return;
    // Played after the guard, so a press that is ignored stays silent.
    if (backButtonSound) backButtonSound->Play();
    if (engine::Scenes::GetActiveScene().buildIndex != 0) {
        // Set before the advert starts and cleared in StartHomeScene, so every press in between is
        // dropped.
        leaving_ = true;
        StartRoutine(
            OrvPlugin::PluginManager::Instance()->AdManager()->ShowInterstitialAd([](bool) {
                // The advert's result is ignored: the way home goes on whether or not one was
                // shown. The manager is looked up again because the callback may run much later.
                if (GameManager* gm = Instance()) gm->StartHomeScene();
            }));
        return;
    }
    engine::Application::Quit();
}

void GameManager::StartGameScene() {
    GameManager* m = Instance();
    if (m == nullptr) return;
    if (m != this) return m->StartGameScene();
    // loading_ stays set until LoadScene's routine ends, so a second press on play cannot start
    // another load.
    if (loading_) return;
    SetShown(loadingText.get(), true);
    SetShown(playButton, false);
    SetShown(loadingScreen, true);
    StartRoutine(LoadScene(1));
}

engine::Routine GameManager::LoadScene(int buildIndex) {
    SetShown(loadingScreen, true);
    loading_ = engine::Scenes::LoadSceneAsync(buildIndex);
    // Held here: the member is cleared when the load ends.
    const std::shared_ptr<engine::AsyncOperation> op = loading_;
    // A quick load would flash the cover for a frame or two: the play scene waits until the
    // cover has been seen moving for its minimum time.
    engine::Ref<LoadingScreen> cover =
        loadingScreen ? loadingScreen->GetComponent<LoadingScreen>() : nullptr;
    // Must come before the first wait below, or a quick load could bring the scene in before the
    // cover's minimum time is checked.
    if (cover) op->allowSceneActivation = false;
    // The start screen's tune fades while the cover is up (the scene's end would cut it off).
    const engine::Ref<engine::AudioSource> tune = music;
    // The starting volume is remembered because each step of the fade is worked out from it, not
    // from the volume of the frame before.
    const float tuneVolume = tune ? tune->volume : 1.0f;
    float fading = 0.0f;
    while (!op->isDone) {
        // Activation is released once the cover has been up long enough, or at once if the cover
        // has gone, since the load could otherwise wait for ever.
        if (!op->allowSceneActivation && (!cover || cover->shownFor() >= cover->minimumSeconds))
            op->allowSceneActivation = true;
        // Falls in a straight line to silence over MUSIC_FADE_SECONDS (0.6): from a volume of 0.8,
        // after 0.3 seconds the factor is 0.5 and the volume 0.4. The lower bound of 0 holds it
        // silent when the load takes longer.
        if (tune) tune->SetVolume(tuneVolume * std::max(0.0f, 1.0f - fading / MUSIC_FADE_SECONDS));
        co_await engine::NextFrame{};
        fading += engine::Time::deltaTime;
    }
    SetShown(loadingScreen, false);
    // Lets StartGameScene run again, which the retry after a failed load depends on.
    loading_.reset();
    // If the tune's source is still there, as after a failed load, it gets its old volume back
    // instead of staying silent.
    if (tune) tune->SetVolume(tuneVolume);
    if (op->failed) {
        // Still on the start screen: let the child try again.
        engine::Log::Error("GameManager: scene " + std::to_string(buildIndex) +
                           " did not load; the start screen's controls are back");
        SetShown(loadingText.get(), false);
        SetShown(playButton, true);
    }
}

void GameManager::StartHomeScene() {
    GameManager* m = Instance();
    if (m == nullptr) return;
    if (m != this) return m->StartHomeScene();
    // Hides the button the manager still refers to; the start screen about to load passes in its
    // own through Awake.
    SetShown(playButton, false);
    leaving_ = false;
    engine::Scenes::LoadScene(0);
}

void GameManager::StartCreditsScene() {
    engine::Scenes::LoadScene("Credits");
    // Goes through the live manager, so this method needs no forwarding of its own and shows the
    // right button even when called on another copy.
    ShowBackButton(true);
}

void GameManager::ShowBackButton(bool show) {
    if (GameManager* m = Instance()) SetShown(m->backButton, show);
}

// --- grown-ups' actions -----------------------------------------------------------------------

void GameManager::ShowRateUsDialog() {
    // Rating happens in a store, outside the game: never from a kiosk.
    if (engine::Application::kioskMode()) return;
    Dialogs()->ShowRateUsDialog(
        [](bool rate) {
            if (!rate) return;
            // Choosing to rate is counted before the gate, so it counts even if the gate is then
            // not passed. This is a float under "RATEUS_COUNT", separate from the integer visit
            // count that RateUsCounter keeps under "RATE_US_COUNT".
            engine::PlayerPrefs::SetFloat(RATEUS_COUNT,
                                          engine::PlayerPrefs::GetFloat(RATEUS_COUNT, 0.0f) + 1.0f);
            engine::PlayerPrefs::Save();
            Dialogs()->showParentalDialog({2, 20}, {2, 20}, [](bool passed) {
                if (passed)
                    engine::Application::OpenURL(OrvPlugin::OrvPluginConfig::APP_STORE_URL());
            });
        },
        true);
}

void GameManager::PelloPromo() {
    if (engine::Application::kioskMode()) return;  // a store page, outside the game
    // The store page opens only from the callback, and only when the gate reports a pass.
    Dialogs()->showParentalDialog({3, 8}, {3, 8}, [](bool passed) {
        if (passed) engine::Application::OpenURL(PelloURL() + PelloReferalID);
    });
}

void GameManager::RateUsCounter() {
    engine::PlayerPrefs::SetInt(KEY_RATEUS_COUNT,
                                engine::PlayerPrefs::GetInt(KEY_RATEUS_COUNT, 0) + 1);
    engine::PlayerPrefs::Save();
}

void GameManager::ShowConsentDialog() {
    engine::Prefab* p = engine::Prefab::Load("Consent PrivacyPolicy");
    if (p == nullptr) {
        // Without the dialog nobody can agree, so no advert is ever requested.
        engine::Log::Error("GameManager: the resource 'Consent PrivacyPolicy' is missing");
        return;
    }
    engine::Node* dialog = engine::Instantiate(p);
    // Agreeing starts advertising through the live manager (the dialog knows no game flow).
    using OrvPlugin::UI::ConsentDemo::ConsentDialog;
    // The callback is added to the dialog's list, so actions already there are kept. Without a
    // dialog or its component nothing is added, and adverts stay uninitialised for this launch.
    if (auto* consent = dialog ? dialog->GetComponentInChildren<ConsentDialog>(true) : nullptr)
        consent->action.emplace_back([] {
            if (GameManager* gm = Instance()) gm->InitializeAdManager();
        });
}

void GameManager::InitializeAdManager() {
    OrvPlugin::PluginManager::Instance()->AdManager()->Init(rewardAdId, interstitialAdId);
}

// --- data -------------------------------------------------------------------------------------

void GameManager::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "loadingText", loadingText);
    engine::Visit(v, "moreAppsCanvas", moreAppsCanvas);
    engine::Visit(v, "backButton", backButton);
    engine::Visit(v, "loadingScreen", loadingScreen);
    engine::Visit(v, "playButton", playButton);
    engine::Visit(v, "music", music);
    // The advert ids read and write themselves under the given names. backButtonSound is left out
    // because Start finds it on the back button's node.
    rewardAdId.Visit(v, "rewardAdId");
    interstitialAdId.Visit(v, "interstitialAdId");
}

void GameManager::DumpState(nlohmann::json& out) const {
    out["instance"] = instance.get() == this;
    out["loading"] = loading_ != nullptr;
    out["leaving"] = leaving_;
}

}  // namespace Core

ENGINE_REGISTER_COMPONENT(Core::GameManager, "GameManager")

namespace {
// Runs at program start and ties each action name to its method. The strings are what UI data
// refers to, so renaming a method here must leave its string unchanged.
[[maybe_unused]] const bool gameManagerBound = [] {
    using Core::GameManager;
    engine::UIActions::Bind<GameManager>("GameManager", "OnBackPressed",
                                         &GameManager::OnBackPressed);
    engine::UIActions::Bind<GameManager>("GameManager", "StartGameScene",
                                         &GameManager::StartGameScene);
    engine::UIActions::Bind<GameManager>("GameManager", "StartHomeScene",
                                         &GameManager::StartHomeScene);
    engine::UIActions::Bind<GameManager>("GameManager", "StartCreditsScene",
                                         &GameManager::StartCreditsScene);
    engine::UIActions::Bind<GameManager>("GameManager", "ShowRateUsDialog",
                                         &GameManager::ShowRateUsDialog);
    engine::UIActions::Bind<GameManager>("GameManager", "PelloPromo", &GameManager::PelloPromo);
    return true;
}();
}  // namespace
