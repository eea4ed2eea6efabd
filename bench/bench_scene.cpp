// Cost of loading: building a scene of N nodes from JSON already in memory and attaching it to
// the world (Awake and OnEnable run there), and Instantiate of a live 100-node tree. Each node
// carries a BoxCollider2D when that type is registered, otherwise no component.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"

using namespace engine;
using nlohmann::json;

namespace {

// Loaded scenes go under their own handle so that one call removes them.
constexpr int kSceneHandle = 42;

bool HasCollider() {
    return ComponentRegistry::Has("BoxCollider2D");
}

json NodeEntry(int i, bool collider) {
    // Appended rather than `"n" + to_string(i)`, which trips a false -Wrestrict in GCC 12.
    std::string name = "n";
    name += std::to_string(i);
    json node = {{"name", std::move(name)},
                 {"position", {static_cast<float>(i % 100), static_cast<float>(i / 100), 0.0f}}};
    if (collider) node["components"] = json::array({{{"type", "BoxCollider2D"}, {"size", {1, 1}}}});
    return node;
}

// One root holding n - 1 children, as a room holds its furniture: n nodes in all.
json SceneOf(int n, bool collider) {
    json root = NodeEntry(0, collider);
    root["name"] = "Room";
    json children = json::array();
    for (int i = 1; i < n; ++i)
        children.push_back(NodeEntry(i, collider));
    root["children"] = std::move(children);
    return json{{"nodes", json::array({std::move(root)})}};
}

// Empties the world again (callers stop the clock around it). Runs the pending Starts first, so
// that tearing the components down does not search a long start queue, then frees the dead.
void ClearLoaded(Engine& engine) {
    engine.RunStarts();
    engine.DestroyScene(kSceneHandle);
    engine.FlushDestroys();
}

void BM_SceneBuild(benchmark::State& state) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    const bool collider = HasCollider();
    const json scene = SceneOf(n, collider);
    for (auto _ : state) {
        std::vector<std::unique_ptr<Node>> roots = BuildSceneFromJson(scene, "bench.scene.json");
        benchmark::DoNotOptimize(roots.data());
        state.PauseTiming();
        roots.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["collider"] = collider ? 1 : 0;
    Engine::Reset();
}

void BM_SceneBuildAndAttach(benchmark::State& state) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    const bool collider = HasCollider();
    const json scene = SceneOf(n, collider);
    Engine& engine = Engine::Instance();
    {
        // One untimed load to check what is measured: every node, with its component.
        int nodes = 0;
        size_t components = 0;
        for (auto& root : BuildSceneFromJson(scene, "bench.scene.json"))
            engine.AttachRoot(std::move(root), kSceneHandle)->Walk([&](Node* node) {
                ++nodes;
                components += node->components().size();
            });
        state.counters["nodes"] = nodes;
        state.counters["components"] = static_cast<double>(components);
        ClearLoaded(engine);
    }
    for (auto _ : state) {
        std::vector<std::unique_ptr<Node>> roots = BuildSceneFromJson(scene, "bench.scene.json");
        for (auto& root : roots)
            engine.AttachRoot(std::move(root), kSceneHandle);
        state.PauseTiming();
        ClearLoaded(engine);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["collider"] = collider ? 1 : 0;
    Engine::Reset();
}

// Entry i of a breadth-first tree of n nodes; its children are entries
// fanOut * i + 1 … fanOut * i + fanOut.
json TreeEntry(int i, int n, int fanOut, bool collider) {
    json node = NodeEntry(i, collider);
    json children = json::array();
    for (int c = fanOut * i + 1; c <= fanOut * i + fanOut && c < n; ++c)
        children.push_back(TreeEntry(c, n, fanOut, collider));
    if (!children.empty()) node["children"] = std::move(children);
    return node;
}

// A live tree, loaded from JSON so that its colliders get their fields as in a scene.
Node* BuildLiveTree(int n, int fanOut, bool collider) {
    json scene = {{"nodes", json::array({TreeEntry(0, n, fanOut, collider)})}};
    auto roots = BuildSceneFromJson(scene, "bench.tree.json");
    return Engine::Instance().AttachRoot(std::move(roots.at(0)), Engine::kDontDestroyOnLoad);
}

void BM_InstantiateTree100(benchmark::State& state) {
    Engine::Reset();
    const bool collider = HasCollider();
    Engine& engine = Engine::Instance();
    const Node* original = BuildLiveTree(100, 3, collider);
    engine.Step(1.0f / 60.0f);
    for (auto _ : state) {
        Node* copy = Instantiate(original);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        engine.RunStarts();
        Object::DestroyImmediate(copy);
        engine.FlushDestroys();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    state.counters["collider"] = collider ? 1 : 0;
    Engine::Reset();
}

// A component with one node reference, so a scene can hold as many references as nodes.
class RefHolder : public Component {
public:
    Ref<Node> target;
    void VisitFields(FieldVisitor& v) override {
        Component::VisitFields(v);
        Visit(v, "target", target);
    }
};

// n top-level nodes, each referring by path to another: resolving the references must take
// time in proportion to n (50 000 took 85 s while each path scanned every top-level name).
void BM_SceneReferences(benchmark::State& state) {
    static const bool registered = ComponentRegistry::Register<RefHolder>("BenchRefHolder");
    (void)registered;
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    json nodes = json::array();
    for (int i = 0; i < n; ++i) {
        std::string target = "n";
        target += std::to_string((i * 7919 + 1) % n);
        target += "/child";
        json child = {{"name", "child"}};
        json node = NodeEntry(i, false);
        node["components"] = json::array({{{"type", "BenchRefHolder"}, {"target", target}}});
        node["children"] = json::array({child});
        nodes.push_back(std::move(node));
    }
    const json scene = {{"nodes", std::move(nodes)}};
    for (auto _ : state) {
        std::vector<std::unique_ptr<Node>> roots = BuildSceneFromJson(scene, "bench.refs.json");
        benchmark::DoNotOptimize(roots.data());
        state.PauseTiming();
        roots.clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}

}  // namespace

BENCHMARK(BM_SceneReferences)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_SceneBuild)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneBuildAndAttach)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstantiateTree100)->Unit(benchmark::kMicrosecond);
