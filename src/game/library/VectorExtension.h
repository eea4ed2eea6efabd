// Small vector utilities; each returns a new vector and leaves its input unchanged.
#pragma once

#include "engine/core/Math.h"
#include "game/library/EasingFunction.h"

namespace Library::Extensions {

class Vector2Extension {
public:
    static engine::Vector2 SetX(engine::Vector2 v, float newX);
    static engine::Vector2 SetY(engine::Vector2 v, float newY);
    /// A vector of the new components; `v` is ignored.
    static engine::Vector2 SetXY(engine::Vector2 v, float newX, float newY);
    /// `alpha` clamped to 0…1; each component eased, x first, then y.
    static engine::Vector2 Lerp(engine::Vector2 start, engine::Vector2 end, float alpha,
                                EasingFunction::Function easingFunc);
};

class Vector3Extension {
public:
    static engine::Vector3 SetX(engine::Vector3 v, float newX);
    static engine::Vector3 SetY(engine::Vector3 v, float newY);
    static engine::Vector3 SetZ(engine::Vector3 v, float newZ);
    /// A vector of the new components; `v` is ignored.
    static engine::Vector3 SetXYZ(engine::Vector3 v, float newX, float newY, float newZ);
    static engine::Vector3 Clone(engine::Vector3 v);
    /// `alpha` clamped to 0…1; each component eased, x first, then y, then z.
    static engine::Vector3 Lerp(engine::Vector3 start, engine::Vector3 end, float alpha,
                                EasingFunction::Function easingFunc);
};

}  // namespace Library::Extensions
