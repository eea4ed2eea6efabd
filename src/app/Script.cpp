/*
 * Reads a script, one command per line, into a list of ScriptCommand values that the runner
 * carries out later. ParseScript strips comments, splits each line into words and passes both the
 * words and the line to ParseCommand, which fills in the command through small helpers for points,
 * names and bindings. A last range check then applies to every command alike. The whole text is
 * parsed before anything is returned, so a mistake on the last line keeps the first command from
 * running too.
 */
#include "app/Script.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <type_traits>

#include "engine/core/Numbers.h"
#include "engine/input/Keyboard.h"
#include "engine/ui/UIActions.h"

namespace app {

namespace {

std::vector<std::string> Split(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Reads one word as a number of the target's type and leaves the limits to the callers.
template <class T>
bool Num(const std::string& s, T& out) {
    if (!engine::ParseNumber(s, out)) return false;
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(out)) return false;  // "nan", "inf" parse, but mean nothing here
    return true;
}

// Tests the same fields whatever the command is. It relies on Num having refused NaN, because a
// NaN is not greater than the limit and would pass. Lower bounds, such as a count of at least 0,
// are checked in ParseCommand.
bool InRange(const ScriptCommand& c) {
    for (float v : {c.x, c.y, c.x2, c.y2})
        if (std::fabs(v) > MAX_SCRIPT_COORDINATE) return false;
    return c.seconds <= MAX_SCRIPT_SECONDS && c.count <= MAX_SCRIPT_FRAMES;
}

/// The rest of the line after the first word, trimmed.
std::string Rest(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    size_t sp = line.find_first_of(" \t", start);
    if (sp == std::string::npos) return {};
    size_t b = line.find_first_not_of(" \t", sp);
    if (b == std::string::npos) return {};
    // Spaces inside the text survive, which the split words would lose. For "click  Shop Door  "
    // the word ends at 5, the text runs from 7 to 15, and the result is "Shop Door".
    size_t e = line.find_last_not_of(" \t\r");
    return line.substr(b, e - b + 1);
}

// The word count picks the form, with the command itself as the first word: "down 0 1.5 2" has
// four words and "down 0 screen 640 360" has five. World points stay as written here and are
// converted when the command runs.
bool Pointer(const std::vector<std::string>& w, ScriptCommand& c) {
    // ID X Y  or  ID screen PX PY
    if (w.size() == 4) return Num(w[1], c.pointerId) && Num(w[2], c.x) && Num(w[3], c.y);
    if (w.size() == 5 && w[2] == "screen") {
        c.screen = true;
        return Num(w[1], c.pointerId) && Num(w[3], c.x) && Num(w[4], c.y);
    }
    return false;
}

// Keeps a misspelt command apart from a known one with bad arguments, so that each gets its own
// message.
enum class Parsed { Ok, Malformed, Unknown };

// Reads the words of one command line into `c`.
// "X Y" in world units, or "screen PX PY" in pixels.
bool At(const std::vector<std::string>& w, ScriptCommand& c) {
    if (w.size() == 3) return Num(w[1], c.x) && Num(w[2], c.y);
    if (w.size() != 4 || w[1] != "screen") return false;
    c.screen = true;
    return Num(w[2], c.x) && Num(w[3], c.y);
}

// "invoke NODE-PATH -> Type.Method(argument)": both parts may hold spaces.
bool Invoke(const std::string& line, ScriptCommand& c) {
    const std::string rest = Rest(line);
    // The first arrow splits the line, so the node path cannot contain " -> " while the binding
    // can. From "Shop/Door -> Door.Open(now)" come "Shop/Door" and, four characters after the
    // arrow's start, "Door.Open(now)".
    const size_t arrow = rest.find(" -> ");
    if (arrow == std::string::npos) return false;
    c.text = rest.substr(0, arrow);
    c.binding = rest.substr(arrow + 4);
    while (!c.binding.empty() && std::isspace(static_cast<unsigned char>(c.binding.back())))
        c.binding.pop_back();
    // These only receive the parts of the binding while its form is checked; the command keeps the
    // whole text, which is split again when it runs.
    std::string type, method, argument;
    bool hasArgument = false;
    return !c.text.empty() &&
           engine::UIActions::ParseBinding(c.binding, type, method, argument, hasArgument);
}

// Needs at least one word. Each branch tests the word count before it reads further words, and &&
// stops at the first failure. A malformed line may leave c half filled, so the caller must discard
// it.
Parsed ParseCommand(const std::vector<std::string>& w, const std::string& line, ScriptCommand& c) {
    const std::string& cmd = w[0];
    bool ok = true;
    if (cmd == "frames") {
        c.kind = ScriptCommand::Kind::Frames;
        ok = w.size() == 2 && Num(w[1], c.count) && c.count >= 0;
    } else if (cmd == "seconds") {
        c.kind = ScriptCommand::Kind::Seconds;
        ok = w.size() == 2 && Num(w[1], c.seconds) && c.seconds >= 0;
    } else if (cmd == "down" || cmd == "drag" || cmd == "up") {
        c.kind = cmd == "down"   ? ScriptCommand::Kind::Down
                 : cmd == "drag" ? ScriptCommand::Kind::Drag
                                 : ScriptCommand::Kind::Up;
        ok = Pointer(w, c);
    } else if (cmd == "move") {
        // The mouse moves with no button held.
        c.kind = ScriptCommand::Kind::Move;
        c.pointerId = -1;
        ok = At(w, c);
    } else if (cmd == "swipe") {
        c.kind = ScriptCommand::Kind::Swipe;
        // The count must be at least 1 because the runner divides by it to place the drags.
        ok = w.size() == 7 && Num(w[1], c.pointerId) && Num(w[2], c.x) && Num(w[3], c.y) &&
             Num(w[4], c.x2) && Num(w[5], c.y2) && Num(w[6], c.count) && c.count >= 1;
    } else if (cmd == "tap") {
        c.kind = ScriptCommand::Kind::Tap;
        ok = At(w, c);
    } else if (cmd == "click") {
        c.kind = ScriptCommand::Kind::Click;
        c.text = Rest(line);
        ok = !c.text.empty();
    } else if (cmd == "invoke") {
        c.kind = ScriptCommand::Kind::Invoke;
        ok = Invoke(line, c);
    } else if (cmd == "key") {
        c.kind = ScriptCommand::Kind::KeyBack;
        ok = w.size() == 2;
        // "back" has an event kind of its own; other names are looked up as keys, and a code of 0
        // counts as an unknown name. The code travels in count.
        if (ok && w[1] != "back") {
            c.kind = ScriptCommand::Kind::Key;
            c.count = static_cast<long>(engine::Keyboard::FromName(w[1]));
            ok = c.count != 0;
        }
    } else if (cmd == "pause" || cmd == "resume") {
        c.kind = cmd == "pause" ? ScriptCommand::Kind::Pause : ScriptCommand::Kind::Resume;
        ok = w.size() == 1;
    } else if (cmd == "answer") {
        c.kind = ScriptCommand::Kind::Answer;
        c.text = Rest(line);
        ok = !c.text.empty();
    } else if (cmd == "link") {
        c.kind = ScriptCommand::Kind::FollowLink;
        ok = w.size() == 2;
        if (ok) c.text = w[1];
    } else if (cmd == "scene") {
        c.kind = ScriptCommand::Kind::Scene;
        // Takes a single word, so a scene name with spaces is refused as malformed, unlike the
        // node names of "click".
        ok = w.size() == 2;
        if (ok) c.text = w[1];
    } else if (cmd == "resize") {
        // The window's new size: WIDTH HEIGHT, kept to what a window may be.
        c.kind = ScriptCommand::Kind::Resize;
        ok = w.size() == 3 && Num(w[1], c.width) && Num(w[2], c.height) && c.width >= 64 &&
             c.height >= 64 && c.width <= 8192 && c.height <= 8192;
    } else if (cmd == "dump" || cmd == "screenshot") {
        c.kind = cmd == "dump" ? ScriptCommand::Kind::Dump : ScriptCommand::Kind::Screenshot;
        c.text = Rest(line);
        ok = !c.text.empty();
    } else {
        return Parsed::Unknown;
    }
    return ok ? Parsed::Ok : Parsed::Malformed;
}

}  // namespace

// An empty script, or one with only comments, gives an empty list and not a failure.
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string& error) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number in a message matches the line in the
        // script file.
        ++lineNo;
        // Everything from the first # is dropped, with no way to quote it, so names and paths in a
        // script cannot contain that character.
        std::string line = raw.substr(0, raw.find('#'));
        auto w = Split(line);
        if (w.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        const std::string& cmd = w[0];
        const Parsed parsed = ParseCommand(w, line, c);
        if (parsed == Parsed::Unknown) {
            error = "line " + std::to_string(lineNo) + ": unknown command '" + cmd + "'";
            return std::nullopt;
        }
        if (parsed == Parsed::Malformed) {
            error = "line " + std::to_string(lineNo) + ": malformed '" + cmd +
                    "' line: " + line.substr(0, line.find_last_not_of(" \t\r") + 1);
            return std::nullopt;
        }
        if (!InRange(c)) {
            error = "line " + std::to_string(lineNo) + ": value out of range in '" + cmd +
                    "' (coordinates within ±" + std::to_string(long(MAX_SCRIPT_COORDINATE)) +
                    ", seconds up to " + std::to_string(long(MAX_SCRIPT_SECONDS)) +
                    ", counts up to " + std::to_string(MAX_SCRIPT_FRAMES) + ")";
            return std::nullopt;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace app
