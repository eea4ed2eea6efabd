// Cost of loading a scene whose toggles all belong to one group: every toggle registers with the
// group as it is enabled, so the whole load must stay linear in the number of toggles (the
// reported complexity; a quadratic registry took seconds at 10 000).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/scene/Serialization.h"
#include "engine/ui/ToggleGroup.h"

using namespace engine;
using nlohmann::json;

namespace {

constexpr int kSceneHandle = 43;

// "Group" with a ToggleGroup, holding n toggles that name it; every tenth starts on.
json ToggleScene(int n) {
    json children = json::array();
    for (int i = 0; i < n; ++i) {
        std::string name = "t";
        name += std::to_string(i);
        children.push_back({{"name", std::move(name)},
                            {"components", json::array({{{"type", "Toggle"},
                                                         {"isOn", i % 10 == 0},
                                                         {"group", {{"ref", "Group"}}}}})}});
    }
    json root = {{"name", "Group"},
                 {"components", json::array({{{"type", "ToggleGroup"}, {"allowSwitchOff", true}}})},
                 {"children", std::move(children)}};
    return json{{"nodes", json::array({std::move(root)})}};
}

void BM_LoadToggleGroup(benchmark::State& state) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    const json scene = ToggleScene(n);
    Engine& engine = Engine::Instance();
    size_t registered = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<Node>> roots = BuildSceneFromJson(scene, "bench.toggles.json");
        for (auto& root : roots) {
            Node* live = engine.AttachRoot(std::move(root), kSceneHandle);
            if (auto* group = live->GetComponent<ToggleGroup>())
                registered = group->toggles().size();
        }
        state.PauseTiming();
        engine.RunStarts();
        engine.DestroyScene(kSceneHandle);
        engine.FlushDestroys();
        state.ResumeTiming();
    }
    state.counters["registered"] = static_cast<double>(registered);
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}

}  // namespace

BENCHMARK(BM_LoadToggleGroup)
    ->RangeMultiplier(4)
    ->Range(625, 40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
