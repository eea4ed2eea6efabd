#include "app/Options.h"

#include "engine/core/Numbers.h"

namespace app {

std::string Usage() {
    return "usage: wobblemart [--headless] [--fullscreen] [--renderer software|hardware]\n"
           "                  [--scene NAME|INDEX] [--script FILE]\n"
           "                  [--fixed-dt S] [--seed N] [--size WxH] [--data DIR] [--user-dir "
           "DIR]\n"
           "                  [--config KEY=VALUE]... [--frames N] [--dump FILE] [--screenshot "
           "FILE]\n";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--renderer") {
            if (!value(o.renderer)) return std::nullopt;
            if (o.renderer != "software" && o.renderer != "hardware") {
                error = "--renderer expects software or hardware";
                return std::nullopt;
            }
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--data") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--user-dir") {
            if (!value(o.userDir)) return std::nullopt;
        } else if (a == "--dump") {
            if (!value(o.dump)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--config") {
            if (!value(v)) return std::nullopt;
            o.config.push_back(v);
        } else if (a == "--fixed-dt") {
            float dt = 0;
            if (!value(v) || !engine::ParseNumber(v, dt) || !(dt > 0.0f && dt <= 1.0f)) {
                error = "--fixed-dt expects seconds in (0, 1]";
                return std::nullopt;
            }
            o.fixedDt = dt;
        } else if (a == "--seed") {
            int s = 0;
            if (!value(v) || !engine::ParseNumber(v, s)) {
                error = "--seed expects an integer";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v) || !engine::ParseNumber(v, n) || n < 0) {
                error = "--frames expects a count";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !engine::ParseNumber(v.substr(0, x), w) ||
                !engine::ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 ||
                h > 8192) {
                error = "--size expects WxH, e.g. 1280x720";
                return std::nullopt;
            }
            o.width = w;
            o.height = h;
        } else {
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace app
