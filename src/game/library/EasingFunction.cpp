/*
 * Stateless easing curves, each scaling a progress shape by end − start and adding start. They
 * share one signature, so a LerpFunction can store them and the vector Lerp helpers can call them.
 */
#include "game/library/EasingFunction.h"

#include <algorithm>
#include <cmath>

namespace Library {

float EasingFunction::Linear(float start, float end, float value) {
    value = std::clamp(value, 0.0f, 1.0f);
    return start + (end - start) * value;
}

// Four parabolas that meet at the end value; the later three dip to 0.75, 0.9375 and 0.984375 of
// the way. From 0 to 10 at value 0.5, the second gives 7.65625.
float EasingFunction::EaseOutBounce(float start, float end, float value) {
    const float d = end - start;
    if (value < 1.0f / 2.75f) return d * (7.5625f * value * value) + start;
    if (value < 2.0f / 2.75f) {
        value -= 1.5f / 2.75f;
        return d * (7.5625f * value * value + 0.75f) + start;
    }
    if (value < 2.5f / 2.75f) {
        value -= 2.25f / 2.75f;
        return d * (7.5625f * value * value + 0.9375f) + start;
    }
    value -= 2.625f / 2.75f;
    return d * (7.5625f * value * value + 0.984375f) + start;
}

float EasingFunction::EaseOutCubic(float start, float end, float value) {
    const float v = value - 1.0f;
    return start + (end - start) * (v * v * v + 1.0f);
}

float EasingFunction::EaseOutCirc(float start, float end, float value) {
    const float v = value - 1.0f;
    // Keeps the root real when value lies outside 0…2.
    return start + (end - start) * std::sqrt(std::max(0.0f, 1.0f - v * v));
}

float EasingFunction::EaseInQuad(float start, float end, float value) {
    return start + (end - start) * value * value;
}

// Peaks at value 1 and falls back beyond it: 0.5 and 1.5 both give 0.75 of the way.
float EasingFunction::EaseOutQuad(float start, float end, float value) {
    return start + (end - start) * value * (2.0f - value);
}

}  // namespace Library
