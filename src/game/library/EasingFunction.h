// The easing curves: Penner's equations in their (start, end, value) form, that is
// start + (end − start) × f(value).
#pragma once

namespace Library {

class EasingFunction {
public:
    /// An easing curve: start at value 0, end at value 1.
    using Function = float (*)(float start, float end, float value);

    /// The only curve that clamps its value to 0…1.
    static float Linear(float start, float end, float value);
    static float EaseOutBounce(float start, float end, float value);
    static float EaseOutCubic(float start, float end, float value);
    static float EaseOutCirc(float start, float end, float value);
    static float EaseInQuad(float start, float end, float value);
    static float EaseOutQuad(float start, float end, float value);
};

}  // namespace Library
