#include "game/plugin/ads/AdManager.h"

#include "engine/core/Log.h"

namespace OrvPlugin::Ads {

// The advert's own hold, in every scene: a room switch under it cannot open the gate, and an
// advert's events may come twice (opening, then a failure to show) without undoing another's.
void AdManager::StopAudio() {
    if (!advertHold_.held()) advertHold_.Take();
}

void AdManager::ResumeAudio() {
    if (advertHold_.held()) advertHold_.Release();
}

void AdManager::Init(const AdID& rewardIds, const AdID& interstitialIds) {
    // The ids are stored before the two requests below, which read them from these fields.
    rewardAdId = rewardIds;
    interstitialAdId = interstitialIds;
    initialized_ = true;
    // The completion callback is empty: the first loads are requested straight away and do not
    // wait for it.
    engine::MobileAds::Initialize([] {});
    RequestRewardAd();
    RequestInterstitialAd();
}

engine::AdRequest AdManager::CreateAdRequest() {
    engine::AdRequest request;
    request.TagForChildDirectedTreatment(true).AddExtra("npa", "1");
    request.maxAdContentRating = "G";
    return request;
}

// --- rewarded ---------------------------------------------------------------------------------

void AdManager::RequestRewardAd() {
    const std::string& id = rewardAdId.GetId();
    // With an empty id no advert object is created, so a later ShowRewardAd finds nothing loaded
    // and reports (false, true).
    if (id.empty()) return;
    // These two flags describe the advert object about to be created. The outcome flags of a
    // showing are cleared in ShowRewardAd instead.
    errorToLoad = false;
    rewardedShown_ = false;
    // Assigning the new object destroys the previous advert along with its handlers. The handlers
    // capture this manager by raw pointer, which holds because the manager owns the advert.
    rewardedAd = std::make_unique<engine::RewardedAd>(id);
    rewardedAd->OnAdLoaded += [this] { HandleRewardedAdLoaded(); };
    rewardedAd->OnAdFailedToLoad +=
        [this](const std::string& m) { HandleRewardedAdFailedToLoad(m); };
    rewardedAd->OnAdOpening += [this] { HandleRewardedAdOpening(); };
    rewardedAd->OnAdFailedToShow +=
        [this](const std::string& m) { HandleRewardedAdFailedToShow(m); };
    rewardedAd->OnUserEarnedReward +=
        [this](const engine::AdReward& r) { HandleUserEarnedReward(r); };
    rewardedAd->OnAdClosed += [this] { HandleRewardedAdClosed(); };
    // Loading starts only after every handler is attached, so an early result cannot go unnoticed.
    rewardedAd->LoadAd(CreateAdRequest());
}

engine::Routine AdManager::ShowRewardAd(RewardCallback callback) {
    if (!rewardedAd || !rewardedAd->IsLoaded()) {
        // A failed load is tried again; so is an advert already shown whose showing ended
        // without its routine (its owner went away), which would otherwise block every later
        // attempt. One still loading is left to finish.
        if (errorToLoad || (rewardedShown_ && (adClosed || errorToPlay))) RequestRewardAd();
        if (callback) callback(false, true);
        co_return;
    }
    // Outcomes left from the previous showing are cleared before Show; a stale adClosed would end
    // the wait below at once.
    errorToPlay = false;
    adShown = false;
    adClosed = false;
    rewardedShown_ = true;
    rewardedAd->Show();
    // Earning the reward does not end the wait, only closing or failing does. An advert watched to
    // its reward therefore reports (true, false), and one closed early reports (false, false).
    while (!adClosed && !errorToPlay)
        co_await engine::NextFrame{};
    if (callback) callback(adShown, errorToPlay);
    RequestRewardAd();
}

void AdManager::HandleRewardedAdLoaded() {
    engine::Log::Info("Reward AD Loaded");
}

void AdManager::HandleRewardedAdFailedToLoad(const std::string& message) {
    engine::Log::Info("Failed to load Reward AD " + message);
    errorToLoad = true;
}

void AdManager::HandleRewardedAdOpening() {
    StopAudio();
}

void AdManager::HandleRewardedAdFailedToShow(const std::string& message) {
    engine::Log::Info("Reward AD failed to show " + message);
    errorToPlay = true;
    // It may have opened before it failed: the sound must not stay off.
    ResumeAudio();
}

void AdManager::HandleUserEarnedReward(const engine::AdReward&) {
    adShown = true;
}

void AdManager::HandleRewardedAdClosed() {
    adClosed = true;
    ResumeAudio();
}

// --- interstitial -----------------------------------------------------------------------------

void AdManager::RequestInterstitialAd() {
    const std::string& id = interstitialAdId.GetId();
    if (id.empty()) return;
    interstitial = std::make_unique<engine::InterstitialAd>(id);
    interstitial->OnAdLoaded += [this] { HandleOnAdLoaded(); };
    interstitial->OnAdFailedToLoad += [this](const std::string& m) { HandleOnAdFailedToLoad(m); };
    interstitial->OnAdOpening += [this] { HandleOnAdOpened(); };
    interstitial->OnAdClosed += [this] { HandleOnAdClosed(); };
    interstitial->OnAdLeavingApplication += [this] { HandleOnAdLeavingApplication(); };
    // Not among the interstitial's usual events, but without it a showing that fails would
    // keep its routine (and the way home) waiting for a close that never comes.
    interstitial->OnAdFailedToShow += [this](const std::string& m) { HandleOnAdFailedToShow(m); };
    interstitial->LoadAd(CreateAdRequest());
}

engine::Routine AdManager::ShowInterstitialAd(InterstitialCallback callback) {
    // Stays false when nothing is loaded; the callback then runs without waiting for a frame, and
    // a new load is still requested below.
    bool shown = false;
    if (interstitial && interstitial->IsLoaded()) {
        interstitialAdShown = false;
        interstitialFailedToShow_ = false;
        interstitial->Show();
        // Both flags were cleared before Show, so whichever is set now belongs to this showing.
        while (!interstitialAdShown && !interstitialFailedToShow_)
            co_await engine::NextFrame{};
        shown = interstitialAdShown;
    }
    if (callback) callback(shown);
    RequestInterstitialAd();
}

void AdManager::HandleOnAdLoaded() {
    engine::Log::Info("Interstitial Ad loaded");
}

void AdManager::HandleOnAdFailedToLoad(const std::string& message) {
    engine::Log::Info("Failed to load Interstitial Ad " + message);
}

void AdManager::HandleOnAdOpened() {
    StopAudio();
}

void AdManager::HandleOnAdFailedToShow(const std::string& message) {
    engine::Log::Info("Interstitial Ad failed to show " + message);
    interstitialFailedToShow_ = true;
    ResumeAudio();
}

void AdManager::HandleOnAdClosed() {
    ResumeAudio();
    // Set on closing rather than on opening, so the waiting routine calls back only once the
    // advert has gone and the sound has been resumed.
    interstitialAdShown = true;
}

void AdManager::HandleOnAdLeavingApplication() {
    engine::Log::Info("HandleAdLeavingApplication event received");
}

}  // namespace OrvPlugin::Ads
