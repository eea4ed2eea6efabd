// The automation script and the command line: the input is a script; its words are also tried
// as the game's arguments.
// Property beyond "no crash": an accepted script holds only finite values within the limits, in
// line order; a refused one names a line of the input; accepted options are within their ranges.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "FuzzSupport.h"
#include "app/Options.h"
#include "app/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
    std::string error;
    auto commands = app::ParseScript(text, error);
    if (commands) {
        int last = 0;
        for (const app::ScriptCommand& c : *commands) {
            fuzz::Require(c.line > last && c.line <= lines, "commands come in line order");
            last = c.line;
            for (float v : {c.x, c.y, c.x2, c.y2})
                fuzz::Require(std::isfinite(v) && std::fabs(v) <= app::MAX_SCRIPT_COORDINATE,
                              "coordinates are finite and in range");
            fuzz::Require(
                std::isfinite(c.seconds) && c.seconds >= 0 && c.seconds <= app::MAX_SCRIPT_SECONDS,
                "seconds are finite and in range");
            fuzz::Require(c.count >= 0 && c.count <= app::MAX_SCRIPT_FRAMES, "counts in range");
            fuzz::Require(
                c.kind != app::ScriptCommand::Kind::Resize ||
                    (c.width >= 64 && c.width <= 8192 && c.height >= 64 && c.height <= 8192),
                "a resize is a window's size");
        }
    } else {
        long n = 0;
        fuzz::Require(std::sscanf(error.c_str(), "line %ld:", &n) == 1 && n >= 1 && n <= lines,
                      "a refused script names one of its lines");
    }

    std::vector<std::string> args;
    std::istringstream words(text);
    for (std::string w; words >> w;)
        args.push_back(w);
    if (auto o = app::ParseOptions(args, error)) {
        fuzz::Require(!o->fixedDt || (*o->fixedDt > 0.0f && *o->fixedDt <= 1.0f), "--fixed-dt");
        fuzz::Require(o->width >= 64 && o->width <= 8192 && o->height >= 64 && o->height <= 8192,
                      "--size");
        fuzz::Require(!o->frames || *o->frames >= 0, "--frames");
    } else {
        fuzz::Require(!error.empty(), "a refused command line says why");
    }
    return 0;
}
