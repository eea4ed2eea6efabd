// Full-screen adverts as game code sees them: initialising the ads SDK, rewarded and
// interstitial adverts that are loaded with a request and then shown, and the events each
// advert raises. The SDK itself is a backend (`IAdsBackend`): on the desktop and headless an
// IAB VAST client of the platform layer. Whatever thread the backend reports on, every event
// reaches the game on the main thread, at the start of a frame (before Update), in the order the
// backend raised them.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class AdFormat { Rewarded, Interstitial };

/// What one load asks of the ad server. A fresh request per load.
class AdRequest {
public:
    /// Child-directed treatment (a children's game asks for it on every request).
    bool tagForChildDirectedTreatment = false;
    /// Highest content rating wanted ("G", "PG", "T", "MA"); empty: the server's default.
    std::string maxAdContentRating;
    /// Extra key/value pairs for the server ("npa" → "1": non-personalised adverts).
    std::map<std::string, std::string> extras;

    AdRequest& TagForChildDirectedTreatment(bool on) {
        tagForChildDirectedTreatment = on;
        return *this;
    }
    AdRequest& AddExtra(const std::string& key, const std::string& value) {
        extras[key] = value;
        return *this;
    }
};

/// What a rewarded advert grants when watched to the end.
struct AdReward {
    std::string type;
    double amount = 0.0;
};

/// A list of handlers; `+=` subscribes. Handlers run in subscription order.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;
    AdEvent& operator+=(Handler handler) {
        if (handler) handlers_.push_back(std::move(handler));
        return *this;
    }
    void Invoke(const Args&... args) const {
        // A copy: a handler may drop the advert (and with it this list) while it runs.
        const std::vector<Handler> copy = handlers_;
        for (const Handler& h : copy)
            h(args...);
    }
    void Clear() { handlers_.clear(); }
    bool empty() const { return handlers_.empty(); }

private:
    std::vector<Handler> handlers_;
};

/// How a backend reports on one advert. Thread-safe: call from any thread, in the order the
/// events happen. The engine forwards them to the advert on the main thread and drops them once
/// the advert is gone.
class IAdListener {
public:
    virtual ~IAdListener() = default;
    virtual void Loaded() = 0;
    virtual void FailedToLoad(const std::string& message) = 0;
    virtual void Opening() = 0;
    virtual void FailedToShow(const std::string& message) = 0;
    virtual void UserEarnedReward(const AdReward& reward) = 0;
    virtual void Closed() = 0;
    virtual void LeavingApplication() = 0;
};

/// The ads SDK, installed by the platform. Called on the main thread only; calls return at once
/// and the outcome comes later through the advert's listener.
class IAdsBackend {
public:
    virtual ~IAdsBackend() = default;
    /// Starts the SDK; `done` (any thread, exactly once) when it is ready. Loads made before may
    /// wait for it.
    virtual void Initialize(std::function<void()> done) = 0;
    /// Starts loading advert `adId` (unique for the run) of `format` for the ad unit `unitId`.
    /// Ends with Loaded or FailedToLoad (with a message), exactly once.
    virtual void Load(int adId, AdFormat format, const std::string& unitId,
                      const AdRequest& request, std::shared_ptr<IAdListener> listener) = 0;
    /// Shows a loaded advert full screen: Opening, then (rewarded, watched to the end)
    /// UserEarnedReward, then Closed; or FailedToShow. Leaving the application when the viewer
    /// follows the advert's link.
    virtual void Show(int adId) = 0;
    /// The advert object was dropped: abandon its load, take it off the screen (raising nothing
    /// more) and forget it.
    virtual void Release(int adId) = 0;
};

/// The SDK's entry point.
class MobileAds {
public:
    /// Initialises the installed backend; `done` runs on the main thread once it is ready (with
    /// no backend, on the next frame). May be called again; each call gets its own `done`.
    static void Initialize(std::function<void()> done = {});
    static bool isInitialized();
    /// Installs the platform's SDK (not owned); null leaves adverts without one, and their loads
    /// then fail with "no ads SDK installed".
    static void SetBackend(IAdsBackend* backend);
    static IAdsBackend* backend();
    /// Drops pending events and forgets the backend and initialisation; for tests.
    static void Reset();
};

/// One advert: made for an ad unit, loaded once with a request, shown at most once. Dropping it
/// releases it in the SDK (a load still under way is abandoned, an advert on screen closes
/// without further events). Main thread only. Subscribe before `LoadAd`.
class Advert {
public:
    virtual ~Advert();
    Advert(const Advert&) = delete;
    Advert& operator=(const Advert&) = delete;

    AdFormat format() const;
    const std::string& unitId() const;
    /// Starts the load; a second call is refused with a log line and FailedToLoad.
    void LoadAd(const AdRequest& request);
    /// True from the Loaded event until it is shown.
    bool IsLoaded() const;
    /// Shows it; an advert that is not loaded (or already shown) raises OnAdFailedToShow.
    void Show();

    AdEvent<> OnAdLoaded;
    AdEvent<std::string> OnAdFailedToLoad;  // the SDK's message
    AdEvent<> OnAdOpening;
    AdEvent<std::string> OnAdFailedToShow;  // the SDK's message
    AdEvent<> OnAdClosed;
    AdEvent<> OnAdLeavingApplication;

    struct State;

protected:
    Advert(AdFormat format, std::string unitId);
    std::shared_ptr<State> state_;
};

/// Rewarded: the reward is earned by watching it to the end; it may be closed before that.
class RewardedAd final : public Advert {
public:
    explicit RewardedAd(std::string unitId);
    AdEvent<AdReward> OnUserEarnedReward;
};

/// Interstitial: shown between screens; closable after its skip offset.
class InterstitialAd final : public Advert {
public:
    explicit InterstitialAd(std::string unitId);
};

}  // namespace engine
