// Collider queries against N boxes spread at constant density, with the world static and with a
// few boxes moving before every query (each move forces a transform sync).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchRandom.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"

using namespace engine;

namespace {

constexpr int kMovingPerIteration = 4;

using bench::Lcg;

// The pointers don't own their colliders, and must not be used after Engine::Reset.
struct Scene {
    std::vector<BoxCollider2D*> colliders;
    float side = 0.0f;
};

Scene Build(int n) {
    Engine::Reset();
    Scene s;
    // The area is 4n, so there are four square units per box at any count: side 20 for 100 boxes,
    // 200 for 10 000.
    s.side = 2.0f * std::sqrt(static_cast<float>(n));
    Lcg rng;
    for (int i = 0; i < n; ++i) {
        Node* node = Node::Create("box");
        node->SetLocalPosition({rng.Next() * s.side, rng.Next() * s.side, rng.Next() * 10.0f});
        // Only every third box draws an angle, so changing this condition shifts the random
        // numbers of all later boxes.
        node->SetLocalRotation(i % 3 == 0 ? rng.Next() * 90.0f : 0.0f);
        node->SetLayer(i % 2 == 0 ? 8 : 9);
        auto* c = node->AddComponent<BoxCollider2D>();
        c->SetSize({0.5f + rng.Next(), 0.5f + rng.Next()});
        s.colliders.push_back(c);
    }
    // Done here so that the first timed query does not pay for placing the whole world.
    Physics2D::SyncTransforms();
    return s;
}

void MoveSome(Scene& s, Lcg& rng) {
    for (int k = 0; k < kMovingPerIteration; ++k) {
        // Next() stays below 1, so the index stays below the size; the list must not be empty. The
        // same box can come up twice.
        auto i = static_cast<size_t>(rng.Next() * static_cast<float>(s.colliders.size()));
        s.colliders[i]->node()->Translate({rng.Next() - 0.5f, rng.Next() - 0.5f, 0.0f});
    }
}

void OverlapPoint(benchmark::State& state, bool moving) {
    Scene s = Build(static_cast<int>(state.range(0)));
    std::vector<BoxCollider2D*> hits(10);
    Lcg rng{777u};
    for (auto _ : state) {
        // The moves are inside the timed loop and count towards the figure. They also take 12
        // numbers from the shared generator, so the moving run asks at other points than the
        // static one.
        if (moving) MoveSome(s, rng);
        Vector2 p{rng.Next() * s.side, rng.Next() * s.side};
        benchmark::DoNotOptimize(Physics2D::OverlapPoint(p, hits, Physics2D::LayerMask(9)));
    }
    Engine::Reset();
}

void OverlapCollider(benchmark::State& state, bool moving) {
    Scene s = Build(static_cast<int>(state.range(0)));
    std::vector<BoxCollider2D*> hits(50);
    Lcg rng{999u};
    for (auto _ : state) {
        if (moving) MoveSome(s, rng);
        // The queried box is one of the world's own, and no layer mask is passed, unlike in the
        // point query.
        auto i = static_cast<size_t>(rng.Next() * static_cast<float>(s.colliders.size()));
        benchmark::DoNotOptimize(Physics2D::OverlapCollider(*s.colliders[i], hits));
    }
    Engine::Reset();
}

// BENCHMARK registers functions that take just the state, so each variant fixes the flag in a
// wrapper.
void BM_OverlapPointStatic(benchmark::State& state) {
    OverlapPoint(state, false);
}
void BM_OverlapPointMoving(benchmark::State& state) {
    OverlapPoint(state, true);
}
void BM_OverlapColliderStatic(benchmark::State& state) {
    OverlapCollider(state, false);
}
void BM_OverlapColliderMoving(benchmark::State& state) {
    OverlapCollider(state, true);
}

}  // namespace

BENCHMARK(BM_OverlapPointStatic)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OverlapPointMoving)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OverlapColliderStatic)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_OverlapColliderMoving)->Arg(100)->Arg(1000)->Arg(10000);
