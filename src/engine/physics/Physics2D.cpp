#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/AabbTree.h"
#include "engine/physics/BoxCollider2D.h"

namespace engine {

namespace {

// Rays longer than this are clipped: the tree needs a finite segment, and no scene is this big.
constexpr float kMaxRayLength = 1e7f;
// Moves longer than this are teleports (a reset, a snap into a hand), not motion worth
// predicting: the tree would fatten the proxy along the jump for nothing.
constexpr float kMaxPredictedMove = 1.0f;

struct Candidate {
    BoxCollider2D* collider;
    float distance;
    float z;
    int id;
    Vector2 normal = {};
};

bool NearerFirst(const Candidate& a, const Candidate& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    if (a.z != b.z) return a.z < b.z;
    return a.id < b.id;
}

// The broadphase and the list of colliders in it. Colliders add themselves on OnEnable and take
// themselves out on OnDisable (and in their destructor), so an engine reset, which disables every
// node it tears down, leaves it empty. It is never freed, so that a collider dying during static
// destruction still finds it.
struct ColliderWorld {
    AabbTree tree;
    // Beside each leaf, by proxy id: the box as of the last sync and what a query sorts by, so a
    // query's exact tests read one array instead of every candidate collider.
    struct Proxy {
        WorldBox2D box;
        BoxCollider2D* collider = nullptr;
        int instanceId = 0;
    };
    std::vector<Proxy> proxies;
    std::vector<BoxCollider2D*> colliders;
    // Colliders whose box, layer or fate may have changed since the last sync.
    std::vector<BoxCollider2D*> stale;
    std::vector<Candidate> scratch;
};

ColliderWorld& World() {
    static ColliderWorld* world = new ColliderWorld();
    return *world;
}

bool Finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

bool SameBox(const WorldBox2D& a, const WorldBox2D& b) {
    return a.center == b.center && a.halfX == b.halfX && a.halfY == b.halfY && a.z == b.z;
}

// A box from a broken transform (NaN, infinity) would corrupt the tree; it becomes an empty box
// that nothing finds.
WorldBox2D SafeBox(const BoxCollider2D& c) {
    WorldBox2D b = c.worldBox();
    if (Finite(b.center) && Finite(b.halfX) && Finite(b.halfY) && std::isfinite(b.z)) return b;
    return WorldBox2D{};
}

Aabb ToAabb(const WorldBox2D& box) {
    const Bounds b = box.bounds();
    return {b.min().x, b.min().y, b.max().x, b.max().y};
}

bool NodeDying(const Node* n) {
    for (; n != nullptr; n = n->parent())
        if (n->IsDestroyPending()) return true;
    return false;
}

// The filter bits kept beside the collider's proxy: its layer, or none once it or a node above it
// is marked for destruction.
uint32_t FilterBits(const BoxCollider2D& c) {
    if (c.IsDestroyPending() || NodeDying(c.node())) return 0;
    return static_cast<uint32_t>(Physics2D::LayerMask(c.node()->layer()));
}

// Whether a collider found in the tree may be reported (the tree's filter already says so; this
// is checked again on the few that pass the exact test).
bool Eligible(const BoxCollider2D* c, int layerMask) {
    const Node* n = c->node();
    return n != nullptr && (layerMask & Physics2D::LayerMask(n->layer())) != 0 &&
           c->isActiveAndEnabled() && !c->IsDestroyPending() && !NodeDying(n);
}

// Visits the proxies whose tree box overlaps `box` and whose layer is in the mask.
template <class Accept>
void QueryTree(const Aabb& box, int layerMask, Accept accept) {
    const ColliderWorld& w = World();
    const ColliderWorld::Proxy* proxies = w.proxies.data();
    w.tree.Query(box, static_cast<uint32_t>(layerMask), [&](int id) {
        accept(proxies[id]);
        return true;
    });
}

template <class Out, class Make>
int WriteSorted(std::vector<Candidate>& found, std::vector<Out>& results, Make make) {
    const size_t n = std::min(found.size(), results.size());
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n), found.end(),
                      NearerFirst);
    for (size_t i = 0; i < n; ++i)
        results[i] = make(found[i]);
    return static_cast<int>(n);
}

void CollectContaining(Vector2 point, int layerMask, std::vector<Candidate>& found) {
    found.clear();
    QueryTree(Aabb{point.x, point.y, point.x, point.y}, layerMask,
              [&](const ColliderWorld::Proxy& p) {
                  if (p.box.Contains(point) && Eligible(p.collider, layerMask))
                      found.push_back({p.collider, 0.0f, p.box.z, p.instanceId});
              });
}

}  // namespace

void Physics2D::Add(BoxCollider2D* c) {
    if (c->proxyId >= 0) return;
    ColliderWorld& w = World();
    const WorldBox2D box = SafeBox(*c);
    c->proxyId = w.tree.CreateProxy(ToAabb(box), c, FilterBits(*c));
    if (w.proxies.size() <= static_cast<size_t>(c->proxyId))
        w.proxies.resize(std::max<size_t>(64, 2 * static_cast<size_t>(c->proxyId) + 2));
    w.proxies[static_cast<size_t>(c->proxyId)] = {box, c, c->GetInstanceID()};
    c->synced_ = box;
    c->worldSlot_ = static_cast<int>(w.colliders.size());
    w.colliders.push_back(c);
    c->WatchNode(true);
}

void Physics2D::Remove(BoxCollider2D* c) {
    if (c->proxyId < 0) return;
    ColliderWorld& w = World();
    c->WatchNode(false);
    if (const auto at = static_cast<size_t>(c->staleSlot_); c->staleSlot_ >= 0) {
        w.stale[at] = w.stale.back();
        w.stale[at]->staleSlot_ = static_cast<int>(at);
        w.stale.pop_back();
        c->staleSlot_ = -1;
    }
    w.tree.DestroyProxy(c->proxyId);
    w.proxies[static_cast<size_t>(c->proxyId)] = {};
    c->proxyId = -1;
    const auto slot = static_cast<size_t>(c->worldSlot_);
    if (slot < w.colliders.size() && w.colliders[slot] == c) {
        w.colliders[slot] = w.colliders.back();
        w.colliders[slot]->worldSlot_ = static_cast<int>(slot);
        w.colliders.pop_back();
    }
    c->worldSlot_ = -1;
}

void Physics2D::MarkDirty(BoxCollider2D* c) {
    if (c->proxyId < 0 || c->staleSlot_ >= 0) return;
    ColliderWorld& w = World();
    c->staleSlot_ = static_cast<int>(w.stale.size());
    w.stale.push_back(c);
}

size_t Physics2D::ColliderCount() {
    return World().colliders.size();
}

void Physics2D::SyncTransforms() {
    ColliderWorld& w = World();
    // Only the colliders that were told of a change (their node or one above it moved, their
    // shape, layer or fate changed); the tree re-inserts only those that left their fat box.
    for (BoxCollider2D* c : w.stale) {
        c->staleSlot_ = -1;
        w.tree.SetMask(c->proxyId, FilterBits(*c));
        const WorldBox2D box = SafeBox(*c);
        WorldBox2D& synced = w.proxies[static_cast<size_t>(c->proxyId)].box;
        if (SameBox(box, synced)) continue;
        Vector2 move = box.center - synced.center;
        if (move.sqrMagnitude() > kMaxPredictedMove * kMaxPredictedMove) move = {};
        w.tree.MoveProxy(c->proxyId, ToAabb(box), move.x, move.y);
        synced = box;
        c->synced_ = box;
    }
    w.stale.clear();
}

int Physics2D::OverlapPoint(Vector2 point, std::vector<BoxCollider2D*>& results, int layerMask) {
    if (results.empty() || !Finite(point)) return 0;
    SyncTransforms();
    std::vector<Candidate>& found = World().scratch;
    CollectContaining(point, layerMask, found);
    return WriteSorted(found, results, [](const Candidate& c) { return c.collider; });
}

BoxCollider2D* Physics2D::OverlapPoint(Vector2 point, int layerMask) {
    if (!Finite(point)) return nullptr;
    SyncTransforms();
    std::vector<Candidate>& found = World().scratch;
    CollectContaining(point, layerMask, found);
    if (found.empty()) return nullptr;
    return std::min_element(found.begin(), found.end(), NearerFirst)->collider;
}

int Physics2D::OverlapCollider(const BoxCollider2D& collider, std::vector<BoxCollider2D*>& results,
                               int layerMask) {
    if (results.empty()) return 0;
    SyncTransforms();
    ColliderWorld& w = World();
    const WorldBox2D box = collider.proxyId >= 0
                               ? w.proxies[static_cast<size_t>(collider.proxyId)].box
                               : SafeBox(collider);
    if (box.IsDegenerate()) return 0;
    std::vector<Candidate>& found = w.scratch;
    found.clear();
    QueryTree(ToAabb(box), layerMask, [&](const ColliderWorld::Proxy& p) {
        if (p.collider != &collider && box.Overlaps(p.box) && Eligible(p.collider, layerMask))
            found.push_back({p.collider, 0.0f, p.box.z, p.instanceId});
    });
    return WriteSorted(found, results, [](const Candidate& c) { return c.collider; });
}

int Physics2D::Raycast(Vector2 origin, Vector2 direction, std::vector<RaycastHit2D>& results,
                       float distance, int layerMask) {
    if (results.empty() || !Finite(origin) || !Finite(direction) || std::isnan(distance) ||
        distance < 0.0f)
        return 0;
    SyncTransforms();
    std::vector<Candidate>& found = World().scratch;
    const float length = direction.magnitude();
    const Vector2 dir = length < Mathf::Epsilon ? Vector2{} : direction / length;
    const float maxDistance = std::min(distance, kMaxRayLength);
    const Vector2 end = origin + dir * maxDistance;
    if (end == origin) {
        // No direction (or no length): the colliders that contain the origin.
        CollectContaining(origin, layerMask, found);
        return WriteSorted(found, results, [&](const Candidate& c) {
            RaycastHit2D h;
            h.collider = c.collider;
            h.point = origin;
            h.normal = -dir;
            return h;
        });
    }
    found.clear();
    const ColliderWorld& w = World();
    w.tree.RayCast(origin.x, origin.y, end.x, end.y, static_cast<uint32_t>(layerMask), [&](int id) {
        const ColliderWorld::Proxy& p = w.proxies[static_cast<size_t>(id)];
        float d = 0.0f;
        Vector2 n;
        if (p.box.Raycast(origin, dir, maxDistance, d, n) && Eligible(p.collider, layerMask))
            found.push_back({p.collider, d, p.box.z, p.instanceId, n});
        return true;  // every hit is wanted, sorted afterwards
    });
    return WriteSorted(found, results, [&](const Candidate& c) {
        RaycastHit2D h;
        h.collider = c.collider;
        h.distance = c.distance;
        h.point = origin + dir * c.distance;
        h.normal = c.normal;
        h.fraction = distance > 0.0f ? c.distance / distance : 0.0f;
        return h;
    });
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int layerMask) {
    std::vector<RaycastHit2D> one(1);
    return Raycast(origin, direction, one, distance, layerMask) > 0 ? one[0] : RaycastHit2D{};
}

int Physics2D::NameToLayer(const std::string& layerName) {
    if (layerName == "Default") return 0;
    static const std::string prefix = "Layer_";
    if (layerName.size() > prefix.size() && layerName.size() <= prefix.size() + 2 &&
        layerName.compare(0, prefix.size(), prefix) == 0) {
        int layer = 0;
        bool digits = true;
        for (size_t i = prefix.size(); i < layerName.size(); ++i) {
            if (layerName[i] < '0' || layerName[i] > '9') digits = false;
            layer = layer * 10 + (layerName[i] - '0');
        }
        if (digits && layer < 32) return layer;
    }
    Log::Error("Physics2D: unknown layer name '" + layerName + "'");
    return -1;
}

int Physics2D::GetMask(const std::string& layerName) {
    return LayerMask(NameToLayer(layerName));
}

}  // namespace engine
