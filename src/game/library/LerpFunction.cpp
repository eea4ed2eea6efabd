/*
 * Factories that fill in move descriptions; nothing is moved here.
 */
#include "game/library/LerpFunction.h"

#include "engine/core/Time.h"

namespace Library {

LerpFunction LerpFunction::GetLerpFunction(EasingFunction::Function function, float step,
                                           std::optional<float> wait) {
    LerpFunction f;
    f.function = function;
    f.step = step;
    f.wait = wait;
    return f;
}

LerpFunction LerpFunction::GetGroundHitFunction() {
    LerpFunction f = GetLerpFunction(EasingFunction::EaseOutBounce, 0.03f);
    f.playGroundHitSound = true;
    return f;
}

// The frame time is read once, here, so the step stays fixed for the whole move: at 60 frames a
// second it is about 0.083, some 12 steps.
LerpFunction LerpFunction::GetPlacementFunction(bool releasedLow) {
    return releasedLow ? GetLerpFunction(EasingFunction::Linear, 5.0f * engine::Time::deltaTime)
                       : GetGroundHitFunction();
}

}  // namespace Library
