// The shipped supermarket room: one frame of play logic (rooms, objects, puppets, palette), and
// one frame drawn by the software renderer that headless screenshots use.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "engine/services/Application.h"
#include "game/core/IObject.h"
#include "game/flow/RoomKeeper.h"
#include "game/supermarket/object/IOCheckout.h"
#include "game/supermarket/object/IOFood.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/shared/Renderer.h"
#include "support/AllocationCounter.h"

namespace {

void LoadRoom(const char* scene = "GameScene") {
    engine::Engine::Reset();
    engine::Scenes::Reset();
    engine::Log::SetConsole(false);
    engine::InstallPointerDispatcher();
    app::InstallGameHooks();  // as the app does: the rooms' keeping
    // The rooms start as the scene has them, and nothing is kept in the user's own folder.
    const std::string user = "/tmp/wobblemart-bench-" + std::to_string(::getpid());
    std::filesystem::remove_all(user);
    engine::Application::SetPersistentDataPath(user);
    engine::Scenes::LoadSceneNow(scene);
}

// Steady frames, with the heap allocations they make (all of the process's) as a counter.
void RunFrames(benchmark::State& state) {
    const bench::AllocationScope allocations;
    for (auto _ : state)
        engine::Engine::Instance().Step(1.0f / 60.0f);
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
}

void BM_SupermarketFrame(benchmark::State& state) {
    LoadRoom();
    for (int i = 0; i < 60; ++i)
        engine::Engine::Instance().Step(1.0f / 60.0f);  // settled
    RunFrames(state);
    engine::Engine::Reset();
}
BENCHMARK(BM_SupermarketFrame)->Unit(benchmark::kMicrosecond);

// The checkout busy: six goods riding the running belt. Every 60 frames the belt's holder is
// set back to where it started (one node move), so the goods never reach the end and drop off.
void BM_SupermarketCheckoutBusy(benchmark::State& state) {
    LoadRoom();
    auto step = [] { engine::Engine::Instance().Step(1.0f / 60.0f); };
    for (int i = 0; i < 60; ++i)
        step();
    engine::Node* beltNode = engine::Node::FindByName("Belt");
    auto* belt = beltNode ? beltNode->GetComponent<SuperMarket::Object::IOConveyorBelt>() : nullptr;
    if (belt == nullptr) {
        state.SkipWithError("no checkout belt in the scene");
        return;
    }
    int placed = 0;
    for (engine::Node* root : engine::Engine::Instance().Roots())
        for (auto* food : root->GetComponentsInChildren<SuperMarket::Object::IOFood>()) {
            if (placed == 6) break;
            food->SetParent(nullptr, nullptr);
            food->node()->SetPosition({59.0f + 0.7f * static_cast<float>(placed), 4.2f, 5.0f});
            belt->OnHandleInteractee(food);
            ++placed;
        }
    for (int i = 0; i < 20; ++i)
        step();  // the goods have slid onto the surface
    const engine::Vector3 home = belt->contents->localPosition();
    const bench::AllocationScope allocations;
    long frame = 0;
    for (auto _ : state) {
        if (++frame % 60 == 0) belt->contents->SetLocalPosition(home);
        step();
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
    state.counters["carried"] = static_cast<double>(belt->list.size());
    engine::Engine::Reset();
}
BENCHMARK(BM_SupermarketCheckoutBusy)->Unit(benchmark::kMicrosecond);

// One save of the rooms' keeper (every room's objects, the file written atomically), as it runs
// in the frame after a change has come to rest; two gift boxes made in play among them.
void BM_RoomKeeperSave(benchmark::State& state) {
    LoadRoom();
    for (int i = 0; i < 60; ++i)
        engine::Engine::Instance().Step(1.0f / 60.0f);
    Core::RoomKeeper* keeper = Core::RoomKeeper::Instance();
    engine::Node* box = nullptr;  // the hidden template
    for (engine::Node* root : engine::Engine::Instance().Roots())
        root->Walk([&](engine::Node* n) {
            if (box == nullptr && n->name == "Gift Box") box = n;
        });
    if (keeper == nullptr || box == nullptr) {
        state.SkipWithError("no rooms' keeper or gift box template in the scene");
        return;
    }
    for (int i = 0; i < 2; ++i) {
        engine::Node* made = engine::Instantiate(box, box->position(), 0.0f, box->parent());
        made->SetActive(true);
        made->GetComponent<Core::Enitites::IObject>()->madeFrom = box;
    }
    for (auto _ : state)
        if (!keeper->Save()) state.SkipWithError("the save failed");
    std::error_code ec;
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(Core::RoomKeeper::FilePath(), ec));
    engine::Engine::Reset();
}
BENCHMARK(BM_RoomKeeperSave)->Unit(benchmark::kMicrosecond);

void BM_SupermarketFrameDrawn(benchmark::State& state) {
    LoadRoom();
    platform::headless::HeadlessBackend backend(1280, 720);
    backend.SetRenderEveryFrame(true);
    engine::Engine::Instance().SetBackend(&backend);
    for (int i = 0; i < 60; ++i)
        engine::Engine::Instance().Step(1.0f / 60.0f);
    RunFrames(state);
    const auto& r = backend.renderer();
    state.counters["commands"] = static_cast<double>(r.lastCommandCount());
    state.counters["drawn"] = static_cast<double>(r.lastDrawnCount());
    state.counters["scaled"] = static_cast<double>(r.lastScaledCount());
    engine::Engine::Instance().SetBackend(nullptr);
    engine::Engine::Reset();
}
BENCHMARK(BM_SupermarketFrameDrawn)->Unit(benchmark::kMillisecond);

// Drawing alone: the settled room drawn again and again without a logic step in between, so
// the allocation counter sees only the renderer.
void BM_SupermarketDrawOnly(benchmark::State& state) {
    LoadRoom();
    platform::headless::HeadlessBackend backend(1280, 720);
    backend.SetRenderEveryFrame(true);
    engine::Engine::Instance().SetBackend(&backend);
    for (int i = 0; i < 60; ++i)
        engine::Engine::Instance().Step(1.0f / 60.0f);
    // Turned pictures get textures of their own once their angle has held for a few frames.
    for (int i = 0; i < 20; ++i)
        backend.Render();
    const bench::AllocationScope allocations;
    for (auto _ : state)
        backend.Render();
    state.counters["allocs_per_frame"] =
        static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
    engine::Engine::Instance().SetBackend(nullptr);
    engine::Engine::Reset();
}
BENCHMARK(BM_SupermarketDrawOnly)->Unit(benchmark::kMillisecond);

// The start screen: UI text and buttons over a picture, drawn.
void BM_StartScreenFrameDrawn(benchmark::State& state) {
    LoadRoom("StartScene");
    platform::headless::HeadlessBackend backend(1280, 720);
    backend.SetRenderEveryFrame(true);
    engine::Engine::Instance().SetBackend(&backend);
    for (int i = 0; i < 60; ++i)
        engine::Engine::Instance().Step(1.0f / 60.0f);
    RunFrames(state);
    engine::Engine::Instance().SetBackend(nullptr);
    engine::Engine::Reset();
}
BENCHMARK(BM_StartScreenFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
