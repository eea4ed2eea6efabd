// Stored preferences: typed key/value pairs (int, float, string) kept for the user across runs
// in one JSON file in the persistent data folder. Main thread only.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class PlayerPrefs {
public:
    static void SetInt(const std::string& key, int value);
    /// The stored int, or `defaultValue` when the key is missing or holds another type.
    static int GetInt(const std::string& key, int defaultValue = 0);
    /// Non-finite values cannot be stored (logged, the old value stays).
    static void SetFloat(const std::string& key, float value);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    /// Keys and strings must be valid UTF-8 (otherwise logged and not stored).
    static void SetString(const std::string& key, const std::string& value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    /// Writes every value to disk atomically; false (and one logged error) when it failed, in
    /// which case the previous file stays as it was.
    static bool Save();
    /// Called after every successful save (the browser copies its folder to lasting storage
    /// then); kept across Reset. An empty function removes it.
    static void SetSavedListener(std::function<void()> listener);

    /// Every stored value as {"key": {"type": "int"|"float"|"string", "value": …}}, the layout
    /// of the file; for the automation dump.
    static const nlohmann::json& Snapshot();
    /// The file the values are loaded from and saved to.
    static std::string FilePath();

    /// Drops the in-memory values unsaved; the next use loads the file again. For tests.
    static void Reset();

    static constexpr const char* FILE_NAME = "prefs.json";
};

}  // namespace engine
