/*
 * Checks how configuration values become the switches for sound, window size and the kiosk lock.
 * Each case puts overrides into Config and calls ParentSwitches::Apply, then reads the results
 * from ParentSwitches, Application and the log. Bad values must fall back to the defaults and
 * leave a log line that names the setting.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/ParentSwitches.h"

using namespace engine;

namespace {

class ParentSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override { Config::Reset(); }
    void TearDown() override {
        Config::Reset();
        // The no-quit switch ends up in Application as kiosk mode, so resetting Config alone would
        // leave it on for later cases.
        Application::Reset();
    }
};

TEST_F(ParentSwitchesTest, SettingsReachTheListenerAndTheKioskLock) {
    for (const char* a : {"mute=true", "music-volume=0.3", "effects-volume=0", "no-quit=true",
                          "window-size=\"800x600\""})
        Config::Override(a);
    ParentSwitches::Apply();
    EXPECT_TRUE(ParentSwitches::mute());
    EXPECT_FLOAT_EQ(ParentSwitches::musicVolume(), 0.3f);
    // Zero is a valid volume at the edge of the range, not a sign that the setting is absent; the
    // default is 1.
    EXPECT_FLOAT_EQ(ParentSwitches::effectsVolume(), 0.0f);
    EXPECT_TRUE(Application::kioskMode());
    int w = 0, h = 0;
    EXPECT_TRUE(ParentSwitches::windowSize(w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_FALSE(Log::ContainsError("Settings"));
}

TEST_F(ParentSwitchesTest, UnsetSwitchesAreOffAndBadValuesFallBackWithALogLine) {
    ParentSwitches::Apply();
    EXPECT_FALSE(ParentSwitches::mute());
    EXPECT_FALSE(Application::kioskMode());
    EXPECT_FALSE(ParentSwitches::bigTargets());
    EXPECT_FALSE(Log::ContainsError("Settings"));
    struct Case {
        const char* assignment;
        const char* logged;
    };
    // The values fail in different ways: 1.5 is a number out of range, "loud" is the wrong type,
    // and "10x10" has the right shape but is still refused.
    const Case cases[] = {
        {"music-volume=1.5", "\"music-volume\" expects a number from 0 to 1"},
        {"effects-volume=\"loud\"", "\"effects-volume\" expects a number from 0 to 1"},
        {"mute=1", "\"mute\" expects true or false"},
        {"no-quit=\"yes\"", "\"no-quit\" expects true or false"},
        {"click-move-click=1", "\"click-move-click\" expects true or false"},
        {"window-size=\"huge\"", "\"window-size\" expects \"WxH\""},
        {"window-size=\"10x10\"", "\"window-size\" expects \"WxH\""},
    };
    for (const Case& c : cases) {
        Config::Reset();
        // Both window-size rows expect the same message, so without clearing the log the second
        // could pass on the line left by the first.
        Log::Reset();
        Log::SetConsole(false);
        Config::Override(c.assignment);
        ParentSwitches::Apply();
        int w = 0, h = 0;
        EXPECT_FALSE(ParentSwitches::windowSize(w, h));
        EXPECT_FALSE(ParentSwitches::mute());
        EXPECT_FLOAT_EQ(ParentSwitches::musicVolume(), 1.0f);
        EXPECT_FLOAT_EQ(ParentSwitches::effectsVolume(), 1.0f);
        EXPECT_FALSE(Application::kioskMode());
        EXPECT_FALSE(ParentSwitches::clickMoveClick());
        EXPECT_TRUE(Log::ContainsError(c.logged)) << c.assignment;
    }
}

}  // namespace
