// Small value types for 2D play with depth: vectors, colours, rectangles, bounds and the
// angle helpers the rigs need. Rotation is always about the screen axis, in degrees.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// Shared threshold for lengths: normalized() returns the zero vector for a vector no longer than
// this, and Vector3::MoveTowards treats a smaller distance as arrived.
inline constexpr float Epsilon = 1e-6f;

// The lower bound is applied first, so if the bounds are swapped, `hi` wins: Clamp(5, 10, 0) goes
// to 10 and then to 0.
inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
// Because t is clamped, the result does not run past either end: Lerp(10, 20, 1.5) gives 20. Use
// LerpUnclamped where overshoot is wanted.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// The equality test keeps an empty range from dividing by zero. A descending range works too,
// since both differences change sign: InverseLerp(10, 0, 2.5) is -7.5 / -10 = 0.75.
inline float InverseLerp(float a, float b, float v) {
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}
// The remaining distance is tested before stepping, so a positive step cannot overshoot: from 0
// towards 10 by 3 the values are 3, 6, 9 and then exactly 10. A negative maxDelta moves away from
// the target.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}
// Zero counts as positive, so the result can be used as a direction factor without ever cancelling
// a product.
inline float Sign(float v) {
    return v >= 0.0f ? 1.0f : -1.0f;
}
// The tolerance grows with the larger operand but does not fall below 1e-6. Near 1000 it is about
// 0.001, while values close to zero are compared with the fixed floor.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}
/// Wraps an angle into [0, 360).
inline float Repeat360(float degrees) {
    // fmod keeps the sign of its first operand, so -90 stays -90 here and needs the added turn to
    // become 270.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0.0f) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360 in float, which would break the
    // half-open range, so it is folded to 0.
    return r >= 360.0f ? 0.0f : r;
}
/// Shortest signed difference from `current` to `target`, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    // Going from 350 to 10 gives -340, wrapped to 20. Going back gives 340, which the next line
    // turns into -20. Exactly half a turn stays +180.
    float d = Repeat360(target - current);
    return d > 180.0f ? d - 360.0f : d;
}
/// Blends two angles along the shortest arc (what a spherical blend about one axis does).
inline float LerpAngle(float a, float b, float t) {
    // The result is not wrapped: halfway from 350 to 10 is 360, not 0. Pass it through Repeat360
    // where the range matters.
    return a + DeltaAngle(a, b) * Clamp01(t);
}
}  // namespace Mathf

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0.0f, 0.0f}; }
    static constexpr Vector2 one() { return {1.0f, 1.0f}; }

    float magnitude() const { return std::sqrt(x * x + y * y); }
    // Avoids the square root, which is enough for comparing lengths as long as the other side is
    // squared too.
    float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        float m = magnitude();
        // A vector too short to have a reliable direction gives zero instead of a division by
        // nearly nothing, so callers must not assume that the result has length 1.
        return m > Mathf::Epsilon ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 Min(Vector2 a, Vector2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
    static Vector2 Max(Vector2 a, Vector2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector2&) const = default;
};
constexpr Vector2 operator*(float s, Vector2 v) {
    return v * s;
}

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0.0f) : x(x_), y(y_), z(z_) {}
    // 2D and 3D vectors convert both ways, dropping or zeroing z, as game code expects.
    constexpr Vector3(Vector2 v)
        : x(v.x), y(v.y), z(0.0f) {}                       // NOLINT(google-explicit-constructor)
    constexpr operator Vector2() const { return {x, y}; }  // NOLINT(google-explicit-constructor)

    static constexpr Vector3 zero() { return {0.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 one() { return {1.0f, 1.0f, 1.0f}; }

    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        return m > Mathf::Epsilon ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = Mathf::Clamp01(t);
        return LerpUnclamped(a, b, t);
    }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d = target - current;
        float m = d.magnitude();
        // The Epsilon test matters when maxDelta is negative: with current already on the target,
        // the division below would otherwise be by zero.
        if (m <= maxDelta || m < Mathf::Epsilon) return target;
        // Scales the unit direction by the step: from the origin to (3, 4, 0) with a step of 2, m
        // is 5 and the result is (1.2, 1.6, 0).
        return current + d / m * maxDelta;
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Min(Vector3 a, Vector3 b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b) {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    // Exact comparison per component, with no tolerance. The node setters rely on it to recognise
    // a repeated write.
    constexpr bool operator==(const Vector3&) const = default;
};
constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

struct Color {
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // Alpha is blended like the other channels and nothing is premultiplied, so halfway from
    // white() to clear() is (0.5, 0.5, 0.5, 0.5): darker as well as more transparent.
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }
    /// Parses "#RRGGBB" or "#RRGGBBAA"; returns false and leaves `out` alone otherwise.
    static bool FromHex(const std::string& text, Color& out);
    std::string ToHex() const;
    constexpr bool operator==(const Color&) const = default;
};

/// Axis-aligned rectangle: position is the minimum corner.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // The minimum edges belong to the rectangle and the maximum edges do not, so a point on the
    // border between two adjoining rectangles falls in just one of them. A zero or negative size
    // contains nothing.
    bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
    bool Overlaps(const Rect& o) const {
        // Strict comparisons: rectangles that merely share an edge do not overlap. One spanning x
        // 0 to 10 and another starting at x 10 fail on 10 < 10.
        return o.xMax() > x && o.x < xMax() && o.yMax() > y && o.y < yMax();
    }
    constexpr bool operator==(const Rect&) const = default;
};

/// World-space axis-aligned box, as colliders and sprites report it.
struct Bounds {
    Vector3 center;
    // Half the size on each axis, measured from the center.
    Vector3 extents;

    Bounds() = default;
    // Takes the full size, not the extents, and halves it for storage.
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        // Extents come first because the center is derived from them: lo 2 and hi 10 give extents
        // 4 and center 6.
        extents = (hi - lo) * 0.5f;
        center = lo + extents;
    }
    // Grows the box just enough to reach the point. A default box is a single point at the origin,
    // so growing one from there keeps the origin inside; start from the first real point instead.
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        Encapsulate(b.min());
        Encapsulate(b.max());
    }
    /// 2D containment on x and y, edges included.
    bool Contains(Vector2 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y;
    }
    /// 2D intersection on x and y, edges included.
    bool Intersects(const Bounds& o) const {
        Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        // Boxes that only touch do intersect here, unlike in Rect::Overlaps, and depth is ignored.
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y;
    }
    bool operator==(const Bounds&) const = default;
};

/// 2D affine transform (rotation about the screen axis, scale, translation) with a separate
/// depth channel; z never mixes with x and y because all rotation is about the screen axis.
struct Affine2D {
    // A point maps to x' = a*x + c*y + tx and y' = b*x + d*y + ty, so (a, b) is where the x axis
    // lands and (c, d) where the y axis lands.
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f;  // column-major 2x2: [a c; b d]
    float tx = 0.0f, ty = 0.0f;
    float sz = 1.0f, tz = 0.0f;

    // Scales first, then rotates, then translates. With scale (2, 1), 90 degrees and translation
    // (5, 0), the point (1, 0) becomes (2, 0), then (0, 2), then (5, 2).
    static Affine2D TRS(Vector3 t, float degrees, Vector3 s) {
        float cs = 1.0f, sn = 0.0f;  // most nodes are not turned: no trigonometry for them
        if (degrees != 0.0f) {
            const float r = degrees * Mathf::Deg2Rad;
            cs = std::cos(r);
            sn = std::sin(r);
        }
        Affine2D m;
        m.a = cs * s.x;
        m.b = sn * s.x;
        m.c = -sn * s.y;
        m.d = cs * s.y;
        m.tx = t.x;
        m.ty = t.y;
        m.sz = s.z;
        m.tz = t.z;
        return m;
    }
    // The right-hand transform is applied first, so a world matrix is parent * local; swapping the
    // operands gives a different result.
    Affine2D operator*(const Affine2D& o) const {
        Affine2D m;
        m.a = a * o.a + c * o.b;
        m.b = b * o.a + d * o.b;
        m.c = a * o.c + c * o.d;
        m.d = b * o.c + d * o.d;
        // The inner translation is turned and scaled by this transform before this one's own
        // offset is added.
        m.tx = a * o.tx + c * o.ty + tx;
        m.ty = b * o.tx + d * o.ty + ty;
        m.sz = sz * o.sz;
        m.tz = sz * o.tz + tz;
        return m;
    }
    Vector3 MultiplyPoint(Vector3 p) const {
        return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, sz * p.z + tz};
    }
    // Leaves the translation out, for offsets and directions that must not depend on where the
    // origin is.
    Vector3 MultiplyVector(Vector3 v) const {
        return {a * v.x + c * v.y, b * v.x + d * v.y, sz * v.z};
    }
    Affine2D Inverse() const;
};

}  // namespace engine
