// Keys typed on a keyboard this frame. Only the keys the game answers are reported: digits
// (top row and keypad alike), Backspace, Enter, Space, Tab and the arrows (a game pad's
// pad and buttons arrive as those); Escape arrives as the back key.
#pragma once

#include <string>

namespace engine {

enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Space = ' ',
    Alpha0 = '0',
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    LeftArrow = 0x101,
    RightArrow,
    UpArrow,
    DownArrow,
};

class Keyboard {
public:
    /// True during the frame in which the key went down.
    static bool GetKeyDown(KeyCode key);
    /// The digits typed this frame, in order ("42" when 4 and then 2 went down).
    static std::string DigitsDown();
    /// A script or test's name for a key: "0"…"9", "backspace", "enter", "space", "tab",
    /// "left", "right", "up", "down"; None when unknown.
    static KeyCode FromName(const std::string& name);
};

}  // namespace engine
