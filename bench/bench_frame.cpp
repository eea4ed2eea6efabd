// Cost of one engine frame (Engine::Step at 60 Hz) with N components whose Update is trivial,
// on flat roots and in a tree about five levels deep, and with N routines that each wait for the
// next frame. The world is built once per benchmark; every iteration is one frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Routine.h"

using namespace engine;

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;

// A behaviour that does almost nothing, so the figure is the engine's own dispatch cost.
class Ticker final : public Component {
public:
    void Update() override { ++ticks; }
    uint64_t ticks = 0;
};

// Smallest fan-out that fits n nodes in five levels (1 + f + f² + f³ + f⁴ ≥ n).
int FanOutForDepthFive(int n) {
    for (int f = 1;; ++f) {
        int64_t total = 0;
        int64_t level = 1;
        for (int d = 0; d < 5; ++d) {
            total += level;
            level *= f;
        }
        if (total >= n) return f;
    }
}

void BM_FrameFlat(benchmark::State& state) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Node* node = Node::Create("ticker");
        node->SetLocalPosition({static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f});
        node->AddComponent<Ticker>();
    }
    Engine& engine = Engine::Instance();
    engine.Step(kFrameTime);  // runs every Start, so the timed frames are steady state
    for (auto _ : state)
        engine.Step(kFrameTime);
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}

void BM_FrameTree(benchmark::State& state) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    const int fanOut = FanOutForDepthFive(n);
    // Breadth-first: node i hangs below node (i - 1) / fanOut, so the depth stays at most five.
    std::vector<Node*> nodes;
    nodes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Node* parent = i == 0 ? nullptr : nodes[static_cast<size_t>((i - 1) / fanOut)];
        Node* node = Node::Create("ticker", parent);
        node->SetLocalPosition({static_cast<float>(i % fanOut), 1.0f, 0.0f});
        node->AddComponent<Ticker>();
        nodes.push_back(node);
    }
    Engine& engine = Engine::Instance();
    engine.Step(kFrameTime);
    for (auto _ : state)
        engine.Step(kFrameTime);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["fanOut"] = fanOut;
    Engine::Reset();
}

// Counts on its owner, which outlives it, rather than on the benchmark's stack.
Routine Spin(Ticker* owner) {
    for (;;) {
        ++owner->ticks;
        co_await NextFrame{};
    }
}

void BM_FrameRoutines(benchmark::State& state) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    Node* node = Node::Create("routines");
    auto* owner = node->AddComponent<Ticker>();
    for (int i = 0; i < n; ++i)
        owner->StartRoutine(Spin(owner));
    Engine& engine = Engine::Instance();
    engine.Step(kFrameTime);
    for (auto _ : state)
        engine.Step(kFrameTime);
    benchmark::DoNotOptimize(owner->ticks);
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}

}  // namespace

BENCHMARK(BM_FrameFlat)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTree)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRoutines)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
