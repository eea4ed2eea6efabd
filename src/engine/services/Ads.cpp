/*
 * Passes ad loading and showing to an exchangeable backend and brings its events back to the main
 * thread. A Listener turns each backend event into a task on a shared queue, which a hook runs
 * before the engine's update. Tasks hold the advert's state weakly and carry the epoch they began
 * in, so events for a deleted advert or from before a Reset are dropped. Refusals made here take
 * the same path, so handlers do not run inside the LoadAd or Show call that caused them.
 */
#include "engine/services/Ads.h"

#include <atomic>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"

namespace engine {

// Owned by the Advert through a shared_ptr, while listeners hold weak ones. A backend that keeps a
// listener for long therefore does not keep the state alive.
struct Advert::State {
    Advert* owner = nullptr;  // null once the advert object is gone
    AdFormat format = AdFormat::Interstitial;
    std::string unitId;
    int id = 0;
    // Stays set after a failed load too, so another attempt needs a new Advert.
    bool loadStarted = false;
    bool loaded = false;
    bool shown = false;
};

namespace {

struct AdsGlobals {
    IAdsBackend* backend = nullptr;
    bool initialized = false;
    // Bumped by Reset so events of an earlier run are dropped.
    std::atomic<int> epoch{0};
    // Reset leaves this alone, so an advert made later never shares an id with an earlier one.
    int nextId = 1;
    bool pumpInstalled = false;
};

// Created on first use, so statics in other files may call in during their own setup.
AdsGlobals& G() {
    static AdsGlobals g;
    return g;
}

MainThreadQueue& Queue() {
    // Never destroyed: a backend worker may still post while statics are torn down at exit.
    static MainThreadQueue* queue = new MainThreadQueue();
    return *queue;
}

/// Lives inside the hook, so it dies with the Engine instance (Engine::Reset) and the next call
/// installs the pump on the new instance.
struct PumpToken {
    ~PumpToken() { G().pumpInstalled = false; }
};

void EnsurePump() {
    if (G().pumpInstalled) return;
    G().pumpInstalled = true;
    // Held by shared_ptr so that copies of the hook share one token and the flag clears when the
    // last copy goes. A token captured by value would clear it whenever a copy was destroyed.
    auto token = std::make_shared<PumpToken>();
    Engine::Instance().AddPreUpdateHook([token] { Queue().RunPending(); });
}

/// Posts `f(state)` for the main thread; dropped when the advert is gone by then or the SDK was
/// reset in between.
template <class F>
void PostTo(const std::weak_ptr<Advert::State>& weak, int epoch, F f) {
    Queue().Post([weak, epoch, f = std::move(f)] {
        if (epoch != G().epoch.load()) return;
        // The local shared_ptr keeps the state in place while f runs, even if a handler deletes
        // the advert.
        std::shared_ptr<Advert::State> s = weak.lock();
        if (!s || s->owner == nullptr) return;
        f(*s);
    });
}

// Fixes the epoch when it is created, so every later event of a load started before Reset is
// dropped, however late it comes.
class Listener final : public IAdListener {
public:
    Listener(std::weak_ptr<Advert::State> state, int epoch)
        : state_(std::move(state)), epoch_(epoch) {}

    void Loaded() override {
        Post([](Advert::State& s) {
            // Set just before the handlers run, so IsLoaded is already true inside OnAdLoaded. An
            // advert that has been shown does not become loaded again.
            s.loaded = !s.shown;
            s.owner->OnAdLoaded.Invoke();
        });
    }
    void FailedToLoad(const std::string& message) override {
        Post([message](Advert::State& s) {
            s.loaded = false;
            s.owner->OnAdFailedToLoad.Invoke(message);
        });
    }
    void Opening() override {
        Post([](Advert::State& s) { s.owner->OnAdOpening.Invoke(); });
    }
    void FailedToShow(const std::string& message) override {
        Post([message](Advert::State& s) { s.owner->OnAdFailedToShow.Invoke(message); });
    }
    void UserEarnedReward(const AdReward& reward) override {
        Post([reward](Advert::State& s) {
            // A reward reported for an advert of another type is ignored.
            if (auto* r = dynamic_cast<RewardedAd*>(s.owner)) r->OnUserEarnedReward.Invoke(reward);
        });
    }
    void Closed() override {
        Post([](Advert::State& s) { s.owner->OnAdClosed.Invoke(); });
    }
    void LeavingApplication() override {
        Post([](Advert::State& s) { s.owner->OnAdLeavingApplication.Invoke(); });
    }

private:
    template <class F>
    void Post(F f) {
        PostTo(state_, epoch_, std::move(f));
    }
    std::weak_ptr<Advert::State> state_;
    int epoch_;
};

}  // namespace

void MobileAds::Initialize(std::function<void()> done) {
    EnsurePump();
    const int epoch = G().epoch.load();
    // Only posts to the queue, so initialized and done are handled on the main thread wherever the
    // backend calls it from. Without a backend it is posted at once, and done still runs.
    auto finish = [epoch, done = std::move(done)] {
        Queue().Post([epoch, done] {
            if (epoch != G().epoch.load()) return;
            G().initialized = true;
            if (done) done();
        });
    };
    if (G().backend == nullptr)
        finish();
    else
        G().backend->Initialize(std::move(finish));
}

bool MobileAds::isInitialized() {
    return G().initialized;
}

// The pointer is not owned, so the backend must live until it is replaced or Reset is called.
void MobileAds::SetBackend(IAdsBackend* backend) {
    G().backend = backend;
}

IAdsBackend* MobileAds::backend() {
    return G().backend;
}

void MobileAds::Reset() {
    // Must come before RunPending, or the waiting tasks would still match the epoch and reach
    // their handlers.
    ++G().epoch;
    G().backend = nullptr;
    G().initialized = false;
    Queue().RunPending();  // stale: each task sees the new epoch and does nothing
}

Advert::Advert(AdFormat format, std::string unitId) : state_(std::make_shared<State>()) {
    state_->owner = this;
    state_->format = format;
    state_->unitId = std::move(unitId);
    state_->id = G().nextId++;
}

Advert::~Advert() {
    // Cleared first, so a task that still holds the state sees that the advert is gone.
    state_->owner = nullptr;
    if (state_->loadStarted && G().backend != nullptr) G().backend->Release(state_->id);
}

AdFormat Advert::format() const {
    return state_->format;
}

const std::string& Advert::unitId() const {
    return state_->unitId;
}

bool Advert::IsLoaded() const {
    return state_->loaded;
}

// One load per advert. The outcome arrives later through OnAdLoaded or OnAdFailedToLoad.
void Advert::LoadAd(const AdRequest& request) {
    EnsurePump();
    const int epoch = G().epoch.load();
    auto listener = std::make_shared<Listener>(state_, epoch);
    if (state_->loadStarted) {
        Log::Error("Advert load refused: this advert was loaded once already");
        listener->FailedToLoad("advert already loaded once");
        return;
    }
    state_->loadStarted = true;
    if (G().backend == nullptr) {
        listener->FailedToLoad("no ads SDK installed");
        return;
    }
    G().backend->Load(state_->id, state_->format, state_->unitId, request, std::move(listener));
}

// An advert can be shown once. The first call turns loaded off and shown on, so a second one
// reports "advert already shown", while a call before loading reports "advert not loaded".
void Advert::Show() {
    EnsurePump();
    if (!state_->loaded || G().backend == nullptr) {
        const char* why = state_->shown ? "advert already shown" : "advert not loaded";
        Listener(state_, G().epoch.load()).FailedToShow(why);
        return;
    }
    state_->loaded = false;
    state_->shown = true;
    G().backend->Show(state_->id);
}

RewardedAd::RewardedAd(std::string unitId) : Advert(AdFormat::Rewarded, std::move(unitId)) {}

InterstitialAd::InterstitialAd(std::string unitId)
    : Advert(AdFormat::Interstitial, std::move(unitId)) {}

}  // namespace engine
