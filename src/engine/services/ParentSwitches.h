// The parents' and kiosks' switches: settings of data/config.json that the command line sets
// under the same names (--mute is "mute": true). Read here, checked, and applied to the engine.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class ParentSwitches {
public:
    static constexpr const char* MUTE = "mute";
    static constexpr const char* MUSIC_VOLUME = "music-volume";
    static constexpr const char* EFFECTS_VOLUME = "effects-volume";
    static constexpr const char* NO_QUIT = "no-quit";
    static constexpr const char* HIDE_CURSOR = "hide-cursor";
    static constexpr const char* FULLSCREEN = "fullscreen";
    static constexpr const char* WINDOW_SIZE = "window-size";
    static constexpr const char* BIG_TARGETS = "big-targets";
    static constexpr const char* CLICK_MOVE_CLICK = "click-move-click";

    /// The smallest side of a good's touch area with "big-targets", in pixels of a 720-pixel
    /// high screen.
    static constexpr float BIG_TARGET_PIXELS_AT_720P = 48.0f;

    static bool mute();
    /// 0…1; a value outside or not a number is logged and taken as 1.
    static float musicVolume();
    static float effectsVolume();
    static bool noQuit();
    static bool hideCursor();
    static bool fullscreen();
    static bool bigTargets();
    /// A click picks a good up and the next click lets it go, for children who cannot drag.
    static bool clickMoveClick();
    /// "WxH" → true with the sides; false (logged when set but malformed) otherwise.
    static bool windowSize(int& width, int& height);
    /// "1280x720" → 1280, 720; false for anything else or a side outside 64…8192.
    static bool ParseSize(std::string_view text, int& width, int& height);

    /// "no-quit" to the application's kiosk mode. (The app hands the volumes and mute to the
    /// audio listener: this folder sits below the audio one.)
    static void Apply();
};

}  // namespace engine
