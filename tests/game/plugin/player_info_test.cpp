/*
 * Checks the launch record: the time and version of the first, the last and the current launch,
 * and the user id. A launch is one call of GetPlayerInfo() with no record in memory; it reads the
 * stored preferences, moves the current values to last and saves the new ones. The tests drive
 * this with a settable clock and version, and imitate a restart by dropping the record and the
 * preferences held in memory. Expectations look both at the stored strings and at the fields of
 * the record, which don't always agree on purpose.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/PlayerPrefs.h"
#include "game/plugin/PlayerInfo.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"

namespace {

using engine::PlayerPrefs;
using OrvPlugin::PlayerInfo;

constexpr std::time_t kFirst = 1767268800;  // 2026-01-01 12:00:00 UTC
// Three days and 125 seconds later, which is 2026-01-04 12:02:05 UTC, so that date, minutes and
// seconds all differ from the first launch.
constexpr std::time_t kSecond = kFirst + 3 * 24 * 3600 + 125;

class PlayerInfoTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        // The clock reads now at each call, so a test moves time by assigning the member. The
        // function holds this fixture's address, which is why TearDown() resets the clock.
        engine::DeviceClock::SetClock([this] { return now; });
        engine::Application::SetVersion("1.0.0");
    }
    void TearDown() override {
        engine::DeviceClock::Reset();
        engine::Application::SetVersion("1.0.0");
        PluginTest::TearDown();
    }
    // A later run of the program: the record is made again from what was saved on disk.
    PlayerInfo* Relaunch(std::time_t at, const std::string& version) {
        // The order matters: the record and the preferences in memory go first, then time and
        // version are set, and the last call makes the new record from them. Values that weren't
        // saved are lost here, as in a real restart.
        PlayerInfo::ResetForTests();
        PlayerPrefs::Reset();
        now = at;
        engine::Application::SetVersion(version);
        return PlayerInfo::GetPlayerInfo();
    }
    static std::string Stored(const char* key) { return PlayerPrefs::GetString(key); }

    std::time_t now = kFirst;
};

TEST_F(PlayerInfoTest, TheFirstLaunchIsFirstLastAndCurrentWithANewUserId) {
    PlayerInfo* info = PlayerInfo::GetPlayerInfo();
    const std::string t = PlayerInfo::FormatTime(kFirst);
    for (const char* key : {PlayerInfo::pref_firstLaunchTime, PlayerInfo::pref_lastLaunchTime,
                            PlayerInfo::pref_currentLaunchTime})
        EXPECT_EQ(Stored(key), t) << key;
    for (const char* key : {PlayerInfo::pref_firstLaunchVersion, PlayerInfo::pref_lastLaunchVersion,
                            PlayerInfo::pref_currentLaunchVersion})
        EXPECT_EQ(Stored(key), "1.0.0") << key;
    // The id is random, so its form is checked and not its value.
    EXPECT_TRUE(engine::DeviceClock::IsIdentifier(info->userID)) << info->userID;
    EXPECT_EQ(Stored(PlayerInfo::pref_userID), info->userID);
    EXPECT_EQ(info->currentLaunchTime, kFirst);
    EXPECT_EQ(info->bundleIdentifier, engine::Config::GetString("plugin.applicationId"));
}

TEST_F(PlayerInfoTest, ALaterLaunchWithANewVersionKeepsTheFirstAndMovesCurrentToLast) {
    const std::string id = PlayerInfo::GetPlayerInfo()->userID;
    // Second launch: the current pair of the first one (kFirst, 1.0.0) becomes last, and kSecond
    // with 1.1.0 becomes current.
    PlayerInfo* info = Relaunch(kSecond, "1.1.0");
    EXPECT_EQ(Stored(PlayerInfo::pref_firstLaunchVersion), "1.0.0");
    EXPECT_EQ(Stored(PlayerInfo::pref_lastLaunchVersion), "1.0.0");
    EXPECT_EQ(Stored(PlayerInfo::pref_currentLaunchVersion), "1.1.0");
    EXPECT_EQ(Stored(PlayerInfo::pref_firstLaunchTime), PlayerInfo::FormatTime(kFirst));
    EXPECT_EQ(Stored(PlayerInfo::pref_lastLaunchTime), PlayerInfo::FormatTime(kFirst));
    EXPECT_EQ(Stored(PlayerInfo::pref_currentLaunchTime), PlayerInfo::FormatTime(kSecond));
    // The fields hold what was stored before this launch's update, and this launch.
    EXPECT_EQ(info->firstLaunchTime, kFirst);
    EXPECT_EQ(info->currentLaunchTime, kSecond);
    EXPECT_EQ(info->currentLaunchVersion, "1.1.0");
    EXPECT_EQ(info->userID, id);

    // A third launch tells last from first: last is now kSecond with 1.1.0, while after two
    // launches both still held the same values.
    Relaunch(kSecond + 60, "1.1.0");
    EXPECT_EQ(Stored(PlayerInfo::pref_lastLaunchTime), PlayerInfo::FormatTime(kSecond));
    EXPECT_EQ(Stored(PlayerInfo::pref_lastLaunchVersion), "1.1.0");
    EXPECT_EQ(Stored(PlayerInfo::pref_userID), id);
}

TEST_F(PlayerInfoTest, OneRecordPerRunMadeByTheFrontObject) {
    // Creating the front object already makes the record, so the calls below must return that same
    // pointer.
    PlayerInfo* made = OrvPlugin::PluginManager::Instance()->playerInfo();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PlayerInfo::GetPlayerInfo(), made);
    now = kSecond;  // a second call records nothing
    EXPECT_EQ(PlayerInfo::GetPlayerInfo(), made);
    EXPECT_EQ(Stored(PlayerInfo::pref_currentLaunchTime), PlayerInfo::FormatTime(kFirst));
}

TEST_F(PlayerInfoTest, AStoredTimeThatCannotBeReadIsReplacedAndSaysSo) {
    PlayerInfo::GetPlayerInfo();
    PlayerPrefs::SetString(PlayerInfo::pref_firstLaunchTime, "yesterday-ish");
    // Starts with a valid time, but the trailing words must make the whole text unreadable.
    PlayerPrefs::SetString(PlayerInfo::pref_currentLaunchTime, "2026-01-01 12:00:00 and more");
    // Without saving, Relaunch() would drop the two damaged values and the test would read good
    // ones.
    PlayerPrefs::Save();
    Relaunch(kSecond, "1.0.0");
    EXPECT_TRUE(engine::Log::ContainsError("firstLaunchTime 'yesterday-ish' is not a time"));
    EXPECT_EQ(Stored(PlayerInfo::pref_firstLaunchTime), PlayerInfo::FormatTime(kSecond));
    // Last normally takes the old current time. That one can't be read, so the time of this launch
    // stands in for it.
    EXPECT_EQ(Stored(PlayerInfo::pref_lastLaunchTime), PlayerInfo::FormatTime(kSecond));
    EXPECT_EQ(Stored(PlayerInfo::pref_currentLaunchTime), PlayerInfo::FormatTime(kSecond));
}

TEST(PlayerInfoTimes, ReadBackWhatTheyWrite) {
    // The third time is 181 days on, 1 July, when zones with daylight saving have another offset
    // than in January.
    for (std::time_t t : {kFirst, kSecond, kFirst + 181 * 24 * 3600}) {
        std::time_t back = 0;
        ASSERT_TRUE(PlayerInfo::ParseTime(PlayerInfo::FormatTime(t), back));
        EXPECT_EQ(back, t);
    }
    std::time_t ignored = 0;
    // Covers an empty text, a time without a date, fields out of range and plain words.
    for (const char* bad : {"", "12:00", "2026-13-45 99:99:99x", "not a time"})
        EXPECT_FALSE(PlayerInfo::ParseTime(bad, ignored)) << bad;
}

}  // namespace
