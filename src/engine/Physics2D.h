// Collider queries over a dynamic AABB tree, with exact answers for rotated boxes. Transforms
// are synced before each query; disabled colliders and inactive nodes are never found.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/Math.h"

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

    /// Colliders under a world point, in no particular order. Writes at most `results.size()`
    /// (the buffer's size bounds the answer) and returns how many it wrote.
    static int OverlapPoint(Vector2 point, std::vector<BoxCollider2D*>& results,
                            int layerMask = AllLayers);
    /// First collider under the point (lowest instance id among hits), or null.
    static BoxCollider2D* OverlapPoint(Vector2 point, int layerMask = AllLayers);
    /// Colliders whose box overlaps `collider`'s box (exact, rotated boxes; touching edges do not
    /// count; the collider itself is never reported). Bounded by `results.size()`.
    static int OverlapCollider(const BoxCollider2D& collider, std::vector<BoxCollider2D*>& results,
                               int layerMask = AllLayers);
    /// Colliders hit by the ray from `origin` along `direction` within `distance`, nearest first.
    /// Bounded by `results.size()`.
    static int Raycast(Vector2 origin, Vector2 direction, std::vector<RaycastHit2D>& results,
                       float distance = 1e6f, int layerMask = AllLayers);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = 1e6f,
                                int layerMask = AllLayers);

    /// Brings the broadphase up to date with every transform change since the last sync.
    static void SyncTransforms();
    /// Layer mask helpers: "Layer_8" → bit 8.
    static int NameToLayer(const std::string& layerName);
    static int LayerMask(int layer) { return 1 << layer; }
    static int GetMask(const std::string& layerName);
};

}  // namespace engine
