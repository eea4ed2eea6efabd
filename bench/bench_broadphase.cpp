// The engine's broadphase tree beside Box2D's b2DynamicTree, doing the same work on the same
// boxes: one insert and removal, one move, one box query, one ray cast, at 100, 1 000 and 10 000
// proxies; frames of motion (every box or a quarter of them, slow or fast) and the queries of
// the world motion leaves, with each tree's area ratio. And the engine's collider queries (with
// their exact tests, filtering and depth sort) beside a bare Box2D query plus the same sort, in
// the same world, still and after motion.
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

// A world in motion: every box, or every fourth, glides at a fixed speed (slow: 0.02 units a
// frame, a settling good; fast: 0.25, a dragged one), turning now and then and bouncing off the
// world's edges. The same seed gives both trees the same motion.
struct Motion {
    enum Speed { kSlow = 0, kFast = 1 };
    struct Mover {
        size_t index;
        float vx, vy;
    };
    std::vector<Mover> movers;
    float speed;
    Lcg rng{31u};

    Motion(size_t count, int everyNth, Speed s) : speed(s == kFast ? 0.25f : 0.02f) {
        for (size_t i = 0; i < count; i += static_cast<size_t>(everyNth)) {
            Mover m{i, 0.0f, 0.0f};
            Turn(m);
            movers.push_back(m);
        }
    }
    void Turn(Mover& m) {
        const float a = rng.Next() * 6.2831853f;
        m.vx = speed * std::cos(a);
        m.vy = speed * std::sin(a);
    }
    // One frame: each mover takes its step and the tree is told.
    template <class Tree>
    void Frame(Boxes& world, Tree& tree, const std::vector<int>& ids) {
        for (Mover& m : movers) {
            if ((rng.state >> 5 & 63u) == 0u) Turn(m);  // about one frame in 64
            rng.Next();
            Aabb& b = world.boxes[m.index];
            if (b.minX + m.vx < 0.0f || b.maxX + m.vx > world.side) m.vx = -m.vx;
            if (b.minY + m.vy < 0.0f || b.maxY + m.vy > world.side) m.vy = -m.vy;
            b = {b.minX + m.vx, b.minY + m.vy, b.maxX + m.vx, b.maxY + m.vy};
            tree.Move(ids[m.index], b, m.vx, m.vy);
        }
    }
};

// Arguments: N, one in how many boxes moves (1: all, 4: a quarter), speed (0 slow, 1 fast).
template <class Tree>
struct Moving : Filled<Tree> {
    Motion motion;
    explicit Moving(const benchmark::State& state)
        : Filled<Tree>(static_cast<int>(state.range(0))),
          motion(this->ids.size(), static_cast<int>(state.range(1)),
                 static_cast<Motion::Speed>(state.range(2))) {}
    void Run(int frames) {
        for (int i = 0; i < frames; ++i)
            motion.Frame(this->world, this->tree, this->ids);
    }
};

float AreaRatio(const Ours& t) {
    return t.tree.AreaRatio();
}
float AreaRatio(const Theirs& t) {
    return t.tree.GetAreaRatio();
}

// Long enough for the tree's shape to settle into what motion makes of it: a slow box crosses a
// few of its own widths, a fast one the world's breadth of a 1 000-box world.
constexpr int kSettleFrames = 240;

// One frame of motion, per moved box (items are moves).
template <class Tree>
void BM_TreeMovingFrame(benchmark::State& state) {
    Moving<Tree> m(state);
    m.Run(kSettleFrames);
    for (auto _ : state)
        m.Run(1);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(m.motion.movers.size()));
    state.counters["area_ratio"] = AreaRatio(m.tree);
}

// Queries of the world as motion has left it: a 2×2 box, a point, a 10-unit ray. Each query
// gets the tree, the random source and a random place in the world.
template <class Tree, class Query>
void QueryMoved(benchmark::State& state, unsigned seed, Query query) {
    Moving<Tree> m(state);
    m.Run(kSettleFrames);
    Lcg rng{seed};
    const float side = m.world.side;
    for (auto _ : state) {
        const float x = rng.Next() * side, y = rng.Next() * side;
        query(m.tree, rng, x, y);
    }
    state.counters["area_ratio"] = AreaRatio(m.tree);
}

template <class Tree>
void BM_TreeQueryMoved(benchmark::State& state) {
    QueryMoved<Tree>(state, 5u, [](Tree& tree, Lcg&, float x, float y) {
        benchmark::DoNotOptimize(tree.Query({x, y, x + 2.0f, y + 2.0f}));
    });
}

template <class Tree>
void BM_TreePointMoved(benchmark::State& state) {
    QueryMoved<Tree>(state, 6u, [](Tree& tree, Lcg&, float x, float y) {
        benchmark::DoNotOptimize(tree.Query({x, y, x, y}));
    });
}

template <class Tree>
void BM_TreeRayMoved(benchmark::State& state) {
    QueryMoved<Tree>(state, 3u, [](Tree& tree, Lcg& rng, float x, float y) {
        const float a = rng.Next() * 6.2831853f;
        benchmark::DoNotOptimize(tree.Ray(x, y, x + 10.0f * std::cos(a), y + 10.0f * std::sin(a)));
    });
}

void MovingArgs(benchmark::internal::Benchmark* b) {
    for (int64_t n : {100, 1000, 10000})
        for (int64_t every : {1, 4})
            for (int64_t speed : {0, 1})
                b->Args({n, every, speed});
    b->ArgNames({"n", "every", "fast"})->MinTime(0.2);
}

#define MOVING_PAIR(name)                              \
    BENCHMARK_TEMPLATE(name, Ours)->Apply(MovingArgs); \
    BENCHMARK_TEMPLATE(name, Theirs)->Apply(MovingArgs)
MOVING_PAIR(BM_TreeMovingFrame);
MOVING_PAIR(BM_TreeQueryMoved);
MOVING_PAIR(BM_TreePointMoved);
MOVING_PAIR(BM_TreeRayMoved);

#define TREE_PAIR(name)                                                            \
    BENCHMARK_TEMPLATE(name, Ours)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2); \
    BENCHMARK_TEMPLATE(name, Theirs)->Arg(100)->Arg(1000)->Arg(10000)->MinTime(0.2)
TREE_PAIR(BM_TreeInsertRemove);
TREE_PAIR(BM_TreeMove);
TREE_PAIR(BM_TreeQuery);
TREE_PAIR(BM_TreeRayCast);

// The engine's queries against a bare Box2D query of the same boxes. The world: N colliders as in
// bench_physics, half on layer 8 and half on 9, a third of them turned; queries ask for layer 9
// (points) or every layer (a collider's overlaps). Argument 1: the world still (0), or as motion
// has left it (1: every box glided fast for a while, synced into the engine and into Box2D's tree
// each frame).
struct ColliderWorld {
    std::vector<BoxCollider2D*> colliders;
    float side = 0.0f;
    // The bare tree: the colliders' world boxes, with the sort keys beside them.
    b2DynamicTree bare;
    std::vector<int> bareIds;
    struct Key {
        BoxCollider2D* collider;
        float z;
        int id;
        uint32_t layerBit;
    };
    std::vector<Key> keys;
    std::vector<Key>* found = nullptr;
    uint32_t mask = 0;

    explicit ColliderWorld(const benchmark::State& state) {
        Engine::Reset();
        const auto n = static_cast<int>(state.range(0));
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
            bareIds.push_back(bare.CreateProxy(ToB2(Box(b)), reinterpret_cast<void*>(keys.size())));
            keys.push_back({c, b.center.z, c->GetInstanceID(), bit});
        }
        if (state.range(1) != 0) Move();
    }
    ~ColliderWorld() { Engine::Reset(); }

    static Aabb Box(const Bounds& b) { return {b.min().x, b.min().y, b.max().x, b.max().y}; }

    void Move() {
        Boxes world(0);
        world.side = side;
        for (BoxCollider2D* c : colliders)
            world.boxes.push_back(Box(c->bounds()));
        Motion motion(colliders.size(), 1, Motion::kFast);
        // The motion's steps drive the nodes; both trees hear of them once per frame.
        struct Sink {
            ColliderWorld* w;
            void Move(int i, const Aabb& b, float dx, float dy) {
                Node* node = w->colliders[static_cast<size_t>(i)]->node();
                node->Translate({dx, dy, 0.0f});
                w->bare.MoveProxy(w->bareIds[static_cast<size_t>(i)], ToB2(b), b2Vec2(dx, dy));
            }
        } sink{this};
        std::vector<int> index(colliders.size());
        for (size_t i = 0; i < index.size(); ++i)
            index[i] = static_cast<int>(i);
        for (int f = 0; f < kSettleFrames; ++f) {
            motion.Frame(world, sink, index);
            Physics2D::SyncTransforms();
        }
    }

    bool QueryCallback(int32 proxy) {
        const Key& k = keys[reinterpret_cast<size_t>(bare.GetUserData(proxy))];
        if ((k.layerBit & mask) != 0) found->push_back(k);
        return true;
    }

    // Tree query, then the candidates sorted nearest first: no exact test, no eligibility.
    int BareQuery(const Aabb& box, uint32_t layers, std::vector<Key>& into,
                  std::vector<BoxCollider2D*>& results) {
        into.clear();
        found = &into;
        mask = layers;
        bare.Query(this, ToB2(box));
        const size_t n = std::min(into.size(), results.size());
        std::partial_sort(
            into.begin(), into.begin() + static_cast<std::ptrdiff_t>(n), into.end(),
            [](const Key& a, const Key& b) { return a.z != b.z ? a.z < b.z : a.id < b.id; });
        for (size_t i = 0; i < n; ++i)
            results[i] = into[i].collider;
        return static_cast<int>(n);
    }
};

void BM_OverlapPointEngine(benchmark::State& state) {
    ColliderWorld w(state);
    std::vector<BoxCollider2D*> hits(10);
    Lcg rng{777u};
    for (auto _ : state) {
        const Vector2 p{rng.Next() * w.side, rng.Next() * w.side};
        benchmark::DoNotOptimize(Physics2D::OverlapPoint(p, hits, Physics2D::LayerMask(9)));
    }
}

void BM_OverlapPointBare(benchmark::State& state) {
    ColliderWorld w(state);
    std::vector<BoxCollider2D*> hits(10);
    std::vector<ColliderWorld::Key> found;
    Lcg rng{777u};
    for (auto _ : state) {
        const float x = rng.Next() * w.side, y = rng.Next() * w.side;
        benchmark::DoNotOptimize(w.BareQuery({x, y, x, y}, 1u << 9, found, hits));
    }
}

void BM_OverlapColliderEngine(benchmark::State& state) {
    ColliderWorld w(state);
    std::vector<BoxCollider2D*> hits(50);
    Lcg rng{999u};
    for (auto _ : state) {
        const auto i = static_cast<size_t>(rng.Next() * static_cast<float>(w.colliders.size()));
        benchmark::DoNotOptimize(Physics2D::OverlapCollider(*w.colliders[i], hits));
    }
}

void BM_OverlapColliderBare(benchmark::State& state) {
    ColliderWorld w(state);
    std::vector<BoxCollider2D*> hits(50);
    std::vector<ColliderWorld::Key> found;
    Lcg rng{999u};
    for (auto _ : state) {
        const auto i = static_cast<size_t>(rng.Next() * static_cast<float>(w.colliders.size()));
        const Bounds b = w.colliders[i]->bounds();
        benchmark::DoNotOptimize(w.BareQuery(ColliderWorld::Box(b), ~0u, found, hits));
    }
}

void EngineArgs(benchmark::internal::Benchmark* b) {
    for (int64_t moved : {0, 1})
        for (int64_t n : {100, 1000, 10000})
            b->Args({n, moved});
    b->ArgNames({"n", "moved"})->MinTime(0.2);
}

BENCHMARK(BM_OverlapPointEngine)->Apply(EngineArgs);
BENCHMARK(BM_OverlapPointBare)->Apply(EngineArgs);
BENCHMARK(BM_OverlapColliderEngine)->Apply(EngineArgs);
BENCHMARK(BM_OverlapColliderBare)->Apply(EngineArgs);

}  // namespace
