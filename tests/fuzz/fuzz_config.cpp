// Settings: the input's first line is a --config override, the rest the settings file.
// Property beyond "no crash": an accepted override reads back as given (a JSON number, bool or
// string as that value, anything else as the text itself), whatever the file held before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/core/JsonText.h"
#include "engine/services/Config.h"

namespace {

/// The value at a dotted key, walking the settings as Config does.
const nlohmann::json* At(const std::string& key) {
    const nlohmann::json* cur = &engine::Config::All();
    size_t start = 0;
    while (true) {
        const size_t dot = key.find('.', start);
        const std::string part = key.substr(start, dot == std::string::npos ? dot : dot - start);
        if (!cur->is_object() || !cur->contains(part)) return nullptr;
        cur = &(*cur)[part];
        if (dot == std::string::npos) return cur;
        start = dot + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::Text(data, size);
    const size_t newline = input.find('\n');
    const std::string assignment = input.substr(0, newline);
    const std::string file = (fuzz::Scratch() / "config.json").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << (newline == std::string::npos ? std::string() : input.substr(newline + 1));
    engine::Log::Reset();
    engine::Log::SetConsole(false);
    engine::Config::Reset();
    engine::Config::Load(file);
    if (!engine::Config::Override(assignment)) return 0;
    const size_t eq = assignment.find('=');
    const std::string key = assignment.substr(0, eq), raw = assignment.substr(eq + 1);
    std::string why;
    nlohmann::json parsed = engine::ParseJsonText(raw, why);
    const nlohmann::json want = parsed.is_discarded() || parsed.is_object() || parsed.is_array()
                                    ? nlohmann::json(raw)
                                    : parsed;
    const nlohmann::json* got = At(key);
    fuzz::Require(got != nullptr && *got == want, "an accepted override reads back");
    if (want.is_string())
        fuzz::Require(engine::Config::GetString(key) == want.get<std::string>(),
                      "GetString gives the text");
    return 0;
}
