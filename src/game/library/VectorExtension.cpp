/*
 * Builds changed copies of vectors, and interpolates between two vectors with a chosen easing
 * curve.
 */
#include "game/library/VectorExtension.h"

#include <algorithm>

namespace Library::Extensions {

using engine::Vector2;
using engine::Vector3;

Vector2 Vector2Extension::SetX(Vector2 v, float newX) {
    return {newX, v.y};
}
Vector2 Vector2Extension::SetY(Vector2 v, float newY) {
    return {v.x, newY};
}
Vector2 Vector2Extension::SetXY(Vector2, float newX, float newY) {
    return {newX, newY};
}
// The clamp is needed because curves other than Linear accept values beyond 0…1. All components
// share one alpha: (0, 10) to (10, 30) with EaseInQuad at 0.5 gives (2.5, 15). The curve must not
// be null, as it is called unchecked.
Vector2 Vector2Extension::Lerp(Vector2 start, Vector2 end, float alpha,
                               EasingFunction::Function easingFunc) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const float x = easingFunc(start.x, end.x, alpha);
    const float y = easingFunc(start.y, end.y, alpha);
    return {x, y};
}

Vector3 Vector3Extension::SetX(Vector3 v, float newX) {
    return {newX, v.y, v.z};
}
Vector3 Vector3Extension::SetY(Vector3 v, float newY) {
    return {v.x, newY, v.z};
}
Vector3 Vector3Extension::SetZ(Vector3 v, float newZ) {
    return {v.x, v.y, newZ};
}
Vector3 Vector3Extension::SetXYZ(Vector3, float newX, float newY, float newZ) {
    return {newX, newY, newZ};
}
// The by-value parameter is already the copy.
Vector3 Vector3Extension::Clone(Vector3 v) {
    return v;
}
// Same scheme as the two-component version, with z eased last.
Vector3 Vector3Extension::Lerp(Vector3 start, Vector3 end, float alpha,
                               EasingFunction::Function easingFunc) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    const float x = easingFunc(start.x, end.x, alpha);
    const float y = easingFunc(start.y, end.y, alpha);
    const float z = easingFunc(start.z, end.z, alpha);
    return {x, y, z};
}

}  // namespace Library::Extensions
