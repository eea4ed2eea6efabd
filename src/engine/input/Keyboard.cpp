/*
 * Answers questions about this frame's typed keys from the current engine instance and turns key
 * names into codes; it keeps no state of its own.
 */
#include "engine/input/Keyboard.h"

#include "engine/core/Engine.h"

namespace engine {

bool Keyboard::GetKeyDown(KeyCode key) {
    return Engine::Instance().keyDown(static_cast<int>(key));
}

std::string Keyboard::DigitsDown() {
    std::string out;
    // Digit keys have their ASCII character as code, so 52 is appended as "4"; other keys are
    // passed over.
    for (int k : Engine::Instance().keysDown())
        if (k >= '0' && k <= '9') out += static_cast<char>(k);
    return out;
}

KeyCode Keyboard::FromName(const std::string& name) {
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return static_cast<KeyCode>(name[0]);
    if (name == "backspace") return KeyCode::Backspace;
    if (name == "enter" || name == "return") return KeyCode::Return;
    if (name == "space") return KeyCode::Space;
    if (name == "tab") return KeyCode::Tab;
    if (name == "left") return KeyCode::LeftArrow;
    if (name == "right") return KeyCode::RightArrow;
    if (name == "up") return KeyCode::UpArrow;
    if (name == "down") return KeyCode::DownArrow;
    return KeyCode::None;
}

}  // namespace engine
