// Child-directed, non-personalised full-screen adverts: a rewarded advert (watched to the end to
// unlock a character) and an interstitial (shown when leaving the play scene). One of each is
// loaded ahead of time; every showing reports its outcome to the caller's callback and is
// followed by a new load. While an advert is on screen the game's sounds are held back.
// Created, uninitialised, by the plug-in front; `Init` runs once consent is known.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/services/Ads.h"
#include "game/core/SoundHold.h"
#include "game/plugin/ads/AdID.h"

namespace OrvPlugin::Ads {

class AdManager {
public:
    /// (shown: the reward was earned, errorToPlay: no advert could be shown).
    using RewardCallback = std::function<void(bool shown, bool errorToPlay)>;
    /// True after a shown interstitial was closed, false when none could be shown.
    using InterstitialCallback = std::function<void(bool shown)>;

    std::unique_ptr<engine::RewardedAd> rewardedAd;
    /// The latest rewarded load failed.
    bool errorToLoad = false;
    /// The current rewarded advert failed to show.
    bool errorToPlay = false;
    /// The reward was earned during the current showing.
    bool adShown = false;
    /// The current rewarded advert was closed.
    bool adClosed = false;
    AdID rewardAdId;
    std::unique_ptr<engine::InterstitialAd> interstitial;
    AdID interstitialAdId;
    /// The current interstitial was closed after showing.
    bool interstitialAdShown = false;

    /// Stores the ids, starts the ads SDK and loads one advert of each kind.
    void Init(const AdID& rewardIds, const AdID& interstitialIds);
    bool isInitialized() const { return initialized_; }

    /// A routine for the caller to start on one of its components. Calls `callback` once, at
    /// the end: at once with (false, true) when no rewarded advert is loaded, else after the
    /// showing closed or failed.
    engine::Routine ShowRewardAd(RewardCallback callback);
    /// A routine for the caller to start: `callback(true)` after a shown interstitial closed,
    /// `callback(false)` at once when none is loaded (or it could not be shown). Always loads
    /// the next one.
    engine::Routine ShowInterstitialAd(InterstitialCallback callback);

    /// A fresh request: child-directed, non-personalised, general audiences only.
    static engine::AdRequest CreateAdRequest();

private:
    void RequestRewardAd();
    void RequestInterstitialAd();

    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleRewardedAdOpening();
    void HandleRewardedAdFailedToShow(const std::string& message);
    void HandleUserEarnedReward(const engine::AdReward& reward);
    void HandleRewardedAdClosed();
    void HandleOnAdLoaded();
    void HandleOnAdFailedToLoad(const std::string& message);
    void HandleOnAdOpened();
    void HandleOnAdFailedToShow(const std::string& message);
    void HandleOnAdClosed();
    void HandleOnAdLeavingApplication();
    /// Hold entity sounds off while an advert is on screen (either call a second time: nothing).
    void StopAudio();
    void ResumeAudio();

    Core::SoundHold advertHold_{Core::SoundHoldReason::Advert, Core::SoundHold::Now::Later};
    bool initialized_ = false;
    /// The current rewarded advert has been shown (it is used up once it has closed).
    bool rewardedShown_ = false;
    /// The current interstitial could not be shown.
    bool interstitialFailedToShow_ = false;
};

}  // namespace OrvPlugin::Ads
