/*
 * Keeps a live, left-to-right copy of one nearby monster inside the glass. Start builds a fixed
 * pool of picture nodes under a "Reflection" node. Each LateUpdate then asks Nearest for the
 * monster, walks its node tree with Copy and lets HideFrom switch off the pool entries this frame
 * did not use. The counter shown_ ties these together: it is reset before the walk, is the next
 * free pool index during it, and afterwards marks where hiding begins.
 */
#include "game/world/MirrorImage.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Sprite.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"

ENGINE_REGISTER_COMPONENT(Core::MirrorImage, "MirrorImage")

namespace Core {

using engine::Node;
using engine::SpriteRenderer;
using engine::Vector3;

namespace {
/// Depth steps inside the glass: between two drawing orders, and per unit of the monster's own
/// depth, both small enough that the whole reflection stays within 0.02 of the glass.
constexpr float ORDER_STEP = 0.0002f;
constexpr float DEPTH_STEP = 0.001f;
constexpr float GLASS_Z = -0.01f;
}  // namespace

// The glass node sits at the middle of the glass's bottom edge, so inside it y runs from 0 to
// glassSize.y and x from minus to plus half the width. Copy and Nearest both rely on that origin.
void MirrorImage::Start() {
    room_ = node()->GetComponentInParent<Systems::InteractiveSystem>();
    if (auto* own = node()->GetComponent<SpriteRenderer>()) sortingOrder_ = own->sortingOrder;
    Node* glass = Node::Create("Reflection", node());
    glass->SetLocalPosition(Vector3(glassCentre.x, glassCentre.y - glassSize.y / 2.0f, GLASS_Z));
    glass_ = glass;
    for (int i = 0; i < POOL; ++i) {
        Node* part = Node::Create("Part " + std::to_string(i), glass);
        auto* r = part->AddComponent<SpriteRenderer>();
        r->sortingOrder = sortingOrder_;
        r->SetEnabled(false);
        parts_[i] = r;
    }
}

// The limit is half the glass plus the reach, 0.6 + 1.5 = 2.1 with the defaults, measured along x
// only. The comparison is strict, so a monster at exactly the limit is not shown, and of two
// equally near the first one met wins.
Enitites::IObject* MirrorImage::Nearest() const {
    if (!room_ || !glass_) return nullptr;
    const float glassX = glass_->position().x;
    const float glassTop = glass_->position().y + glassSize.y;
    const float most = glassSize.x / 2.0f + reach;
    Enitites::IObject* best = nullptr;
    float bestDistance = most;
    for (const auto& [key, o] : room_->iObjects) {
        if (!o || o->id != ID::CHARACTER || !o->node()->activeInHierarchy()) continue;
        // Standing in front of the glass, not high above it (carried across the room).
        if (o->node()->position().y > glassTop) continue;
        const float d = std::fabs(o->node()->position().x - glassX);
        if (d < bestDistance) {
            bestDistance = d;
            best = o.get();
        }
    }
    return best;
}

void MirrorImage::LateUpdate() {
    Enitites::IObject* who = Nearest();
    reflected_ = who;
    shown_ = 0;
    if (who != nullptr) {
        const float s = reflectionScale;
        const float dx = who->node()->position().x - glass_->position().x;
        // The reflection follows the monster a little, but always stays inside the glass.
        const float room = std::max(0.0f, glassSize.x / 2.0f - s);
        // A glass 2 wide at scale 0.6 leaves a margin of 0.4: a monster 0.5 to the right is
        // anchored at 0.3, one 1 to the right is held at 0.4. The margin is never negative,
        // because clamp needs its lower bound not above its upper.
        const float anchor = std::clamp(dx * s, -room, room);
        Copy(*who->node(), *who->node(), anchor);
    }
    HideFrom(shown_);
}

// An inactive node ends its whole branch, while a node without a visible sprite is only passed
// over and its children are still visited. Once the pool is full, further pictures are left out.
void MirrorImage::Copy(const Node& n, const Node& body, float anchor) {
    if (!n.activeInHierarchy()) return;
    const auto* r = n.GetComponent<SpriteRenderer>();
    if (r != nullptr && r->isActiveAndEnabled() && r->sprite && shown_ < POOL) {
        const Vector3 bodyScale = body.lossyScale();
        // Undoes the monster's own size, so a scaled monster gets the same size of reflection. The
        // absolute value keeps a negative, flipped scale from turning the offsets round; a scale
        // near zero falls back to 1 instead of dividing by it.
        const float unit = std::fabs(bodyScale.x) > 1e-6f ? 1.0f / std::fabs(bodyScale.x) : 1.0f;
        const Vector3 rel = (n.position() - body.position()) * unit;
        const float s = reflectionScale;
        const float x = anchor - rel.x * s;
        const float y = rel.y * s;
        // Only what falls on the glass: a good held high or far out is not drawn on the frame.
        if (std::fabs(x) <= glassSize.x / 2.0f && y >= 0.0f && y <= glassSize.y) {
            // All parts share one sorting order, so the monster's drawing order has to be turned
            // into depth: an order of 10 moves a part by -0.002.
            const int key = SpriteRenderer::SortingGroupOrderOf(&n) + r->sortingOrder;
            SpriteRenderer* part = parts_[shown_].get();
            Node* pn = part->node();
            pn->SetLocalPosition(Vector3(x, y,
                                         -ORDER_STEP * static_cast<float>(key) +
                                             DEPTH_STEP * std::clamp(rel.z, -1.0f, 1.0f)));
            // Mirroring reverses the direction of a turn, hence the minus sign.
            pn->SetLocalRotation(-(n.rotation() - body.rotation()));
            const Vector3 ls = n.lossyScale() * (unit * s);
            pn->SetLocalScale(Vector3(ls.x, ls.y, 1.0f));
            part->sprite = r->sprite;
            part->flipX = !r->flipX;
            part->flipY = r->flipY;
            part->color = engine::Color(r->color.r * tint.r, r->color.g * tint.g,
                                        r->color.b * tint.b, r->color.a * tint.a);
            if (!part->enabled()) part->SetEnabled(true);
            ++shown_;
        }
    }
    for (size_t i = 0; i < n.childCount(); ++i)
        Copy(*n.GetChild(i), body, anchor);
}

// If the last frame used 12 parts and this one 9, the parts from index 9 on go dark here.
void MirrorImage::HideFrom(int first) {
    for (int i = std::max(0, first); i < POOL; ++i)
        if (parts_[i] && parts_[i]->enabled()) parts_[i]->SetEnabled(false);
}

void MirrorImage::OnDisable() {
    shown_ = 0;
    reflected_.reset();
    HideFrom(0);
}

void MirrorImage::VisitFields(engine::FieldVisitor& v) {
    v.Field("glassCentre", glassCentre);
    v.Field("glassSize", glassSize);
    v.Field("reflectionScale", reflectionScale);
    v.Field("reach", reach);
    v.Field("tint", tint);
}

void MirrorImage::DumpState(nlohmann::json& out) const {
    out["reflected"] = reflected_ ? reflected_->node()->name : std::string();
    out["shownParts"] = shown_;
}

}  // namespace Core
