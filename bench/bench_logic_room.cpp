// The logic frame of a synthetic room: N boxes (a node and a collider each) that each follow a
// target of their own, picking a new one when they get there, and one box query sorted by depth
// per fixed step (what a dragged object does to find what it is over). Nothing is drawn. Two
// ways to drive the boxes: one component per box, or one component that loops over all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchRandom.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"

using namespace engine;

namespace {

constexpr float kFrameTime = 1.0f / 60.0f;
constexpr float kGain = 10.0f;  // per second, as a dragged object follows the finger

using bench::Lcg;

// One box's motion: glide towards the target; once close, choose the next one within two units
// (inside the room), so a box moves up to about a third of a unit a frame.
struct Follow {
    Vector3 target;
    Lcg rng;
    float side;
    void Step(Node* node, float dt) {
        const Vector3 p = node->localPosition();
        const Vector3 d = target - p;
        if (d.x * d.x + d.y * d.y < 0.01f) {
            target.x = std::clamp(p.x + (rng.Next() - 0.5f) * 4.0f, 0.0f, side);
            target.y = std::clamp(p.y + (rng.Next() - 0.5f) * 4.0f, 0.0f, side);
        }
        node->SetLocalPosition(p + d * (kGain * dt));
    }
};

class Follower final : public Component {
public:
    void Update() override { follow.Step(node(), 1.0f / 60.0f); }
    Follow follow{};
};

class AllFollowers final : public Component {
public:
    void Update() override {
        for (size_t i = 0; i < nodes.size(); ++i)
            follows[i].Step(nodes[i], 1.0f / 60.0f);
    }
    std::vector<Node*> nodes;
    std::vector<Follow> follows;
};

// The query: a 4×4 box that sweeps the room, asking for what it overlaps, nearest first.
class Probe final : public Component {
public:
    void FixedUpdate() override {
        x += 0.37f;
        if (x > side) x -= side;
        node()->SetLocalPosition({x, side * 0.5f, 0.0f});
        found += Physics2D::OverlapCollider(*collider, hits);
    }
    BoxCollider2D* collider = nullptr;
    std::vector<BoxCollider2D*> hits = std::vector<BoxCollider2D*>(64);
    float side = 0.0f, x = 0.0f;
    int64_t found = 0;
};

void Room(benchmark::State& state, bool componentPerBox) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    const float side = 2.0f * std::sqrt(static_cast<float>(n));
    Lcg place{4242u};
    AllFollowers* all = nullptr;
    if (!componentPerBox) all = Node::Create("driver")->AddComponent<AllFollowers>();
    for (int i = 0; i < n; ++i) {
        Node* box = Node::Create("box");
        box->SetActive(false);  // sized before it joins the broadphase, as a loaded box is
        box->SetLocalPosition({place.Next() * side, place.Next() * side, place.Next() * 10.0f});
        box->AddComponent<BoxCollider2D>()->SetSize({0.8f, 0.8f});
        Follow f{box->localPosition(), Lcg{static_cast<uint32_t>(i)}, side};
        if (componentPerBox) {
            box->AddComponent<Follower>()->follow = f;
        } else {
            all->nodes.push_back(box);
            all->follows.push_back(f);
        }
        box->SetActive(true);
    }
    Node* probeNode = Node::Create("probe");
    auto* probe = probeNode->AddComponent<Probe>();
    probe->collider = probeNode->AddComponent<BoxCollider2D>();
    probe->collider->SetSize({4.0f, 4.0f});
    probe->side = side;

    Engine& engine = Engine::Instance();
    for (int i = 0; i < 30; ++i)
        engine.Step(kFrameTime);  // every Start has run; the boxes are under way
    for (auto _ : state)
        engine.Step(kFrameTime);
    state.counters["found/step"] = benchmark::Counter(static_cast<double>(probe->found) /
                                                      static_cast<double>(state.iterations() + 30));
    Engine::Reset();
}

void BM_LogicRoomComponentPerBox(benchmark::State& state) {
    Room(state, true);
}
void BM_LogicRoomOneLoop(benchmark::State& state) {
    Room(state, false);
}

}  // namespace

BENCHMARK(BM_LogicRoomComponentPerBox)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3);
BENCHMARK(BM_LogicRoomOneLoop)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.3);
