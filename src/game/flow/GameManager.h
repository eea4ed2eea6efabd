// The run-long manager of the game's screens. The first one to wake up (on the start screen)
// becomes the instance for the whole run and survives every scene load: it starts the parents'
// services at launch (thumbnails, consent, adverts), loads the play scene behind the loading
// screen, loads the credits, shows the back button, handles the back key (an interstitial, then
// home; quit on the start screen) and counts visits to the start screen. Each later start screen
// brings its own copy, which counts the visit, hands its caption and play button over to the
// instance and switches itself off.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/scene/Scenes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/plugin/ads/AdID.h"

namespace Core {

class GameManager : public engine::Component {
public:
    static constexpr const char* KEY_RATEUS_COUNT = "RATE_US_COUNT";
    static constexpr const char* RATEUS_COUNT = "RATEUS_COUNT";
    /// Appended to the sibling game's store page.
    static constexpr const char* PelloReferalID =
        "&referrer=utm_source%3DWobblemart%26utm_campaign%3Dglobe";
    /// The sibling game's page in the app store (setting "plugin.siblingApplicationId").
    static std::string PelloURL();

    /// The characters every launch stores as unlocked, in this order.
    static constexpr const char* UNLOCKED_CHARACTERS[] = {
        "Blue Monster",   "Dark Pink Monster", "Green Monster", "Orange Monster", "Pink Monster",
        "Purple Monster", "Red Monster 1",     "Red Monster 2", "Yellow Monster"};

    /// The "loading" caption shown while the play scene loads.
    engine::Ref<engine::Node> loadingText;
    /// Receives the cross-promotion thumbnails.
    engine::Ref<engine::Node> moreAppsCanvas;
    /// Shown in the play scene and in the credits.
    engine::Ref<engine::Button> backButton;
    /// The full-screen cover while the play scene loads.
    engine::Ref<engine::Image> loadingScreen;
    /// The audio source on the back button's node, found at start (may be absent).
    engine::Ref<engine::AudioSource> backButtonSound;
    engine::Ref<engine::Button> playButton;
    /// The start screen's music: it fades out behind the loading cover, before play begins.
    engine::Ref<engine::AudioSource> music;
    static constexpr float MUSIC_FADE_SECONDS = 0.6f;
    OrvPlugin::Ads::AdID rewardAdId;
    OrvPlugin::Ads::AdID interstitialAdId;

    /// The run-long manager, or null.
    static GameManager* Instance();

    /// The instance's back handling: the back sound, then an interstitial and home from any
    /// scene but the start screen, where it quits.
    void OnBackPressed();
    void StartGameScene();
    void StartHomeScene();
    void StartCreditsScene();
    void ShowBackButton(bool show);
    /// Rate-us; choosing to rate counts it and opens the store page behind the gate.
    void ShowRateUsDialog();
    /// The sibling game's store page behind the gate.
    void PelloPromo();
    /// Counts one visit to the start screen, saved at once.
    void RateUsCounter();
    void ShowConsentDialog();
    void InitializeAdManager();

    /// True while the loading routine of the instance runs.
    bool isLoading() const { return loading_ != nullptr; }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

    /// For tests: forgets the instance.
    static void Reset();
    /// Stores every built-in character as unlocked (each start, and after forgetting
    /// everything).
    static void UnlockBuiltInCharacters();

private:
    engine::Routine LoadScene(int buildIndex);

    std::shared_ptr<engine::AsyncOperation> loading_;
    /// Between a back press away from the start screen and the start screen's arrival.
    bool leaving_ = false;
    static inline engine::Ref<GameManager> instance;
};

}  // namespace Core
