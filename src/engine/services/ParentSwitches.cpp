/*
 * Reads each switch from Config when it is asked for, so nothing is cached here. On/off switches,
 * volumes and the window size each pass through a checking helper that logs a wrong value and
 * falls back. Apply hands on only the no-quit switch, as it stands at that moment.
 */
#include "engine/services/ParentSwitches.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Numbers.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"

namespace engine {

namespace {

// A switch is a JSON true or false; anything else set under its name is reported once per
// read and counts as off.
bool Flag(const char* name) {
    if (!Config::Has(name)) return false;
    const nlohmann::json& all = Config::All();
    const auto it = all.find(name);
    if (it != all.end() && it->is_boolean()) return it->get<bool>();
    Log::Error(std::string("Settings: \"") + name + "\" expects true or false; taken as false");
    return false;
}

float Volume(const char* name) {
    if (!Config::Has(name)) return 1.0f;
    // The fallback of -1 fails the range test below, so wherever GetNumber returns it the setting
    // is logged and not taken for a real volume.
    const double v = Config::GetNumber(name, -1.0);
    if (v >= 0.0 && v <= 1.0) return static_cast<float>(v);
    Log::Error(std::string("Settings: \"") + name + "\" expects a number from 0 to 1; taken as 1");
    return 1.0f;
}

}  // namespace

bool ParentSwitches::mute() {
    return Flag(MUTE);
}
float ParentSwitches::musicVolume() {
    return Volume(MUSIC_VOLUME);
}
float ParentSwitches::effectsVolume() {
    return Volume(EFFECTS_VOLUME);
}
bool ParentSwitches::noQuit() {
    return Flag(NO_QUIT);
}
bool ParentSwitches::hideCursor() {
    return Flag(HIDE_CURSOR);
}
bool ParentSwitches::fullscreen() {
    return Flag(FULLSCREEN);
}
bool ParentSwitches::bigTargets() {
    return Flag(BIG_TARGETS);
}
bool ParentSwitches::clickMoveClick() {
    return Flag(CLICK_MOVE_CLICK);
}

bool ParentSwitches::windowSize(int& width, int& height) {
    if (!Config::Has(WINDOW_SIZE)) return false;
    if (ParseSize(Config::GetString(WINDOW_SIZE), width, height)) return true;
    Log::Error(std::string("Settings: \"") + WINDOW_SIZE +
               "\" expects \"WxH\" (e.g. \"1280x720\"); the default size is used");
    return false;
}

// Splits at the first 'x' and writes the outputs only when both sides pass, so a caller's defaults
// survive a failure: "1280x63" leaves them alone because 63 is below 64. The npos test must come
// first, since npos + 1 wraps to 0 and would parse the whole text as the height.
bool ParentSwitches::ParseSize(std::string_view text, int& width, int& height) {
    const std::string_view v = text;
    const size_t x = v.find('x');
    int w = 0, h = 0;
    if (x == std::string_view::npos || !ParseNumber(v.substr(0, x), w) ||
        !ParseNumber(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192)
        return false;
    width = w;
    height = h;
    return true;
}

void ParentSwitches::Apply() {
    Application::SetKioskMode(noQuit());
}

}  // namespace engine
