/*
 * Rescales a node each frame so that its sprite's world box reaches the edges of the main camera's
 * view on the chosen axes. Each pass works from the current bounds and scale, with the scale first
 * seen as the lower limit.
 */
#include "engine/render/ViewFill.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"

ENGINE_REGISTER_COMPONENT(engine::ViewFill, "ViewFill")

namespace engine {

void ViewFill::Start() {
    Refit();
}

void ViewFill::LateUpdate() {
    Refit();
}

void ViewFill::Refit() {
    // Captured once, before any stretching: reading it again later would make the stretched scale
    // the new minimum.
    if (!placed_) {
        placedScale_ = node()->localScale();
        placed_ = true;
    }
    const SpriteRenderer* sprite = node()->GetComponent<SpriteRenderer>();
    const Camera* camera = Camera::main();
    if (sprite == nullptr || camera == nullptr) return;
    const Rect view = camera->worldRect();
    const Vector3 now = node()->localScale();
    const Bounds b = sprite->bounds();
    // The picture's size at scale 1, and the half-span it needs about its own centre.
    auto needed = [](float size, float scale, float centre, float lo, float hi, float placed) {
        // Nothing can be derived from a zero scale or size; the negated tests also catch NaN.
        if (!(std::fabs(scale) > 1e-6f) || !(size > 1e-6f)) return scale;
        const float unit = size / std::fabs(scale);
        const float half = std::max(std::fabs(lo - centre), std::fabs(hi - centre));
        // Size 10 at scale 2 gives unit 5; centre 1 in a view from -8 to 8 needs half 9, so the
        // scale becomes 18 / 5 = 3.6.
        return std::max(placed, 2.0f * half / unit);
    };
    Vector3 s = now;
    if (fillWidth) s.x = needed(b.size().x, now.x, b.center.x, view.x, view.xMax(), placedScale_.x);
    if (fillHeight)
        s.y = needed(b.size().y, now.y, b.center.y, view.y, view.yMax(), placedScale_.y);
    if (!(s == now)) node()->SetLocalScale(s);
}

void ViewFill::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("fillWidth", fillWidth);
    v.Field("fillHeight", fillHeight);
}

}  // namespace engine
