/*
 * Keeps one launch record for the run and carries it over in the stored preferences. The first
 * call to GetPlayerInfo builds it: the constructor reads the old values, fills gaps with this
 * launch's time and version, stores the former current launch as the last one and saves. Times are
 * stored as local text, so FormatTime and ParseTime must agree on TIME_FORMAT.
 */
#include "game/plugin/PlayerInfo.h"

#include <iomanip>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/PlayerPrefs.h"

namespace OrvPlugin {

std::unique_ptr<PlayerInfo>& PlayerInfo::instance() {
    static std::unique_ptr<PlayerInfo> record;
    return record;
}

PlayerInfo* PlayerInfo::GetPlayerInfo() {
    auto& record = instance();
    if (!record) record.reset(new PlayerInfo());
    return record.get();
}

void PlayerInfo::ResetForTests() {
    instance().reset();
}

std::string PlayerInfo::FormatTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::ostringstream out;
    out << std::put_time(&local, TIME_FORMAT);
    return out.str();
}

// `out` is written only on success, so a caller's default stands after a refusal. White space
// after the time is accepted, since only the end of the text is tested.
bool PlayerInfo::ParseTime(const std::string& text, std::time_t& out) {
    std::tm local{};
    std::istringstream in(text);
    in >> std::get_time(&local, TIME_FORMAT);
    if (in.fail()) return false;
    in >> std::ws;
    if (!in.eof()) return false;  // trailing text: not something we wrote
    // The text does not say whether summer time applied; -1 lets mktime work it out, where 0 would
    // claim standard time and could shift the result by an hour.
    local.tm_isdst = -1;
    const std::time_t t = std::mktime(&local);
    // mktime reports failure as -1, so the second just before 1970 UTC is refused too.
    if (t == static_cast<std::time_t>(-1)) return false;
    out = t;
    return true;
}

namespace {

// A stored time, or `now` when none is stored or it cannot be read back (logged: the launch
// goes on and the bad value is replaced by the record's update).
std::time_t StoredTime(const char* key, std::time_t now) {
    if (!engine::PlayerPrefs::HasKey(key)) return now;
    const std::string text = engine::PlayerPrefs::GetString(key);
    std::time_t t = now;
    if (!PlayerInfo::ParseTime(text, t)) {
        engine::Log::Error(std::string("PlayerInfo: the stored ") + key + " '" + text +
                           "' is not a time; this launch's time is used instead");
        return now;
    }
    return t;
}

std::string StoredVersion(const char* key, const std::string& fallback) {
    const std::string v = engine::PlayerPrefs::GetString(key, fallback);
    return v.empty() ? fallback : v;
}

}  // namespace

PlayerInfo::PlayerInfo() {
    using engine::PlayerPrefs;
    const std::time_t now = engine::DeviceClock::Now();
    const std::string version = engine::Application::version();
    bundleIdentifier = engine::Config::GetString("plugin.applicationId");

    userID = PlayerPrefs::GetString(pref_userID);
    // An empty id counts as none; the new one is written back below, so that later launches find
    // it again.
    if (userID.empty()) userID = engine::DeviceClock::NewIdentifier();

    firstLaunchTime = StoredTime(pref_firstLaunchTime, now);
    lastLaunchTime = StoredTime(pref_lastLaunchTime, now);
    currentLaunchTime = StoredTime(pref_currentLaunchTime, now);
    firstLaunchVersion = StoredVersion(pref_firstLaunchVersion, version);
    lastLaunchVersion = StoredVersion(pref_lastLaunchVersion, version);
    currentLaunchVersion = StoredVersion(pref_currentLaunchVersion, version);

    PlayerPrefs::SetString(pref_userID, userID);
    PlayerPrefs::SetString(pref_firstLaunchTime, FormatTime(firstLaunchTime));
    PlayerPrefs::SetString(pref_firstLaunchVersion, firstLaunchVersion);
    // The launch before this one becomes the last one.
    PlayerPrefs::SetString(pref_lastLaunchTime, FormatTime(currentLaunchTime));
    PlayerPrefs::SetString(pref_lastLaunchVersion, currentLaunchVersion);

    // Replaced only now, after the old values went out as the last launch: with 1.0 stored and 1.1
    // running, the preferences end up with last 1.0 and current 1.1.
    currentLaunchTime = now;
    currentLaunchVersion = version;
    PlayerPrefs::SetString(pref_currentLaunchTime, FormatTime(currentLaunchTime));
    PlayerPrefs::SetString(pref_currentLaunchVersion, currentLaunchVersion);
    PlayerPrefs::Save();  // a failure is logged there; the old file stays
}

}  // namespace OrvPlugin
