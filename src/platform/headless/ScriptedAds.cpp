/*
 * Plays an ads SDK from stored outcomes: a load takes the next queued outcome of its kind or else
 * the standing one, and a showing runs its events from within Show. An advert stays in ads_ from
 * Load until it fails to load, is closed or is released. Show needs a completed load, and Finish
 * and LeaveApplication need the advert to be on screen. Listeners are called directly from these
 * methods and may call back in.
 */
#include "platform/headless/ScriptedAds.h"

#include <utility>

namespace platform::headless {

ScriptedAds::ScriptedAds() = default;
ScriptedAds::~ScriptedAds() = default;

void ScriptedAds::SetLoadOutcome(engine::AdFormat format, LoadOutcome outcome) {
    // Kind gives rewarded adverts slot 0 and every other format slot 1, so those others share one
    // setting.
    load_[Kind(format)] = std::move(outcome);
}

void ScriptedAds::SetShowOutcome(engine::AdFormat format, ShowOutcome outcome) {
    show_[Kind(format)] = outcome;
}

void ScriptedAds::QueueLoadOutcome(engine::AdFormat format, LoadOutcome outcome) {
    queued_[Kind(format)].push_back(std::move(outcome));
}

ScriptedAds::LoadOutcome ScriptedAds::NextLoadOutcome(engine::AdFormat format) {
    auto& queue = queued_[Kind(format)];
    // With one failure queued and success as the standing outcome, the first load fails and the
    // second succeeds.
    if (queue.empty()) return load_[Kind(format)];
    LoadOutcome next = std::move(queue.front());
    queue.erase(queue.begin());
    return next;
}

void ScriptedAds::Initialize(std::function<void()> done) {
    ++initializeCalls_;
    if (done) done();
}

void ScriptedAds::Load(int adId, engine::AdFormat format, const std::string& unitId,
                       const engine::AdRequest& request,
                       std::shared_ptr<engine::IAdListener> listener) {
    requests_.push_back({adId, format, unitId, request});
    Ad& ad = ads_[adId];
    ad.format = format;
    ad.listener = std::move(listener);
    const LoadOutcome outcome = NextLoadOutcome(format);
    if (outcome.held) {
        // The listener hears nothing until CompleteLoad is called with this id.
        ad.held = true;
        return;
    }
    CompleteLoad(adId, outcome.succeeds, outcome.message);
}

void ScriptedAds::CompleteLoad(int adId, bool succeeds, const std::string& message) {
    auto it = ads_.find(adId);
    // An unknown id or a load that has already succeeded is ignored, so the listener gets one
    // result.
    if (it == ads_.end() || it->second.loaded) return;
    Ad& ad = it->second;
    ad.held = false;
    if (succeeds) {
        ad.loaded = true;
        ad.listener->Loaded();
    } else {
        // Erasing destroys the entry, so the listener is kept alive here. The entry goes first, so
        // the listener may load the same id again from its callback.
        auto listener = ad.listener;
        ads_.erase(it);
        listener->FailedToLoad(message);
    }
}

std::vector<int> ScriptedAds::heldLoads() const {
    std::vector<int> out;
    for (const auto& [id, ad] : ads_)
        if (ad.held) out.push_back(id);
    return out;
}

void ScriptedAds::Show(int adId) {
    auto it = ads_.find(adId);
    if (it == ads_.end() || !it->second.loaded) {
        // A held load answers with a failure; an id that is not in ads_ gets no event.
        if (it != ads_.end()) it->second.listener->FailedToShow("advert not loaded");
        return;
    }
    Ad& ad = it->second;
    shown_.push_back(adId);
    switch (show_[Kind(ad.format)]) {
        case ShowOutcome::FailsToShow:
            // The advert keeps its entry and stays loaded, so it can be shown again.
            ad.listener->FailedToShow("the advert could not be shown");
            return;
        case ShowOutcome::WatchedToEnd:
        case ShowOutcome::ClosedEarly:
            ad.listener->Opening();
            // Must be set before Finish, which ignores an advert that is not on screen.
            showing_ = adId;
            Finish(adId, show_[Kind(ad.format)] == ShowOutcome::WatchedToEnd);
            return;
        case ShowOutcome::StaysOpen:
            ad.listener->Opening();
            showing_ = adId;
            return;
    }
}

void ScriptedAds::Finish(int adId, bool watchedToEnd) {
    auto it = ads_.find(adId);
    if (it == ads_.end() || showing_ != adId) return;
    if (watchedToEnd && it->second.format == engine::AdFormat::Rewarded)
        it->second.listener->UserEarnedReward({"unlock", 1.0});
    // Cleared before Closed, so a listener that shows another advert from there does not have its
    // id overwritten.
    showing_ = 0;
    auto listener = it->second.listener;
    ads_.erase(it);
    listener->Closed();
}

void ScriptedAds::LeaveApplication(int adId) {
    auto it = ads_.find(adId);
    if (it != ads_.end() && showing_ == adId) it->second.listener->LeavingApplication();
}

void ScriptedAds::Release(int adId) {
    released_.push_back(adId);
    // Releasing the advert on screen ends the showing without a Closed event.
    if (showing_ == adId) showing_ = 0;
    ads_.erase(adId);
}

}  // namespace platform::headless
