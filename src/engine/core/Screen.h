// The size of the window (or of the headless frame) in pixels. Written by the backend.
#pragma once

namespace engine {

struct Screen {
    static inline int width = 1280;
    static inline int height = 720;
    static inline float dpi = 96.0f;
    static void Reset() {
        width = 1280;
        height = 720;
        dpi = 96.0f;
    }
};

}  // namespace engine
