// The engine's broadphase tree beside Box2D's b2DynamicTree, doing the same work on the same
// boxes: one insert and removal, one move, one box query, one ray cast, at 100, 1 000 and 10 000
// proxies. And the engine's collider queries (with their exact tests, filtering and depth sort)
// beside a bare tree query plus the same sort, in the same world.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <box2d/b2_dynamic_tree.h>

#include "BenchRandom.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/physics/AabbTree.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"

using namespace engine;

namespace {

using bench::Lcg;

// N boxes of 0.5–1.5 units at constant density (as in the game's rooms: a few overlap).
struct Boxes {
    std::vector<Aabb> boxes;
    float side = 0.0f;
    explicit Boxes(int n) : side(2.0f * std::sqrt(static_cast<float>(n))) {
        Lcg rng;
        for (int i = 0; i < n; ++i) {
            const float x = rng.Next() * side, y = rng.Next() * side;
            boxes.push_back({x, y, x + 0.5f + rng.Next(), y + 0.5f + rng.Next()});
        }
    }
};

b2AABB ToB2(const Aabb& b) {
    b2AABB a;
    a.lowerBound.Set(b.minX, b.minY);
    a.upperBound.Set(b.maxX, b.maxY);
    return a;
}

// The same calls on either tree.
struct Ours {
    AabbTree tree;
    int Create(const Aabb& b) { return tree.CreateProxy(b, nullptr); }
    void Destroy(int id) { tree.DestroyProxy(id); }
    void Move(int id, const Aabb& b, float dx, float dy) { tree.MoveProxy(id, b, dx, dy); }
    int Query(const Aabb& b) {
        int hits = 0;
        tree.Query(b, ~0u, [&](int) { return ++hits, true; });
        return hits;
    }
    int Ray(float x1, float y1, float x2, float y2) {
        int hits = 0;
        tree.RayCast(x1, y1, x2, y2, ~0u, [&](int) { return ++hits, true; });
        return hits;
    }
};

struct Theirs {
    b2DynamicTree tree;
    int hits = 0;
    bool QueryCallback(int32) { return ++hits, true; }
    float RayCastCallback(const b2RayCastInput& input, int32) { return ++hits, input.maxFraction; }
    int Create(const Aabb& b) { return tree.CreateProxy(ToB2(b), nullptr); }
    void Destroy(int id) { tree.DestroyProxy(id); }
    void Move(int id, const Aabb& b, float dx, float dy) {
        tree.MoveProxy(id, ToB2(b), b2Vec2(dx, dy));
    }
    int Query(const Aabb& b) {
        hits = 0;
        tree.Query(this, ToB2(b));
        return hits;
    }
    int Ray(float x1, float y1, float x2, float y2) {
        hits = 0;
        b2RayCastInput in;
        in.p1.Set(x1, y1);
        in.p2.Set(x2, y2);
        in.maxFraction = 1.0f;
        tree.RayCast(this, in);
        return hits;
    }
};

template <class Tree>
struct Filled {
    Boxes world;
    Tree tree;
    std::vector<int> ids;
    explicit Filled(int n) : world(n) {
        for (const Aabb& b : world.boxes)
            ids.push_back(tree.Create(b));
    }
};

template <class Tree>
void BM_TreeInsertRemove(benchmark::State& state) {
    Filled<Tree> f(static_cast<int>(state.range(0)));
    Lcg rng{99u};
    for (auto _ : state) {
        const float x = rng.Next() * f.world.side, y = rng.Next() * f.world.side;
        const int id = f.tree.Create({x, y, x + 1.0f, y + 1.0f});
        f.tree.Destroy(id);
    }
}

// Each move is a small step of a random box (a dragged or gliding object); one in 16 is a jump
// across the world (a reset, a snap into a hand).
template <class Tree>
void BM_TreeMove(benchmark::State& state) {
    Filled<Tree> f(static_cast<int>(state.range(0)));
    Lcg rng{7u};
    for (auto _ : state) {
        const auto i = static_cast<size_t>(rng.Next() * static_cast<float>(f.ids.size()));
        Aabb& b = f.world.boxes[i];
        float dx = (rng.Next() - 0.5f) * 0.2f, dy = (rng.Next() - 0.5f) * 0.2f;
        if ((rng.state & 15u) == 0u) {
            dx = rng.Next() * f.world.side - b.minX;
            dy = rng.Next() * f.world.side - b.minY;
        }
        b = {b.minX + dx, b.minY + dy, b.maxX + dx, b.maxY + dy};
        const bool jump = std::fabs(dx) > 1.0f || std::fabs(dy) > 1.0f;
        f.tree.Move(f.ids[i], b, jump ? 0.0f : dx, jump ? 0.0f : dy);
    }
}

template <class Tree>
void BM_TreeQuery(benchmark::State& state) {
    Filled<Tree> f(static_cast<int>(state.range(0)));
    Lcg rng{5u};
    for (auto _ : state) {
        const float x = rng.Next() * f.world.side, y = rng.Next() * f.world.side;
        benchmark::DoNotOptimize(f.tree.Query({x, y, x + 2.0f, y + 2.0f}));
    }
}

template <class Tree>
void BM_TreeRayCast(benchmark::State& state) {
    Filled<Tree> f(static_cast<int>(state.range(0)));
    Lcg rng{3u};
    for (auto _ : state) {
        const float x = rng.Next() * f.world.side, y = rng.Next() * f.world.side;
        const float a = rng.Next() * 6.2831853f;
        benchmark::DoNotOptimize(
            f.tree.Ray(x, y, x + 10.0f * std::cos(a), y + 10.0f * std::sin(a)));
    }
}

#define TREE_PAIR(name)                                                            \
    BENCHMARK_TEMPLATE(name, Ours)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2); \
    BENCHMARK_TEMPLATE(name, Theirs)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2)
TREE_PAIR(BM_TreeInsertRemove);
TREE_PAIR(BM_TreeMove);
TREE_PAIR(BM_TreeQuery);
TREE_PAIR(BM_TreeRayCast);

// The engine's queries against the bare tree. The world: N colliders as in bench_physics, half on
// layer 8 and half on 9, a third of them turned; queries ask for layer 9 (points) or every layer
// (a collider's overlaps).
struct ColliderWorld {
    std::vector<BoxCollider2D*> colliders;
    float side = 0.0f;
    // The bare tree: the colliders' world boxes with the sort keys beside them.
    AabbTree bare;
    struct Key {
        BoxCollider2D* collider;
        float z;
        int id;
        uint32_t layerBit;
    };
    std::vector<Key> keys;

    explicit ColliderWorld(int n) {
        Engine::Reset();
        side = 2.0f * std::sqrt(static_cast<float>(n));
        Lcg rng;
        for (int i = 0; i < n; ++i) {
            // Sized before it joins the broadphase, as a loaded scene's colliders are.
            Node* node = Node::Create("box");
            node->SetActive(false);
            node->SetLocalPosition({rng.Next() * side, rng.Next() * side, rng.Next() * 10.0f});
            node->SetLocalRotation(i % 3 == 0 ? rng.Next() * 90.0f : 0.0f);
            node->SetLayer(i % 2 == 0 ? 8 : 9);
            auto* c = node->AddComponent<BoxCollider2D>();
            c->SetSize({0.5f + rng.Next(), 0.5f + rng.Next()});
            node->SetActive(true);
            colliders.push_back(c);
        }
        Physics2D::SyncTransforms();
        for (BoxCollider2D* c : colliders) {
            const Bounds b = c->bounds();
            const auto bit = static_cast<uint32_t>(Physics2D::LayerMask(c->node()->layer()));
            bare.CreateProxy({b.min().x, b.min().y, b.max().x, b.max().y},
                             reinterpret_cast<void*>(keys.size()), bit);
            keys.push_back({c, b.center.z, c->GetInstanceID(), bit});
        }
    }
    ~ColliderWorld() { Engine::Reset(); }

    // Tree query, then the candidates sorted nearest first: no exact test, no eligibility.
    int BareQuery(const Aabb& box, uint32_t mask, std::vector<Key>& found,
                  std::vector<BoxCollider2D*>& results) {
        found.clear();
        bare.Query(box, mask, [&](int id) {
            found.push_back(keys[reinterpret_cast<size_t>(bare.UserData(id))]);
            return true;
        });
        const size_t n = std::min(found.size(), results.size());
        std::partial_sort(
            found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n), found.end(),
            [](const Key& a, const Key& b) { return a.z != b.z ? a.z < b.z : a.id < b.id; });
        for (size_t i = 0; i < n; ++i)
            results[i] = found[i].collider;
        return static_cast<int>(n);
    }
};

void BM_OverlapPointEngine(benchmark::State& state) {
    ColliderWorld w(static_cast<int>(state.range(0)));
    std::vector<BoxCollider2D*> hits(10);
    Lcg rng{777u};
    for (auto _ : state) {
        const Vector2 p{rng.Next() * w.side, rng.Next() * w.side};
        benchmark::DoNotOptimize(Physics2D::OverlapPoint(p, hits, Physics2D::LayerMask(9)));
    }
}

void BM_OverlapPointBare(benchmark::State& state) {
    ColliderWorld w(static_cast<int>(state.range(0)));
    std::vector<BoxCollider2D*> hits(10);
    std::vector<ColliderWorld::Key> found;
    Lcg rng{777u};
    for (auto _ : state) {
        const float x = rng.Next() * w.side, y = rng.Next() * w.side;
        benchmark::DoNotOptimize(w.BareQuery({x, y, x, y}, 1u << 9, found, hits));
    }
}

void BM_OverlapColliderEngine(benchmark::State& state) {
    ColliderWorld w(static_cast<int>(state.range(0)));
    std::vector<BoxCollider2D*> hits(50);
    Lcg rng{999u};
    for (auto _ : state) {
        const auto i = static_cast<size_t>(rng.Next() * static_cast<float>(w.colliders.size()));
        benchmark::DoNotOptimize(Physics2D::OverlapCollider(*w.colliders[i], hits));
    }
}

void BM_OverlapColliderBare(benchmark::State& state) {
    ColliderWorld w(static_cast<int>(state.range(0)));
    std::vector<BoxCollider2D*> hits(50);
    std::vector<ColliderWorld::Key> found;
    Lcg rng{999u};
    for (auto _ : state) {
        const auto i = static_cast<size_t>(rng.Next() * static_cast<float>(w.colliders.size()));
        const Bounds b = w.colliders[i]->syncedBox().bounds();
        benchmark::DoNotOptimize(
            w.BareQuery({b.min().x, b.min().y, b.max().x, b.max().y}, ~0u, found, hits));
    }
}

BENCHMARK(BM_OverlapPointEngine)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2);
BENCHMARK(BM_OverlapPointBare)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2);
BENCHMARK(BM_OverlapColliderEngine)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2);
BENCHMARK(BM_OverlapColliderBare)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2);

}  // namespace
