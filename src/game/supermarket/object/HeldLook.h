// How a good looks while a finger holds it: it grows a little (eased in over a tenth of a
// second) and casts a soft shadow, a blurred dark ellipse drawn just behind it under its bottom
// edge, as if lifted off what it stood on; let go, it shrinks back and the shadow fades. The
// shadow is a child of the good, so it moves with it in the same frame, and it has no collider,
// so nothing can touch it. The growth is for the eye only: while held, the body is shrunk by as
// much as the node grows, so what it hovers over and where it lands are what they always were;
// the true scale and body are back before the good is released, so receivers see and set the
// real ones.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"

namespace SuperMarket::Object {

class HeldLook {
public:
    /// How much bigger a held good is (8 %), and the seconds of growing or shrinking back.
    static constexpr float GROWTH = 0.08f;
    static constexpr float SECONDS = 0.1f;
    static constexpr const char* SHADOW_NAME = "Held Shadow";
    static constexpr const char* SHADOW_SPRITE = "Art/Goods/held_shadow";
    /// The shadow picture's own size in units (its scale stretches it to the good).
    static constexpr float SHADOW_WIDTH = 1.0f;
    static constexpr float SHADOW_HEIGHT = 0.4f;

    /// The good was picked up: its scale now is its rest scale; the shadow is fitted to `body`.
    void Begin(engine::Node& good, engine::BoxCollider2D* body,
               const engine::SpriteRenderer* picture);
    /// Before the release: the true scale back, so receivers place the good as it is.
    void Land(engine::Node& good);
    /// After the release: shrinks back from where the lift is, on the scale the receiver left.
    void Resume(engine::Node& good);
    /// Each frame: towards grown while `held`, else towards rest.
    void Step(engine::Node& good, bool held, float dt, const engine::SpriteRenderer* picture);
    /// At rest at once (the good left its room or was hidden).
    void Snap(engine::Node& good);

    /// 0 at rest, 1 fully grown.
    float Progress() const { return progress_; }
    bool AtRest() const { return progress_ == 0.0f; }
    engine::SpriteRenderer* Shadow() const { return shadow_.get(); }

private:
    void Apply(engine::Node& good, const engine::SpriteRenderer* picture, bool held);
    /// The body back to its true shape, unless something else has reshaped it meanwhile.
    void RestoreBody();

    float progress_ = 0.0f;
    engine::Vector3 rest_ = engine::Vector3::one();
    /// The scale last written, to notice when something else sets the scale.
    engine::Vector3 applied_ = engine::Vector3::one();
    engine::Ref<engine::SpriteRenderer> shadow_;
    /// The body while held: its true shape, and the shape last written.
    engine::Ref<engine::BoxCollider2D> body_;
    engine::Vector2 bodySize_;
    engine::Vector2 bodyOffset_;
    engine::Vector2 bodyApplied_;
    bool bodyShrunk_ = false;
};

}  // namespace SuperMarket::Object
