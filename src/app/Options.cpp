/*
 * Turns the command line into an Options value and prints the flag list. ParseOptions goes through
 * the arguments from left to right and looks each one up in SWITCHES first; a match becomes a
 * KEY=VALUE string in the same config list that --config fills, while the other flags set fields
 * of their own. The first bad argument ends the parse with a message in error. Usage prints from
 * FLAGS, a separate table, so a new flag has to be added there as well as to the parsing.
 */
#include "app/Options.h"

#include <algorithm>

#include "engine/core/Numbers.h"
#include "engine/services/ParentSwitches.h"

namespace app {

namespace {

struct FlagHelp {
    const char* flag;
    const char* help;
};

// One line per flag, in the order --help lists them.
constexpr FlagHelp FLAGS[] = {
    {"--help, -h", "this list"},
    {"--version", "the game's version"},
    {"--fullscreen", "fill the whole screen (setting \"fullscreen\": true)"},
    {"--windowed", "play in a window, even when the settings ask for full screen"},
    {"--window-size WxH", "the window's size, e.g. 1280x720 (setting \"window-size\")"},
    {"--mute", "no sound at all (setting \"mute\": true)"},
    {"--music-volume V", "music loudness from 0 to 1 (setting \"music-volume\")"},
    {"--effects-volume V", "loudness of every other sound, 0 to 1 (setting \"effects-volume\")"},
    {"--no-quit", "kiosk: back never quits; hold the corner control 2 s or use the parents' page"},
    {"--hide-cursor", "no mouse pointer over the window, for touch screens (\"hide-cursor\")"},
    {"--big-targets", "touch areas at least 48 px (at 720p) around every good (\"big-targets\")"},
    {"--click-move-click", "a click picks up, the next click puts down (\"click-move-click\")"},
    {"--renderer software|hardware", "how the window is drawn; default: hardware with a GPU"},
    {"--data DIR", "the shipped data folder (scenes, art, sounds, config.json)"},
    {"--user-dir DIR", "the user folder (preferences, saved rooms, caches)"},
    {"--config KEY=VALUE", "override one setting of config.json; may repeat"},
    {"--headless", "no window: automation and tests"},
    {"--scene NAME|INDEX", "the first scene; default: build index 0"},
    {"--script FILE", "follow a script (docs/automation.md), headless or in a window"},
    {"--fixed-dt S", "a fixed frame time in seconds, for reproducible runs"},
    {"--seed N", "the random seed"},
    {"--size WxH", "the headless frame's size (and the window's); default 1280x720"},
    {"--frames N", "stop after N frames"},
    {"--dump FILE", "write the world as JSON at the end"},
    {"--screenshot FILE", "write a PNG of the last frame"},
};

// A parents' switch: the flag stores its value under the setting of the same name.
struct Switch {
    const char* flag;
    const char* setting;
    const char* value;  // null: the flag takes a value
};

// --fullscreen and --windowed write opposite values to one setting; when both are given, both
// entries are kept in argument order. An entry with a null value goes through AddSwitch, which
// treats every flag except --window-size as a volume.
constexpr Switch SWITCHES[] = {
    {"--fullscreen", "fullscreen", "true"},
    {"--windowed", "fullscreen", "false"},
    {"--mute", "mute", "true"},
    {"--no-quit", "no-quit", "true"},
    {"--hide-cursor", "hide-cursor", "true"},
    {"--big-targets", "big-targets", "true"},
    {"--click-move-click", "click-move-click", "true"},
    {"--music-volume", "music-volume", nullptr},
    {"--effects-volume", "effects-volume", nullptr},
    {"--window-size", "window-size", nullptr},
};

// Both ends count as valid: 0 and 1 pass, 1.5 fails. NaN fails too, since comparisons with it are
// false.
bool ParseVolume(const std::string& text, float& v) {
    return engine::ParseNumber(text, v) && v >= 0.0f && v <= 1.0f;
}

// A parents' switch that takes a value: the window size or a volume.
bool AddSwitch(const Switch& sw, const std::string& v, Options& o, std::string& error) {
    const std::string flag = sw.flag;
    float vol = 0;
    int w = 0, h = 0;
    // The parsed numbers serve only as a check; the text itself is what gets stored.
    if (flag == "--window-size" ? !engine::ParentSwitches::ParseSize(v, w, h)
                                : !ParseVolume(v, vol)) {
        error = flag + (flag == "--window-size" ? " expects WxH, e.g. 1280x720"
                                                : " expects a number from 0 to 1");
        return false;
    }
    // Quoted, so the size stays a string and the volume keeps its number.
    o.config.push_back(std::string(sw.setting) + "=" +
                       (flag == "--window-size" ? "\"" + v + "\"" : v));
    return true;
}

// --fixed-dt, --seed and --frames.
bool NumberFlag(const std::string& a, const std::string& v, Options& o, std::string& error) {
    // The last branch takes any other name as --frames, so the caller must pass only the three
    // flags handled here.
    if (a == "--fixed-dt") {
        float dt = 0;
        // Written as a negated range so that NaN is refused along with 0, negative times and
        // anything above 1.
        if (!engine::ParseNumber(v, dt) || !(dt > 0.0f && dt <= 1.0f)) {
            error = "--fixed-dt expects seconds in (0, 1]";
            return false;
        }
        o.fixedDt = dt;
    } else if (a == "--seed") {
        int s = 0;
        if (!engine::ParseNumber(v, s)) {
            error = "--seed expects an integer";
            return false;
        }
        o.seed = s;
    } else {
        long n = 0;
        // Zero is accepted as a count; only negative numbers are refused.
        if (!engine::ParseNumber(v, n) || n < 0) {
            error = "--frames expects a count";
            return false;
        }
        o.frames = n;
    }
    return true;
}

}  // namespace

std::string Usage() {
    std::string out = "usage: wobblemart [flags]\n";
    for (const FlagHelp& f : FLAGS) {
        std::string line = std::string("  ") + f.flag;
        // Pads the flag column to 32 characters so the help texts line up: "  --mute" is 8 long
        // and gets 24 spaces. A flag line of 32 or more would still get one space before its help.
        line.resize(std::max<size_t>(line.size() + 1, 32), ' ');
        out += line + f.help + "\n";
    }
    return out;
}

// Nothing ends the parse early on success, not even --help, so a bad argument after it still fails
// the whole call. When a flag that sets a field is repeated, the last one wins, whereas config
// entries add up.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop doesn't read the value as a
        // flag. The text is taken as it stands, even when it begins with a dash: "--scene --mute"
        // asks for a scene named "--mute".
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        const Switch* sw = nullptr;
        for (const Switch& s : SWITCHES)
            if (a == s.flag) sw = &s;
        if (sw != nullptr) {
            // A switch with a fixed value must not call value(), which would swallow the argument
            // after it.
            if (sw->value != nullptr) {
                o.config.push_back(std::string(sw->setting) + "=" + sw->value);
                continue;
            }
            // The order matters: value() fills v before AddSwitch checks it, and whichever fails
            // has already set the error.
            if (!value(v) || !AddSwitch(*sw, v, o, error)) return std::nullopt;
        } else if (a == "--headless")
            o.headless = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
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
        } else if (a == "--fixed-dt" || a == "--seed" || a == "--frames") {
            if (!value(v) || !NumberFlag(a, v, o, error)) return std::nullopt;
        } else if (a == "--size") {
            // A missing value ends up with this message too, as it replaces the one set by
            // value().
            if (!value(v) || !engine::ParentSwitches::ParseSize(v, o.width, o.height)) {
                error = "--size expects WxH, e.g. 1280x720";
                return std::nullopt;
            }
            // Lets the window backend tell an explicit --size from the default size: with it set,
            // the window-size setting is not consulted.
            o.sizeGiven = true;
        } else {
            // Reached by stray words as well as by misspelt flags, since no positional arguments
            // are taken.
            error = "unknown argument '" + a + "'";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace app
