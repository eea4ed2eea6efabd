/*
 * Plays the game's side of the engine's adverts against a scripted ads backend and checks which
 * events come back, in which order and on which thread. The fixture installs the script as the
 * backend; a test then sets an outcome, calls LoadAd or Show, and steps a frame to let the queued
 * events out. Watch writes each event as text into a Seen, which the tests compare as a whole
 * list, so a missing, extra or misplaced event fails alike. Some tests put another backend, or
 * none, in place of the script.
 */
#include "platform/headless/ScriptedAds.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

namespace {

using engine::AdFormat;
using platform::headless::ScriptedAds;

// Queued advert events are delivered inside this step, so a test needs one after a LoadAd or Show
// before it can expect anything in its Seen.
void Frame() {
    engine::Engine::Instance().Step(0.02f);
}

// Every event of one advert, as the game saw it, in order.
struct Seen {
    std::vector<std::string> events;
    // Overwritten by each event, so it tells the thread of the latest one.
    std::thread::id thread;
};

// The handlers keep a reference to `seen` and are not removed again, so it has to live until the
// last event that can still arrive.
void Watch(engine::Advert& ad, Seen& seen) {
    auto note = [&seen](std::string what) {
        seen.events.push_back(std::move(what));
        seen.thread = std::this_thread::get_id();
    };
    ad.OnAdLoaded += [note] { note("loaded"); };
    ad.OnAdFailedToLoad += [note](const std::string& m) { note("failed to load: " + m); };
    ad.OnAdOpening += [note] { note("opening"); };
    ad.OnAdFailedToShow += [note](const std::string& m) { note("failed to show: " + m); };
    ad.OnAdClosed += [note] { note("closed"); };
    ad.OnAdLeavingApplication += [note] { note("leaving"); };
    // The reward event belongs to RewardedAd alone; for an interstitial the cast gives null and
    // nothing is hooked up.
    if (auto* r = dynamic_cast<engine::RewardedAd*>(&ad))
        r->OnUserEarnedReward += [note](const engine::AdReward&) { note("reward"); };
}

class AdsTest : public ::testing::Test {
protected:
    void SetUp() override { engine::MobileAds::SetBackend(&sdk); }
    // gtest builds a new fixture for each test, so scripted outcomes, recorded requests and
    // showings start afresh.
    ScriptedAds sdk;
};

TEST_F(AdsTest, EventsArriveOnTheNextFrameInOrder) {
    engine::RewardedAd ad("unit");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd(engine::AdRequest{}.TagForChildDirectedTreatment(true).AddExtra("npa", "1"));
    EXPECT_TRUE(seen.events.empty()) << "never inside the call";
    EXPECT_FALSE(ad.IsLoaded());
    Frame();
    EXPECT_EQ(seen.events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(ad.IsLoaded());
    ad.Show();
    // Show uses the loaded advert up at once, before any frame has run; showing again would need
    // another LoadAd.
    EXPECT_FALSE(ad.IsLoaded());
    Frame();
    // No outcome was scripted, so the defaults apply: the load succeeds and the showing is watched
    // to its end. One frame brings all three events of the showing.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
    ASSERT_EQ(sdk.requests().size(), 1u);
    EXPECT_TRUE(sdk.requests()[0].request.tagForChildDirectedTreatment);
    EXPECT_EQ(sdk.requests()[0].request.extras.at("npa"), "1");
    EXPECT_EQ(sdk.requests()[0].unitId, "unit");
}

TEST_F(AdsTest, ShowingOutcomes) {
    struct Case {
        AdFormat format;
        ScriptedAds::ShowOutcome outcome;
        std::vector<std::string> events;
    };
    // The middle row is the contrast to a rewarded advert: an interstitial watched to its end
    // still gives no reward. A showing that fails has neither an opening nor a closed event.
    const std::vector<Case> cases = {
        {AdFormat::Rewarded, ScriptedAds::ShowOutcome::ClosedEarly, {"opening", "closed"}},
        {AdFormat::Interstitial, ScriptedAds::ShowOutcome::WatchedToEnd, {"opening", "closed"}},
        {AdFormat::Rewarded,
         ScriptedAds::ShowOutcome::FailsToShow,
         {"failed to show: the advert could not be shown"}},
    };
    for (const Case& c : cases) {
        sdk.SetShowOutcome(c.format, c.outcome);
        std::unique_ptr<engine::Advert> ad;
        if (c.format == AdFormat::Rewarded)
            ad = std::make_unique<engine::RewardedAd>("r");
        else
            ad = std::make_unique<engine::InterstitialAd>("i");
        Seen seen;
        Watch(*ad, seen);
        ad->LoadAd({});
        Frame();
        // Forgets "loaded", so the comparison below covers the showing alone.
        seen.events.clear();
        ad->Show();
        Frame();
        EXPECT_EQ(seen.events, c.events);
    }
}

TEST_F(AdsTest, FailuresCarryTheMessage) {
    sdk.SetLoadOutcome(AdFormat::Interstitial, {false, "empty VAST answer"});
    engine::InterstitialAd ad("i");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    ad.Show();  // not loaded yet
    Frame();
    // Both failures come in the same frame, in the order of the calls that caused them: the load's
    // first, then the show's.
    EXPECT_EQ(seen.events, (std::vector<std::string>{"failed to load: empty VAST answer",
                                                     "failed to show: advert not loaded"}));
}

TEST_F(AdsTest, WithoutAnSdkLoadsFail) {
    // Takes the place of the fixture's script. Initialize must still report back, or a game
    // waiting for it would never go on.
    engine::MobileAds::SetBackend(nullptr);
    bool ready = false;
    engine::MobileAds::Initialize([&] { ready = true; });
    engine::RewardedAd ad("r");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    Frame();
    EXPECT_TRUE(ready);
    EXPECT_EQ(seen.events, std::vector<std::string>{"failed to load: no ads SDK installed"});
}

TEST_F(AdsTest, ADroppedAdvertIsReleasedAndHearsNothing) {
    // With an outcome that ends by itself there might be no showing left to read the id from
    // below.
    sdk.SetShowOutcome(AdFormat::Rewarded, ScriptedAds::ShowOutcome::StaysOpen);
    // Declared outside the block because it must outlive the advert: the queued opening event is
    // handled after the advert is gone.
    Seen seen;
    int id = 0;
    {
        engine::RewardedAd ad("r");
        Watch(ad, seen);
        ad.LoadAd({});
        Frame();
        ad.Show();
        // Noted before the drop, since showing() goes back to 0 once the advert is released.
        id = sdk.showing();
        ASSERT_NE(id, 0);
    }
    Frame();  // the opening event was posted before the drop
    EXPECT_EQ(seen.events, std::vector<std::string>{"loaded"});
    EXPECT_EQ(sdk.released(), std::vector<int>{id});
    EXPECT_EQ(sdk.showing(), 0);
}

TEST_F(AdsTest, AHandlerMayDropItsOwnAdvert) {
    auto ad = std::make_unique<engine::RewardedAd>("r");
    bool closed = false;
    // Destroys the advert while it is still raising this very event, so raising it must not touch
    // the advert's own handler list afterwards.
    ad->OnAdClosed += [&] { ad.reset(); };
    ad->OnAdClosed += [&] { closed = true; };  // still called: the list was copied
    ad->LoadAd({});
    Frame();
    ad->Show();
    Frame();
    EXPECT_EQ(ad, nullptr);
    EXPECT_TRUE(closed);
}

TEST_F(AdsTest, HeldLoadsAndShowingsEndWhenTheTestSays) {
    sdk.SetShowOutcome(AdFormat::Rewarded, ScriptedAds::ShowOutcome::StaysOpen);
    // The third value holds the load back: it stays in heldLoads() and sends no event until
    // CompleteLoad is called.
    sdk.QueueLoadOutcome(AdFormat::Rewarded, {true, "", true});
    engine::RewardedAd ad("r");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    Frame();
    EXPECT_TRUE(seen.events.empty());
    ASSERT_EQ(sdk.heldLoads().size(), 1u);
    sdk.CompleteLoad(sdk.heldLoads()[0], true);
    Frame();
    ad.Show();
    Frame();
    sdk.LeaveApplication(sdk.showing());
    // Leaving the application does not end the showing, so showing() still gives its id here.
    // Finishing with true earns the reward, which comes before the closing.
    sdk.Finish(sdk.showing(), true);
    Frame();
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"loaded", "opening", "leaving", "reward", "closed"}));
}

TEST_F(AdsTest, EventsFromAnotherThreadReachTheMainThread) {
    // Calls back from a second thread but joins it before returning, so the callback has surely
    // run by the time Load or Initialize returns. The test is therefore free of timing.
    struct ThreadedSdk final : engine::IAdsBackend {
        void Initialize(std::function<void()> done) override { std::thread(done).join(); }
        void Load(int, AdFormat, const std::string&, const engine::AdRequest&,
                  std::shared_ptr<engine::IAdListener> l) override {
            std::thread([l] { l->FailedToLoad("timed out"); }).join();
        }
        void Show(int) override {}
        void Release(int) override {}
    } threaded;
    engine::MobileAds::SetBackend(&threaded);
    bool ready = false;
    engine::MobileAds::Initialize([&] { ready = true; });
    engine::InterstitialAd ad("i");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    // The SDK's thread has already called back and ended; still false means the call was queued
    // for a frame and not passed straight on.
    EXPECT_FALSE(ready);
    Frame();
    EXPECT_TRUE(ready);
    EXPECT_TRUE(engine::MobileAds::isInitialized());
    EXPECT_EQ(seen.events, std::vector<std::string>{"failed to load: timed out"});
    EXPECT_EQ(seen.thread, std::this_thread::get_id());
}

}  // namespace
