// An axis box in the node's transform (so it turns and scales with the node). Queried through
// Physics2D; no bodies are simulated.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A box in world space: its centre and the two half-edge vectors (always perpendicular: under a
/// skewing transform the box stays a rectangle).
struct WorldBox2D {
    Vector2 center;
    Vector2 halfX;
    Vector2 halfY;
    float z = 0.0f;

    /// A box with a zero edge has no area: it contains, overlaps and is hit by nothing.
    bool IsDegenerate() const;
    Bounds bounds() const;
    /// Edges included (with a tolerance of a few float steps at the box's scale).
    bool Contains(Vector2 p) const;
    /// Positive-area overlap only: boxes that merely touch along an edge or corner do not overlap.
    bool Overlaps(const WorldBox2D& other) const;
    /// Distance along the unit direction `dir` at which the ray enters the box (0 when it starts
    /// inside), with the outward normal of the face entered; false when it misses within
    /// `maxDistance`.
    bool Raycast(Vector2 origin, Vector2 dir, float maxDistance, float& distance,
                 Vector2& normal) const;
};

class Physics2D;

class BoxCollider2D : public Component {
public:
    BoxCollider2D();
    ~BoxCollider2D() override;

    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 o);
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);
    /// The box is never smaller than this on either side (in the node's units), about the
    /// same centre, whatever SetSize says: big touch areas for small hands. Zero: no minimum.
    Vector2 minimumSize() const { return minimumSize_; }
    void SetMinimumSize(Vector2 s);
    bool isTrigger = false;

    /// World-space axis-aligned box around the (possibly rotated) collider. z is the node's z.
    Bounds bounds() const;
    /// The four world corners (bl, br, tr, tl) of the collider's box.
    void WorldCorners(Vector2 out[4]) const;
    /// Exact test of a world point against the (possibly rotated) box, edges included.
    bool OverlapPoint(Vector2 worldPoint) const;
    /// The box in world space from the node's current transform.
    WorldBox2D worldBox() const;
    /// The box as the broadphase saw it at its last sync (what queries test against).
    const WorldBox2D& syncedBox() const { return synced_; }

    void VisitFields(FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    void OnEnable() override;
    void OnDisable() override;

    /// Proxy id in the broadphase tree, −1 when not in it.
    int proxyId = -1;

protected:
    void OnNodeChanged() override;

private:
    friend class Physics2D;
    Vector2 offset_;
    Vector2 size_ = {1.0f, 1.0f};
    Vector2 minimumSize_;
    // Written by Physics2D: the box as of the last sync, and the collider's slot in its list.
    WorldBox2D synced_;
    int worldSlot_ = -1;
    int staleSlot_ = -1;  // in the list of colliders to sync, −1 when not in it
};

}  // namespace engine
