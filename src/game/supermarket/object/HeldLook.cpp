#include "game/supermarket/object/HeldLook.h"

#include <algorithm>

namespace SuperMarket::Object {

using engine::Vector3;

namespace {
// Eased at both ends, so the growth neither starts nor stops with a jolt.
float Smooth(float p) {
    return p * p * (3.0f - 2.0f * p);
}
// Where the shadow falls: a little right of and below the good's bottom, as if the light came
// from the upper left; never thinner than this.
constexpr float SHADOW_DX = 0.06f;
constexpr float SHADOW_DROP = 0.14f;
constexpr float SHADOW_MIN_HEIGHT = 0.24f;
constexpr float SHADOW_MAX_HEIGHT = 0.45f;
// A little wider than the good: a shadow as narrow as the thing looks cut off.
constexpr float SHADOW_SPREAD = 1.1f;
constexpr float SHADOW_Z = 0.01f;  // just behind the good
}  // namespace

void HeldLook::Begin(engine::Node& good, engine::BoxCollider2D* body,
                     const engine::SpriteRenderer* picture) {
    RestoreBody();
    rest_ = applied_ = good.localScale();
    body_ = body;
    if (body != nullptr) {
        bodySize_ = bodyApplied_ = body->size();
        bodyOffset_ = body->offset();
    }
    if (!shadow_) {
        // A copy of a good that was once held (a template copied in play) has one already.
        for (size_t i = 0; i < good.childCount() && !shadow_; ++i)
            if (good.GetChild(i)->name == SHADOW_NAME)
                shadow_ = good.GetChild(i)->GetComponent<engine::SpriteRenderer>();
    }
    if (!shadow_) {
        engine::Node* n = engine::Node::Create(SHADOW_NAME, &good);
        n->SetLayer(good.layer());
        shadow_ = n->AddComponent<engine::SpriteRenderer>();
        shadow_->sprite = engine::Sprite::Load(SHADOW_SPRITE);
        n->SetActive(false);
    }
    // Fitted to the body in the good's own units: as wide, under its bottom edge.
    engine::Vector2 size(0.8f, 0.8f);
    engine::Vector2 offset;
    if (body != nullptr) {
        size = body->size();
        offset = body->offset();
    }
    const float width = size.x * SHADOW_SPREAD;
    const float height = std::clamp(width * 0.35f, SHADOW_MIN_HEIGHT, SHADOW_MAX_HEIGHT);
    engine::Node* n = shadow_->node();
    n->SetLocalPosition(
        Vector3(offset.x + SHADOW_DX, offset.y - size.y / 2.0f - SHADOW_DROP, SHADOW_Z));
    n->SetLocalScale(Vector3(width / SHADOW_WIDTH, height / SHADOW_HEIGHT, 1.0f));
    Apply(good, picture, true);
}

void HeldLook::RestoreBody() {
    if (!bodyShrunk_) return;
    bodyShrunk_ = false;
    if (!body_ || !(body_->size() == bodyApplied_)) return;
    body_->SetSize(bodySize_);
    body_->SetOffset(bodyOffset_);
}

void HeldLook::Land(engine::Node& good) {
    RestoreBody();
    if (progress_ == 0.0f) return;
    if (good.localScale() == applied_) good.SetLocalScale(rest_);
    applied_ = good.localScale();
}

void HeldLook::Resume(engine::Node& good) {
    if (progress_ == 0.0f) return;
    if (!good.activeInHierarchy()) {
        Snap(good);
        return;
    }
    rest_ = applied_ = good.localScale();
    Apply(good, nullptr, false);
}

void HeldLook::Step(engine::Node& good, bool held, float dt,
                    const engine::SpriteRenderer* picture) {
    const float target = held ? 1.0f : 0.0f;
    if (progress_ == target) return;
    if (!(good.localScale() == applied_)) {
        // Someone else set the scale (a stand, the keeper): theirs is the scale at rest.
        rest_ = applied_ = good.localScale();
        if (!held) {
            Snap(good);
            return;
        }
    }
    const float step = dt / SECONDS;
    progress_ = held ? std::min(progress_ + step, 1.0f) : std::max(progress_ - step, 0.0f);
    Apply(good, picture, held);
}

void HeldLook::Snap(engine::Node& good) {
    RestoreBody();
    if (progress_ == 0.0f) return;
    progress_ = 0.0f;
    if (good.localScale() == applied_) good.SetLocalScale(rest_);
    applied_ = good.localScale();
    if (shadow_) shadow_->node()->SetActive(false);
}

void HeldLook::Apply(engine::Node& good, const engine::SpriteRenderer* picture, bool held) {
    const float s = Smooth(progress_);
    const float grow = 1.0f + GROWTH * s;
    applied_ = Vector3(rest_.x * grow, rest_.y * grow, rest_.z);
    good.SetLocalScale(applied_);
    if (held && body_) {
        // Still the same body in the room, whatever the eye sees.
        if (bodyShrunk_ && !(body_->size() == bodyApplied_)) {
            bodySize_ = body_->size();  // reshaped meanwhile (a pose): that is the true shape
            bodyOffset_ = body_->offset();
        }
        bodyApplied_ = bodySize_ / grow;
        body_->SetSize(bodyApplied_);
        body_->SetOffset(bodyOffset_ / grow);
        bodyShrunk_ = true;
    }
    if (!shadow_) return;
    engine::Node* n = shadow_->node();
    const bool show = progress_ > 0.0f;
    if (n->activeSelf() != show) n->SetActive(show);
    shadow_->color.a = s;
    // Drawn with the good, just behind it, whatever drawing order a holder gives the good.
    if (picture != nullptr) shadow_->sortingOrder = picture->sortingOrder;
}

}  // namespace SuperMarket::Object
