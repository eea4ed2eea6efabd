// The automation script language: one command a line, '#' starts a comment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace app {

struct ScriptCommand {
    enum class Kind {
        Frames,
        Seconds,
        Down,
        Drag,
        Up,
        Move,
        Swipe,
        Tap,
        Click,
        Invoke,
        KeyBack,
        Key,
        Pause,
        Resume,
        Answer,
        FollowLink,
        Scene,
        Dump,
        Screenshot,
        Resize
    };
    Kind kind = Kind::Frames;
    int line = 0;
    long count = 0;      // frames
    double seconds = 0;  // seconds
    int pointerId = 0;
    bool screen = false;  // coordinates are pixels, not world units
    float x = 0, y = 0, x2 = 0, y2 = 0;
    int width = 0, height = 0;  // a resize, pixels
    std::string text;           // node path, answer, address, scene, file
    std::string binding;        // "Type.Method(argument)" of an invoke
};

/// Limits of script values: far beyond any room or screen, a day of play, a day of frames at
/// 120 Hz. Anything larger (or not finite) is a mistake in the script.
constexpr float MAX_SCRIPT_COORDINATE = 1e6f;
constexpr double MAX_SCRIPT_SECONDS = 86400.0;
constexpr long MAX_SCRIPT_FRAMES = 86400L * 120L;

/// Parses a whole script; on the first bad line returns nullopt with "line N: why".
std::optional<std::vector<ScriptCommand>> ParseScript(const std::string& text, std::string& error);

}  // namespace app
