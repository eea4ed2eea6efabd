/*
 * Holds the settings as one JSON object for the whole process and reads and writes it by dotted
 * paths. Load merges a file into it and Override feeds a command-line assignment through Set, so
 * whichever runs later wins: overrides belong after the file. The typed getters walk the path with
 * Lookup and give their fallback, or an empty list, when the key is missing or its value has
 * another type; nothing is converted.
 */
#include "engine/services/Config.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/scene/Resources.h"

namespace engine {

using nlohmann::json;

namespace {
json& Settings() {
    static json settings = json::object();
    return settings;
}

// Goes down one object per dot: "moreApps.host" finds "moreApps" up to the dot at 8, then goes on
// from 9 with "host". The pointer leads into the live settings, so do not keep it across a change
// to them.
const json* Lookup(const std::string& key) {
    const json* cur = &Settings();
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!cur->is_object() || !cur->contains(part)) return nullptr;
        cur = &(*cur)[part];
        if (dot == std::string::npos) return cur;
        start = dot + 1;
    }
}
}  // namespace

bool Config::Load(const std::string& file) {
    auto text = ReadFile(file);
    if (!text) {
        Log::Error(file + ": settings file missing; using built-in defaults");
        return false;
    }
    std::string why;
    json j = ParseJsonText(*text, why);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error(file + ": settings file is not a JSON object" +
                   (why.empty() ? std::string() : " (" + why + ")") + "; using built-in defaults");
        return false;
    }
    // A merge patch: nested objects are combined, other values replaced, and a null in the file
    // removes the key.
    Settings().merge_patch(j);
    return true;
}

void Config::Set(const std::string& key, const json& value) {
    json* cur = &Settings();
    size_t start = 0;
    while (true) {
        size_t dot = key.find('.', start);
        std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) {
            (*cur)[part] = value;
            return;
        }
        // A missing step or a plain value in the way becomes an object: setting "a.b" while a is 5
        // discards the 5.
        if (!(*cur)[part].is_object()) (*cur)[part] = json::object();
        cur = &(*cur)[part];
        start = dot + 1;
    }
}

bool Config::Override(const std::string& assignment) {
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        Log::Error("--config expects KEY=VALUE, got '" + assignment + "'");
        return false;
    }
    std::string key = assignment.substr(0, eq), raw = assignment.substr(eq + 1);
    // Each dot is a level of the settings; their depth is capped like any file's.
    if (std::count(key.begin(), key.end(), '.') >= MAX_JSON_DEPTH) {
        Log::Error("--config key nested deeper than " + std::to_string(MAX_JSON_DEPTH) +
                   " levels; ignored");
        return false;
    }
    std::string why;
    json v = ParseJsonText(raw, why);
    // Objects and arrays stay plain text. A bare 12 is stored as a number, which GetString then
    // answers with its fallback; text made of digits needs JSON quotes.
    Set(key, v.is_discarded() || v.is_object() || v.is_array() ? json(raw) : v);
    return true;
}

std::string Config::GetString(const std::string& key, const std::string& fallback) {
    const json* v = Lookup(key);
    return v != nullptr && v->is_string() ? v->get<std::string>() : fallback;
}
double Config::GetNumber(const std::string& key, double fallback) {
    const json* v = Lookup(key);
    return v != nullptr && v->is_number() ? v->get<double>() : fallback;
}
bool Config::GetBool(const std::string& key, bool fallback) {
    const json* v = Lookup(key);
    return v != nullptr && v->is_boolean() ? v->get<bool>() : fallback;
}
std::vector<std::string> Config::GetStringList(const std::string& key) {
    std::vector<std::string> out;
    const json* v = Lookup(key);
    if (v != nullptr && v->is_array())
        for (const json& e : *v)
            if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}
bool Config::Has(const std::string& key) {
    return Lookup(key) != nullptr;
}
const json& Config::All() {
    return Settings();
}
void Config::Reset() {
    Settings() = json::object();
}

}  // namespace engine
