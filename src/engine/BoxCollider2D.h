// An axis box in the node's transform (so it turns and scales with the node). Queried through
// Physics2D; no bodies are simulated.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class BoxCollider2D : public Component {
public:
    BoxCollider2D();
    ~BoxCollider2D() override;

    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 o);
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    bool isTrigger = false;

    /// World-space axis-aligned box around the (possibly rotated) collider. z is the node's z.
    Bounds bounds() const;
    /// The four world corners (bl, br, tr, tl) of the collider's box.
    void WorldCorners(Vector2 out[4]) const;
    /// Exact test of a world point against the (possibly rotated) box, edges included.
    bool OverlapPoint(Vector2 worldPoint) const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    /// Proxy id in the broadphase tree, −1 when not in it.
    int proxyId = -1;

private:
    Vector2 offset_;
    Vector2 size_ = {1.0f, 1.0f};
};

}  // namespace engine
