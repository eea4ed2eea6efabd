// The multi-room play scene: loading all of it cold (every file read and parsed again, nothing
// cached), and steady frames of play before and after a thousand lift rides between two floors.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "game/flow/SceneManager.h"
#include "game/supermarket/object/IOSceneSwitch.h"
#include "support/AllocationCounter.h"

namespace {

constexpr float DT = 1.0f / 60.0f;

void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i)
        engine::Engine::Instance().Step(DT);
}

void Load() {
    // The rooms' keeper saves as the play goes on: into a folder of the benchmark's own.
    static const std::string folder =
        (std::filesystem::temp_directory_path() / "wobblemart-bench-rooms").string();
    engine::Application::SetPersistentDataPath(folder);
    engine::Engine::Reset();
    engine::Scenes::Reset();
    Core::SceneManager::Reset();
    engine::Log::SetConsole(false);
    engine::InstallPointerDispatcher();
    app::InstallGameHooks();  // as the app does: the rooms' keeping
    engine::Scenes::LoadSceneNow("GameScene");
}

int NodeCount() {
    int n = 0;
    for (engine::Node* root : engine::Engine::Instance().Roots())
        root->Walk([&](engine::Node*) { ++n; });
    return n;
}

// Load, wake and the first frame of the whole building, with nothing left from a previous load.
void BM_GameSceneColdLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        engine::Engine::Reset();
        engine::Resources::UnloadAll();
        state.ResumeTiming();
        Load();
        Step();
    }
    state.counters["nodes"] = NodeCount();
    engine::Engine::Reset();
}
BENCHMARK(BM_GameSceneColdLoad)->Unit(benchmark::kMillisecond);

/// The ground floor's lift button to the upper floor and the upper floor's back down; the lift
/// doors are closed, so each press switches at once.
SuperMarket::Object::IOLiftFloorButton* Button(const std::string& path) {
    engine::Node* n = engine::Node::FindByName(path);
    return n ? n->GetComponent<SuperMarket::Object::IOLiftFloorButton>() : nullptr;
}

// Steady frames on the ground floor after state.range(0) lift rides (half of them up, half
// down), each ride followed by 2 frames.
void BM_FrameAfterLiftRides(benchmark::State& state) {
    engine::Resources::UnloadAll();
    Load();
    Step(60);
    const auto rides = state.range(0);
    for (int64_t i = 0; i < rides; ++i) {
        const bool up = i % 2 == 0;
        auto* b =
            Button(up ? "Supermarket/Lift/Panel/Button 2" : "Upper Floor/Lift/Panel/Button 2");
        if (b == nullptr) {
            state.SkipWithError("no lift button in the scene");
            return;
        }
        b->OnTap({0.0f, 0.0f}, 0);
        Step(2);
    }
    Step(60);
    const int nodes = NodeCount();
    const bench::AllocationScope allocations;
    for (auto _ : state)
        Step();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
    state.counters["nodes"] = nodes;
    engine::Engine::Reset();
}
BENCHMARK(BM_FrameAfterLiftRides)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
