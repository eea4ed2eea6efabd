/*
 * Keeps the preferences in one in-memory JSON object, loaded on first use and written back only by
 * Save. Each entry carries its type beside its value, and the getters fall back to their default
 * when the type differs. Setters refuse what JSON cannot hold, while loading rejects the whole
 * file for a single malformed entry. A rejected file is renamed aside before a save may take its
 * place.
 */
#include "engine/services/PlayerPrefs.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/services/SystemServices.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace engine {

namespace {

constexpr const char* TYPE_INT = "int";
constexpr const char* TYPE_FLOAT = "float";
constexpr const char* TYPE_STRING = "string";

struct State {
    json values = json::object();
    // Set once by Load, so saves go back to the file the values came from even if the data folder
    // changes later.
    std::string path;
    bool loaded = false;
    // The file could not be moved aside; saving over it would lose the only copy.
    bool corruptFileInPlace = false;
};

State& S() {
    static State state;
    return state;
}

// Held apart from State because Reset replaces that whole object and the listener has to outlive
// it.
std::function<void()>& SavedListener() {
    static std::function<void()> listener;
    return listener;
}

std::string DefaultPath() {
    return Application::persistentDataPath() + "/" + PlayerPrefs::FILE_NAME;
}

// A key as a JSON string literal: quoted and escaped, so it cannot break a log line.
std::string Quoted(const std::string& key) {
    // The replace handler swaps invalid UTF-8 for a replacement character. The default handler
    // would throw, and this is also called for keys that come from a damaged file.
    return json(key).dump(-1, ' ', false, json::error_handler_t::replace);
}

// A trial dump is the check: with its default strict handler the library throws on invalid UTF-8,
// just as it would later in Save.
bool IsValidText(const std::string& text) {
    try {
        (void)json(text).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// Checks one stored entry and returns it in canonical form, or null when it is malformed.
json CanonicalEntry(const json& entry) {
    // Entries are rebuilt from type and value alone, so any other member found in the file is
    // dropped and will be gone after the next Save.
    if (!entry.is_object()) return nullptr;
    auto type = entry.find("type");
    auto value = entry.find("value");
    if (type == entry.end() || value == entry.end() || !type->is_string()) return nullptr;
    const std::string& name = type->get_ref<const std::string&>();
    if (name == TYPE_INT) {
        // Unsigned has to be tested first: is_number_integer is true for unsigned values too, and
        // reading a huge one as int64_t would wrap and might pass the range check. So 2147483648
        // is refused here, while -2147483648 passes the signed branch below.
        if (value->is_number_unsigned()) {
            if (value->get<uint64_t>() > static_cast<uint64_t>(INT_MAX)) return nullptr;
        } else if (value->is_number_integer()) {
            auto v = value->get<int64_t>();
            if (v < INT_MIN || v > INT_MAX) return nullptr;
        } else {
            return nullptr;
        }
        return {{"type", TYPE_INT}, {"value", value->get<int>()}};
    }
    if (name == TYPE_FLOAT) {
        if (!value->is_number()) return nullptr;
        auto v = value->get<double>();
        // Checked as a double before narrowing, because converting a value beyond float's range is
        // undefined. 1e39 is refused, as FLT_MAX is about 3.4e38.
        if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return nullptr;
        return {{"type", TYPE_FLOAT}, {"value", static_cast<float>(v)}};
    }
    if (name == TYPE_STRING) {
        if (!value->is_string()) return nullptr;
        return {{"type", TYPE_STRING}, {"value", *value}};
    }
    return nullptr;
}

// Reads and checks the whole file; on failure `reason` says what was wrong.
bool ReadFile(const std::string& path, json& out, std::string& reason) {
    std::error_code ec;
    fs::file_status status = fs::status(path, ec);
    // The status follows symbolic links, so a link to a regular file passes. A folder, a dangling
    // link or a failed query stops here.
    if (!fs::is_regular_file(status)) {
        reason = "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        reason = "read error";
        return false;
    }
    std::string why;
    json parsed = ParseJsonText(buffer.str(), why);
    if (parsed.is_discarded()) {
        reason = why == "malformed JSON" ? "not valid JSON" : why;
        return false;
    }
    if (!parsed.is_object()) {
        reason = "not a JSON object";
        return false;
    }
    // Entries gather in a local object, so `out` is untouched unless the whole file passes.
    json values = json::object();
    for (auto& [key, entry] : parsed.items()) {
        json canonical = CanonicalEntry(entry);
        if (canonical.is_null()) {
            reason = "bad entry " + Quoted(key);
            return false;
        }
        values[key] = std::move(canonical);
    }
    out = std::move(values);
    return true;
}

void Load(State& s) {
    // Set before any reading, so a file that fails is reported once and not tried again on every
    // access.
    s.loaded = true;
    s.path = DefaultPath();
    s.values = json::object();
    // Saves cut short by a crash leave their temporary files; nothing else would remove them.
    if (int stale = GetSystemServices()->RemoveLeftoverTemporaries(s.path); stale > 0)
        Log::Info("PlayerPrefs: removed " + std::to_string(stale) +
                  " temporary file(s) of interrupted saves");
    std::error_code ec;
    // Looks at the link itself, not its target: a dangling link is then treated as an unreadable
    // file, not as a first run.
    fs::file_status status = fs::symlink_status(s.path, ec);
    if (status.type() == fs::file_type::not_found) return;  // first run
    std::string reason;
    if (ReadFile(s.path, s.values, reason)) return;
    s.values = json::object();
    std::string aside, error;
    if (SetFileAside(s.path, "corrupt", aside, error)) {
        Log::Error("PlayerPrefs: " + s.path + " is unreadable or corrupt (" + reason +
                   "); moved it to " + aside + "; starting with empty preferences");
    } else {
        s.corruptFileInPlace = true;
        Log::Error("PlayerPrefs: " + s.path + " is unreadable or corrupt (" + reason +
                   ") and could not be moved aside (" + error +
                   "); starting with empty preferences");
    }
}

State& Loaded() {
    State& s = S();
    if (!s.loaded) Load(s);
    return s;
}

// Compares the type by its text and returns null on a mismatch: after SetInt("volume", 1),
// GetFloat("volume", 0.5f) gives 0.5. The pointer leads into the live values and may dangle after
// the next change, so the getters copy from it at once.
const json* Find(const std::string& key, const char* type) {
    const json& values = Loaded().values;
    auto it = values.find(key);
    if (it == values.end() || it->at("type") != type) return nullptr;
    return &it->at("value");
}

// The folder is made here; the installed system services replace the file so that a crash
// never leaves it half-written.
bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::error_code ec;
    // An error here is not reported by itself; without the folder the write below cannot succeed,
    // and that supplies the message.
    fs::create_directories(fs::path(path).parent_path(), ec);
    return GetSystemServices()->WriteFileAtomically(path, text, error);
}

bool CheckKey(const std::string& key, const char* operation) {
    if (IsValidText(key)) return true;
    Log::Error(std::string("PlayerPrefs.") + operation + ": key is not valid UTF-8; not stored");
    return false;
}

}  // namespace

void PlayerPrefs::SetInt(const std::string& key, int value) {
    if (!CheckKey(key, "SetInt")) return;
    // Replaces the whole entry, type included, so a key that held a string becomes an int.
    Loaded().values[key] = {{"type", TYPE_INT}, {"value", value}};
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const json* v = Find(key, TYPE_INT);
    return v != nullptr ? v->get<int>() : defaultValue;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    if (!CheckKey(key, "SetFloat")) return;
    // JSON has no NaN or infinity; such a value would come back as null and spoil the file.
    if (!std::isfinite(value)) {
        Log::Error("PlayerPrefs.SetFloat: value for " + Quoted(key) + " is not finite; not stored");
        return;
    }
    Loaded().values[key] = {{"type", TYPE_FLOAT}, {"value", value}};
}

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const json* v = Find(key, TYPE_FLOAT);
    return v != nullptr ? v->get<float>() : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    if (!CheckKey(key, "SetString")) return;
    if (!IsValidText(value)) {
        Log::Error("PlayerPrefs.SetString: value for " + Quoted(key) +
                   " is not valid UTF-8; not stored");
        return;
    }
    Loaded().values[key] = {{"type", TYPE_STRING}, {"value", value}};
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const json* v = Find(key, TYPE_STRING);
    return v != nullptr ? v->get<std::string>() : defaultValue;
}

bool PlayerPrefs::HasKey(const std::string& key) {
    // Ignores the type: a key can be present and still make a getter return its default.
    return Loaded().values.contains(key);
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Loaded().values.erase(key);
}

void PlayerPrefs::DeleteAll() {
    Loaded().values = json::object();
}

bool PlayerPrefs::Save() {
    State& s = Loaded();
    std::error_code ec;
    // Load could not move the bad file, so try once more before writing. If it has vanished in the
    // meantime there is nothing left to protect.
    if (s.corruptFileInPlace && fs::exists(fs::symlink_status(s.path, ec))) {
        std::string aside, error;
        if (!SetFileAside(s.path, "corrupt", aside, error)) {
            Log::Error("PlayerPrefs: not saving over the corrupt " + s.path +
                       ", which could not be moved aside (" + error + ")");
            return false;
        }
    }
    // From here the path no longer holds the corrupt file, so later saves need not move anything,
    // even if this write fails.
    s.corruptFileInPlace = false;
    std::string text;
    try {
        text = s.values.dump(2) + "\n";
    } catch (const json::exception& e) {  // kept out by the setters; never lose the old file
        Log::Error("PlayerPrefs: could not save " + s.path + ": " + e.what());
        return false;
    }
    std::string error;
    if (!WriteAtomically(s.path, text, error)) {
        Log::Error("PlayerPrefs: could not save " + s.path + ": " + error);
        return false;
    }
    // Runs inside Save, once the new file is in place; a failed save returns earlier and never
    // reaches it.
    if (SavedListener()) SavedListener()();
    return true;
}

void PlayerPrefs::SetSavedListener(std::function<void()> listener) {
    SavedListener() = std::move(listener);
}

const json& PlayerPrefs::Snapshot() {
    // This is the live object, not a copy: later setters, DeleteAll and Reset show through the
    // same reference. Copy it to keep a fixed picture.
    return Loaded().values;
}

std::string PlayerPrefs::FilePath() {
    // Does not go through Loaded, so asking for the path never reads the file or moves a corrupt
    // one aside.
    const State& s = S();
    return s.loaded ? s.path : DefaultPath();
}

void PlayerPrefs::Reset() {
    // Clears the loaded flag and the path as well, so the next use works out the path anew.
    S() = State{};
}

}  // namespace engine
