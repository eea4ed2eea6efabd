#include <nlohmann/json.hpp>

#include "engine/physics/BoxCollider2D.h"

#include <cmath>
#include <limits>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/physics/Physics2D.h"

ENGINE_REGISTER_COMPONENT(engine::BoxCollider2D, "BoxCollider2D")

namespace engine {

namespace {
// Float error grows with the magnitude of the coordinates; edge tests allow a few steps of it so
// that a point computed on a rotated edge counts as on it, and boxes built to touch do not
// overlap by rounding.
constexpr float kRelativeTolerance = 4e-6f;

float Scale(const WorldBox2D& b) {
    return std::max({1.0f, std::fabs(b.center.x), std::fabs(b.center.y), b.halfX.magnitude(),
                     b.halfY.magnitude()});
}
}  // namespace

bool WorldBox2D::IsDegenerate() const {
    return halfX.sqrMagnitude() <= 1e-12f || halfY.sqrMagnitude() <= 1e-12f;
}

Bounds WorldBox2D::bounds() const {
    Bounds b;
    b.center = {center.x, center.y, z};
    b.extents = {std::fabs(halfX.x) + std::fabs(halfY.x), std::fabs(halfX.y) + std::fabs(halfY.y),
                 0.0f};
    return b;
}

bool WorldBox2D::Contains(Vector2 p) const {
    if (IsDegenerate()) return false;
    const float tol = kRelativeTolerance * Scale(*this);
    const Vector2 d = p - center;
    const float ex = halfX.magnitude(), ey = halfY.magnitude();
    // Project onto the box's own (unit) axes.
    return std::fabs(Vector2::Dot(d, halfX)) / ex <= ex + tol &&
           std::fabs(Vector2::Dot(d, halfY)) / ey <= ey + tol;
}

bool WorldBox2D::Overlaps(const WorldBox2D& o) const {
    if (IsDegenerate() || o.IsDegenerate()) return false;
    const float tol = kRelativeTolerance * std::max(Scale(*this), Scale(o));
    const Vector2 d = o.center - center;
    // Separating axis test: the only candidate axes of two rectangles are their edge directions.
    const Vector2 axes[4] = {halfX.normalized(), halfY.normalized(), o.halfX.normalized(),
                             o.halfY.normalized()};
    for (const Vector2& n : axes) {
        const float ra = std::fabs(Vector2::Dot(halfX, n)) + std::fabs(Vector2::Dot(halfY, n));
        const float rb = std::fabs(Vector2::Dot(o.halfX, n)) + std::fabs(Vector2::Dot(o.halfY, n));
        if (std::fabs(Vector2::Dot(d, n)) >= ra + rb - tol) return false;  // apart or touching
    }
    return true;
}

bool WorldBox2D::Raycast(Vector2 origin, Vector2 dir, float maxDistance, float& distance,
                         Vector2& normal) const {
    if (IsDegenerate()) return false;
    const float tol = kRelativeTolerance * Scale(*this);
    const Vector2 axis[2] = {halfX.normalized(), halfY.normalized()};
    const float extent[2] = {halfX.magnitude(), halfY.magnitude()};
    const Vector2 rel = origin - center;
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    Vector2 enterNormal;
    // Slab test in the box's frame.
    for (int i = 0; i < 2; ++i) {
        const float o = Vector2::Dot(rel, axis[i]);
        const float dd = Vector2::Dot(dir, axis[i]);
        const float e = extent[i];
        if (std::fabs(dd) < 1e-12f) {
            if (std::fabs(o) > e + tol) return false;  // parallel to this slab and outside it
            continue;
        }
        float t1 = (-e - o) / dd, t2 = (e - o) / dd;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > tEnter) {
            tEnter = t1;
            enterNormal = dd > 0.0f ? -axis[i] : axis[i];
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    if (tExit < 0.0f) return false;
    if (tEnter <= 0.0f) {  // starts inside
        distance = 0.0f;
        normal = -dir;
        return true;
    }
    if (tEnter > maxDistance) return false;
    distance = tEnter;
    normal = enterNormal;
    return true;
}

BoxCollider2D::BoxCollider2D() = default;

BoxCollider2D::~BoxCollider2D() {
    // Normally OnDisable has taken the proxy out already; this covers any other way of dying.
    if (proxyId >= 0) Physics2D::Remove(this);
}

void BoxCollider2D::SetOffset(Vector2 o) {
    offset_ = o;
    Physics2D::MarkDirty(this);
}

void BoxCollider2D::SetSize(Vector2 s) {
    size_ = s;
    Physics2D::MarkDirty(this);
}

void BoxCollider2D::SetMinimumSize(Vector2 s) {
    minimumSize_ = s;
    Physics2D::MarkDirty(this);
}

WorldBox2D BoxCollider2D::worldBox() const {
    WorldBox2D b;
    const Vector2 half =
        Vector2(std::max(size_.x, minimumSize_.x), std::max(size_.y, minimumSize_.y)) * 0.5f;
    const Node* n = node();
    if (n == nullptr) {
        b.center = offset_;
        b.halfX = {half.x, 0.0f};
        b.halfY = {0.0f, half.y};
        return b;
    }
    const Affine2D& m = n->localToWorldMatrix();
    const Vector3 c = m.MultiplyPoint(Vector3(offset_));
    b.center = {c.x, c.y};
    b.z = c.z;
    const Vector2 colX{m.a, m.b}, colY{m.c, m.d};
    // |colX · colY| ≤ 1e-5 |colX| |colY|, squared to spare two square roots per box.
    // In double, so that huge scales cannot overflow the products.
    const double dot = Vector2::Dot(colX, colY);
    if (dot * dot <= 1e-10 * static_cast<double>(colX.sqrMagnitude()) *
                         static_cast<double>(colY.sqrMagnitude())) {
        // The usual case: the matrix only turns and scales, so its columns are the box's edges.
        b.halfX = colX * half.x;
        b.halfY = colY * half.y;
        return b;
    }
    // A rotated child of a non-uniformly scaled parent is skewed; the box stays a rectangle,
    // turned by the world rotation and stretched by the lossy scale.
    const Vector3 s = n->lossyScale();
    const float r = n->rotation() * Mathf::Deg2Rad;
    const float cs = std::cos(r), sn = std::sin(r);
    const float hx = half.x * s.x, hy = half.y * s.y;
    b.halfX = {cs * hx, sn * hx};
    b.halfY = {-sn * hy, cs * hy};
    return b;
}

Bounds BoxCollider2D::bounds() const {
    return worldBox().bounds();
}

void BoxCollider2D::WorldCorners(Vector2 out[4]) const {
    const WorldBox2D b = worldBox();
    out[0] = b.center - b.halfX - b.halfY;
    out[1] = b.center + b.halfX - b.halfY;
    out[2] = b.center + b.halfX + b.halfY;
    out[3] = b.center - b.halfX + b.halfY;
}

bool BoxCollider2D::OverlapPoint(Vector2 worldPoint) const {
    return worldBox().Contains(worldPoint);
}

void BoxCollider2D::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("offset", offset_);
    v.Field("size", size_);
    v.Field("isTrigger", isTrigger);
    Physics2D::MarkDirty(this);
}

void BoxCollider2D::OnEnable() {
    Physics2D::Add(this);
}

void BoxCollider2D::OnDisable() {
    Physics2D::Remove(this);
}

void BoxCollider2D::OnNodeChanged() {
    Physics2D::MarkDirty(this);
}

void BoxCollider2D::DumpState(nlohmann::json& out) const {
    const Bounds b = bounds();
    const Vector3 lo = b.min(), hi = b.max();
    out["bounds"] = {{"min", {lo.x, lo.y, lo.z}}, {"max", {hi.x, hi.y, hi.z}}};
    out["enabled"] = isActiveAndEnabled();
}

}  // namespace engine
