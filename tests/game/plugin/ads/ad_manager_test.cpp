// The ad manager on the scripted SDK: what it asks for, what each showing reports, the loads
// that follow, and the sound gate around every showing.
#include "game/plugin/ads/AdManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "game/flow/SceneManager.h"
#include "platform/headless/ScriptedAds.h"

namespace {

using engine::AdFormat;
using OrvPlugin::Ads::AdID;
using OrvPlugin::Ads::AdManager;
using platform::headless::ScriptedAds;
using Outcome = ScriptedAds::ShowOutcome;

/// Runs the show routines, as the character lock and the game manager do.
class Host : public engine::Component {};

// Puts the ad manager on the scripted SDK, with a host component to run its routines. Loads and
// showings end as engine frames pass, so a test sets the outcome it wants, starts a routine, steps
// a frame and then reads the report.
class AdManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Core::SceneManager::Reset();
        // Installed before a test can call Init, because Init already asks for the first adverts.
        engine::MobileAds::SetBackend(&sdk);
        host = engine::Node::Create("Host")->AddComponent<Host>();
    }
    void TearDown() override { Core::SceneManager::Reset(); }

    static void Frames(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Instance().Step(1.0f / 60.0f);
    }
    void Init() {
        // The requests carry the first id of each pair here; the second must not appear in them.
        ads.Init({"reward-unit", "reward-ios"}, {"interstitial-unit", "interstitial-ios"});
        Frames();  // both loads end
    }
    // Counts the requests made so far, whether or not they loaded. The one from Init is included,
    // so a single follow-up load reads as 2.
    size_t Loads(AdFormat format) const {
        size_t n = 0;
        for (const auto& r : sdk.requests())
            n += r.format == format;
        return n;
    }
    /// Starts a rewarded showing; its report lands in `reward`.
    void ShowReward() {
        // Emptied first, so that "no report yet" can be told apart from a report of false.
        reward.reset();
        host->StartRoutine(ads.ShowRewardAd(
            [this](bool shown, bool error) { reward = std::make_pair(shown, error); }));
    }
    void ShowInterstitial() {
        interstitial.reset();
        host->StartRoutine(ads.ShowInterstitialAd([this](bool shown) { interstitial = shown; }));
    }

    // Declared before the manager, so it is destroyed after it and outlives the adverts the
    // manager holds.
    ScriptedAds sdk;
    AdManager ads;
    Host* host = nullptr;
    // Holds shown, then error. Watched to the end is {true, false}, closed early is {false,
    // false}, and failed or not loaded is {false, true}.
    std::optional<std::pair<bool, bool>> reward;
    std::optional<bool> interstitial;
};

TEST_F(AdManagerTest, InitLoadsOneOfEachKindChildDirectedAndNonPersonalised) {
    EXPECT_FALSE(ads.isInitialized());
    Init();
    EXPECT_EQ(sdk.initializeCalls(), 1);
    // Stops the test before the indexing below if a request is missing. The order counts too:
    // rewarded first, then interstitial.
    ASSERT_EQ(sdk.requests().size(), 2u);
    EXPECT_EQ(sdk.requests()[0].format, AdFormat::Rewarded);
    EXPECT_EQ(sdk.requests()[0].unitId, "reward-unit");
    EXPECT_EQ(sdk.requests()[1].format, AdFormat::Interstitial);
    EXPECT_EQ(sdk.requests()[1].unitId, "interstitial-unit");
    for (const auto& r : sdk.requests()) {
        EXPECT_TRUE(r.request.tagForChildDirectedTreatment);
        // at() throws when the key is absent, so a request without the extra fails the test as
        // well.
        EXPECT_EQ(r.request.extras.at("npa"), "1");
        EXPECT_EQ(r.request.maxAdContentRating, "G");
    }
    EXPECT_TRUE(ads.rewardedAd->IsLoaded());
    EXPECT_TRUE(ads.interstitial->IsLoaded());
}

TEST_F(AdManagerTest, AnEmptyUnitIdLoadsNothingAndShowsReportNothingLoaded) {
    // The filled second id must not stand in for the empty first one.
    ads.Init({"", "ios-only"}, {"", ""});
    Frames();
    EXPECT_TRUE(sdk.requests().empty());
    ShowReward();
    ShowInterstitial();
    // No frame has run since the calls: with nothing loaded, both routines report while they are
    // being started.
    EXPECT_EQ(reward, std::make_pair(false, true));
    EXPECT_EQ(interstitial, false);
}

TEST_F(AdManagerTest, BeforeInitTheRoutinesReportNothingLoaded) {
    ShowReward();
    ShowInterstitial();
    EXPECT_EQ(reward, std::make_pair(false, true));
    EXPECT_EQ(interstitial, false);
    // Before Init a showing must not ask for an advert either, unlike after a failed load, where
    // it starts a new one.
    EXPECT_TRUE(sdk.requests().empty());
}

// Each outcome of a rewarded showing: what is reported, and that a new advert is asked for.
TEST_F(AdManagerTest, RewardedShowingsReportTheirOutcomeThenLoadTheNext) {
    struct Case {
        Outcome outcome;
        std::pair<bool, bool> report;
    };
    // All three cases run on one manager, so each later pass shows the advert loaded at the end of
    // the pass before it.
    for (const Case& c :
         {Case{Outcome::WatchedToEnd, {true, false}}, Case{Outcome::ClosedEarly, {false, false}},
          Case{Outcome::FailsToShow, {false, true}}}) {
        sdk.SetShowOutcome(AdFormat::Rewarded, c.outcome);
        if (!ads.isInitialized()) Init();
        // Taken after Init, so only the load that follows this showing can raise it: from 1 to 2
        // in the first pass, from 2 to 3 in the second.
        const size_t loads = Loads(AdFormat::Rewarded);
        ShowReward();
        EXPECT_FALSE(reward) << "reported only once the showing ends";
        Frames();
        EXPECT_EQ(reward, c.report) << static_cast<int>(c.outcome);
        EXPECT_EQ(Loads(AdFormat::Rewarded), loads + 1);
        EXPECT_TRUE(Core::SceneManager::soundEnabled);
        Frames();  // the next one loads
    }
}

TEST_F(AdManagerTest, SoundIsHeldWhileAnAdvertIsOnScreenAndBackAfterEveryEnd) {
    Init();
    sdk.SetShowOutcome(AdFormat::Rewarded, Outcome::StaysOpen);
    sdk.SetShowOutcome(AdFormat::Interstitial, Outcome::StaysOpen);
    ShowReward();
    Frames();
    EXPECT_FALSE(Core::SceneManager::soundEnabled);
    // With StaysOpen the showing lasts until it is finished by hand. The false here leads to the
    // report of an advert closed early, {false, false}.
    sdk.Finish(sdk.showing(), false);
    Frames();
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
    EXPECT_EQ(reward, std::make_pair(false, false));

    ShowInterstitial();
    Frames();
    EXPECT_FALSE(Core::SceneManager::soundEnabled);
    EXPECT_FALSE(interstitial);
    sdk.Finish(sdk.showing(), true);
    Frames();
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
    EXPECT_EQ(interstitial, true);
}

TEST_F(AdManagerTest, AFailedLoadIsReportedThenRetriedAndTheRetryShows) {
    sdk.SetLoadOutcome(AdFormat::Rewarded, {false, "no fill"});
    Init();
    EXPECT_TRUE(ads.errorToLoad);
    EXPECT_TRUE(engine::Log::Contains("Failed to load Reward AD no fill"));
    // Changed before the next showing, because that call itself starts the retry and the retry
    // should succeed.
    sdk.SetLoadOutcome(AdFormat::Rewarded, {true});
    ShowReward();
    EXPECT_EQ(reward, std::make_pair(false, true)) << "at once";
    EXPECT_EQ(Loads(AdFormat::Rewarded), 2u);
    // The retry finishes loading in this frame, so the second showing finds an advert.
    Frames();
    ShowReward();
    Frames();
    EXPECT_EQ(reward, std::make_pair(true, false));
}

TEST_F(AdManagerTest, ARewardedAdvertStillLoadingIsReportedAndNotAskedForAgain) {
    // The third value keeps the load pending, so the frame inside Init does not end it.
    sdk.SetLoadOutcome(AdFormat::Rewarded, {true, "", true});
    Init();
    ShowReward();
    EXPECT_EQ(reward, std::make_pair(false, true));
    // Still only the request from Init: a rewarded load under way is kept, while a pending
    // interstitial is replaced.
    EXPECT_EQ(Loads(AdFormat::Rewarded), 1u);
}

TEST_F(AdManagerTest, ASecondShowingReportsItsOwnOutcome) {
    Init();
    ShowReward();
    Frames();
    EXPECT_EQ(reward, std::make_pair(true, false));
    // Lets the advert that follows the first showing load, or the second one would have nothing to
    // show.
    Frames();
    sdk.SetShowOutcome(AdFormat::Rewarded, Outcome::ClosedEarly);
    ShowReward();
    Frames();
    EXPECT_EQ(reward, std::make_pair(false, false));
}

TEST_F(AdManagerTest, WithoutACallbackTheRoutinesStillRunAndLoadTheNext) {
    Init();
    host->StartRoutine(ads.ShowRewardAd(nullptr));
    host->StartRoutine(ads.ShowInterstitialAd(nullptr));
    Frames();
    // One load from Init and one after the showing: both routines ran through to their last step
    // without a callback.
    EXPECT_EQ(Loads(AdFormat::Rewarded), 2u);
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2u);
}

TEST_F(AdManagerTest, AnInterstitialNotLoadedReportsFalseAtOnceAndIsAskedForAgain) {
    sdk.SetLoadOutcome(AdFormat::Interstitial, {true, "", true});
    Init();
    ShowInterstitial();
    EXPECT_EQ(interstitial, false);
    // The request from Init plus a new one made at once; the pending advert is released in
    // exchange.
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2u);
    EXPECT_EQ(sdk.released().size(), 1u) << "the one still loading is dropped";
}

TEST_F(AdManagerTest, AnInterstitialThatFailsToShowEndsItsRoutineWithFalse) {
    Init();
    sdk.SetShowOutcome(AdFormat::Interstitial, Outcome::FailsToShow);
    ShowInterstitial();
    Frames();
    EXPECT_EQ(interstitial, false);
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
    EXPECT_EQ(Loads(AdFormat::Interstitial), 2u);
}

// The routine's owner goes away while its advert is on screen: the advert still closes, the
// sound comes back, and the next attempt asks for a new advert instead of finding the used one.
TEST_F(AdManagerTest, AShowingWhoseOwnerWentAwayDoesNotBlockLaterShowings) {
    Init();
    sdk.SetShowOutcome(AdFormat::Rewarded, Outcome::StaysOpen);
    ShowReward();
    Frames();
    // Ends the routine that was waiting for the advert, while the advert itself stays on screen in
    // the SDK.
    engine::Object::Destroy(host->node());
    Frames();
    // Ends as watched, yet reward stays empty because no routine is left to report it.
    sdk.Finish(sdk.showing(), true);
    Frames();
    EXPECT_TRUE(Core::SceneManager::soundEnabled);
    EXPECT_FALSE(reward) << "its routine ended with its owner";
    host = engine::Node::Create("Host 2")->AddComponent<Host>();
    sdk.SetShowOutcome(AdFormat::Rewarded, Outcome::WatchedToEnd);
    ShowReward();
    // The used advert counts as not loaded, so this attempt reports an error at once and makes the
    // second request. The attempt one frame later can show it.
    EXPECT_EQ(reward, std::make_pair(false, true));
    EXPECT_EQ(Loads(AdFormat::Rewarded), 2u);
    Frames();
    ShowReward();
    Frames();
    EXPECT_EQ(reward, std::make_pair(true, false));
}

}  // namespace
