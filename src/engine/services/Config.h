// Settings from data/config.json (outside addresses, switches), overridable from the command
// line with --config KEY=VALUE. Keys are dotted paths into the file ("moreApps.host").
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Config {
public:
    /// Loads the file; a missing or broken file is logged and leaves the settings empty.
    static bool Load(const std::string& file);
    /// "a.b=c": a value that parses as JSON (number, bool, quoted string) is stored as such,
    /// anything else as a string.
    static bool Override(const std::string& assignment);
    static std::string GetString(const std::string& key, const std::string& fallback = "");
    static double GetNumber(const std::string& key, double fallback = 0.0);
    static bool GetBool(const std::string& key, bool fallback = false);
    /// The strings of an array setting, in order; other elements and other types give nothing.
    static std::vector<std::string> GetStringList(const std::string& key);
    static bool Has(const std::string& key);
    static void Set(const std::string& key, const nlohmann::json& value);
    static const nlohmann::json& All();
    static void Reset();
};

}  // namespace engine
