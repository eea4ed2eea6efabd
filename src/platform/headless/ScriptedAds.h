// An ads SDK for tests: no network and no screen. Loads and showings end the way the test
// set them up, at once or when the test says; every request is recorded, so a test can check
// what the game asked for. Events go through the engine like a real SDK's (on the main thread,
// at the start of the next frame).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/services/Ads.h"

namespace platform::headless {

class ScriptedAds final : public engine::IAdsBackend {
public:
    /// How a load ends.
    struct LoadOutcome {
        bool succeeds = true;
        std::string message = "no fill";  // the failure's message
        bool held = false;                // waits for CompleteLoad
    };
    /// How a showing ends.
    enum class ShowOutcome {
        WatchedToEnd,  // opening, reward (rewarded only), closed
        ClosedEarly,   // opening, closed
        FailsToShow,   // failed to show
        StaysOpen,     // opening; the test ends it with Finish
    };
    struct Request {
        int adId = 0;
        engine::AdFormat format = engine::AdFormat::Interstitial;
        std::string unitId;
        engine::AdRequest request;
    };

    ScriptedAds();
    ~ScriptedAds() override;

    // Set-up; each applies to later loads and showings of that kind.
    void SetLoadOutcome(engine::AdFormat format, LoadOutcome outcome);
    void SetShowOutcome(engine::AdFormat format, ShowOutcome outcome);
    /// The next load of that kind only, then back to the set outcome (queued in order).
    void QueueLoadOutcome(engine::AdFormat format, LoadOutcome outcome);

    /// Ends a held load.
    void CompleteLoad(int adId, bool succeeds, const std::string& message = "no fill");
    /// Ends a showing that stays open: watched to the end (reward then closed) or closed early.
    void Finish(int adId, bool watchedToEnd);
    /// The viewer follows the advert's link while it shows.
    void LeaveApplication(int adId);

    /// Every load asked for since start, in order.
    const std::vector<Request>& requests() const { return requests_; }
    /// Loads held and not completed.
    std::vector<int> heldLoads() const;
    /// The advert on screen, 0 when none.
    int showing() const { return showing_; }
    const std::vector<int>& shown() const { return shown_; }
    const std::vector<int>& released() const { return released_; }
    int initializeCalls() const { return initializeCalls_; }

    // engine::IAdsBackend
    void Initialize(std::function<void()> done) override;
    void Load(int adId, engine::AdFormat format, const std::string& unitId,
              const engine::AdRequest& request,
              std::shared_ptr<engine::IAdListener> listener) override;
    void Show(int adId) override;
    void Release(int adId) override;

private:
    struct Ad {
        engine::AdFormat format = engine::AdFormat::Interstitial;
        std::shared_ptr<engine::IAdListener> listener;
        bool held = false;
        bool loaded = false;
    };
    LoadOutcome NextLoadOutcome(engine::AdFormat format);
    static int Kind(engine::AdFormat format) {
        return format == engine::AdFormat::Rewarded ? 0 : 1;
    }

    LoadOutcome load_[2];
    std::vector<LoadOutcome> queued_[2];
    ShowOutcome show_[2] = {ShowOutcome::WatchedToEnd, ShowOutcome::WatchedToEnd};
    std::map<int, Ad> ads_;
    std::vector<Request> requests_;
    std::vector<int> shown_;
    std::vector<int> released_;
    int showing_ = 0;
    int initializeCalls_ = 0;
};

}  // namespace platform::headless
