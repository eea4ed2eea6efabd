// Collider queries over a dynamic AABB tree, with exact answers for rotated boxes. Transforms
// are synced before each query; disabled colliders, inactive nodes and colliders whose node is
// being destroyed are never found.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class BoxCollider2D;

struct RaycastHit2D {
    BoxCollider2D* collider = nullptr;
    Vector2 point;
    Vector2 normal;
    float distance = 0.0f;
    float fraction = 0.0f;
    explicit operator bool() const { return collider != nullptr; }
};

class Physics2D {
public:
    static constexpr int AllLayers = ~0;

    /// Colliders under a world point, nearest first (increasing node z, then instance id).
    /// Writes at most `results.size()` (the buffer's size bounds the answer) and returns how
    /// many it wrote.
    static int OverlapPoint(Vector2 point, std::vector<BoxCollider2D*>& results,
                            int layerMask = AllLayers);
    /// First collider under the point in the order above, or null.
    static BoxCollider2D* OverlapPoint(Vector2 point, int layerMask = AllLayers);
    /// Colliders whose box overlaps `collider`'s box (exact, rotated boxes; touching edges do not
    /// count; the collider itself is never reported), nearest first (increasing node z, then
    /// instance id). Bounded by `results.size()`.
    static int OverlapCollider(const BoxCollider2D& collider, std::vector<BoxCollider2D*>& results,
                               int layerMask = AllLayers);
    /// Colliders hit by the ray from `origin` along `direction` within `distance`, nearest first
    /// (then increasing z, then instance id). Bounded by `results.size()`. A ray that starts
    /// inside a box hits it at distance 0 with the normal against the ray. A zero direction
    /// asks which colliders contain `origin` (distance 0, normal zero).
    static int Raycast(Vector2 origin, Vector2 direction, std::vector<RaycastHit2D>& results,
                       float distance = 1e6f, int layerMask = AllLayers);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e6f,
                                int layerMask = AllLayers);

    /// Brings the broadphase up to date with every change since the last sync (colliders whose
    /// node moved, changed layer or is marked for destruction; offset and size changes).
    static void SyncTransforms();
    /// Layer mask helpers: "Layer_8" → 8 (also "Default" → 0); −1 for an unknown name.
    static int NameToLayer(const std::string& layerName);
    static int LayerMask(int layer) { return layer >= 0 && layer < 32 ? 1 << layer : 0; }
    /// Mask of one named layer; 0 for an unknown name.
    static int GetMask(const std::string& layerName);

    /// Colliders currently in the broadphase (enabled, on active nodes).
    static size_t ColliderCount();

private:
    friend class BoxCollider2D;
    static void Add(BoxCollider2D* collider);
    static void Remove(BoxCollider2D* collider);
    /// The collider must be synced again before the next query.
    static void MarkDirty(BoxCollider2D* collider);
};

}  // namespace engine
