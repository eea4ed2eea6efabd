// The launch record: a user id made once and kept on this device (it is never sent anywhere),
// and the time and application version of the first, the previous and the current launch.
// Making the record (once per run) records the launch in the stored preferences.
#pragma once

#include <ctime>
#include <memory>
#include <string>

namespace OrvPlugin {

class PlayerInfo {
public:
    static constexpr const char* pref_userID = "userID";
    static constexpr const char* pref_firstLaunchTime = "firstLaunchTime";
    static constexpr const char* pref_firstLaunchVersion = "firstLaunchVersion";
    static constexpr const char* pref_lastLaunchTime = "lastLaunchTime";
    static constexpr const char* pref_lastLaunchVersion = "lastLaunchVersion";
    static constexpr const char* pref_currentLaunchTime = "currentLaunchTime";
    static constexpr const char* pref_currentLaunchVersion = "currentLaunchVersion";
    /// How times are written and read back: local date and time.
    static constexpr const char* TIME_FORMAT = "%Y-%m-%d %H:%M:%S";

    std::string bundleIdentifier;
    std::string userID;
    std::time_t firstLaunchTime = 0;
    std::time_t lastLaunchTime = 0;
    std::time_t currentLaunchTime = 0;
    std::string firstLaunchVersion;
    std::string lastLaunchVersion;
    std::string currentLaunchVersion;

    /// The one record of the run, made (and the launch recorded) on the first call.
    static PlayerInfo* GetPlayerInfo();
    /// Forgets the record, as a new run would; for tests.
    static void ResetForTests();

    static std::string FormatTime(std::time_t t);
    /// False for text that is not a time in TIME_FORMAT.
    static bool ParseTime(const std::string& text, std::time_t& out);

private:
    PlayerInfo();
    static std::unique_ptr<PlayerInfo>& instance();
};

}  // namespace OrvPlugin
