// Frame timing, as game code reads it. Written only by the engine's frame loop.
#pragma once

namespace engine {

struct Time {
    static inline float deltaTime = 0.0f;
    static inline float unscaledDeltaTime = 0.0f;
    static inline double time = 0.0;
    static inline double fixedTime = 0.0;
    static inline long frameCount = 0;
    static inline float fixedDeltaTime = 0.02f;
    static inline int targetFrameRate = 60;
    /// Largest frame time the loop accepts, so a stall does not run hundreds of fixed steps.
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    /// True while fixed steps run, so deltaTime reads fixedDeltaTime there.
    static inline bool inFixedStep = false;

    static void Reset() {
        deltaTime = unscaledDeltaTime = 0.0f;
        time = fixedTime = 0.0;
        frameCount = 0;
        fixedDeltaTime = 0.02f;
        targetFrameRate = 60;
        maximumDeltaTime = 1.0f / 3.0f;
        inFixedStep = false;
    }
};

}  // namespace engine
