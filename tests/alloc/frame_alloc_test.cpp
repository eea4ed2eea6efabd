// Heap allocations per steady frame, counted on every thread of the process: this binary
// replaces the allocator's entry points (bench/support's counter), so SDL, the C++ library and
// every worker thread count as much as our own code. Play logic (no backend) must not allocate,
// with or without a finger dragging a good or the room, and neither must a frame drawn by the
// software renderer, in every room and in every scene of the build list.
//
// To see where a frame allocates: WOBBLEMART_ALLOC_TRACE=1 build/tests/frame_alloc_test
// prints a backtrace of every counted allocation.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/SceneManager.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/AllocationCounter.h"

namespace {

using engine::Engine;
using engine::InputEvent;

constexpr float kFrame = 1.0f / 60.0f;

// Counted allocations are only those made while a counted frame runs, on any thread.
std::atomic<bool> counting{false};

void Trace(uint64_t n) {
    if (!counting.load(std::memory_order_relaxed)) return;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    std::fprintf(stderr, "--- allocation %llu\n", static_cast<unsigned long long>(n));
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

class FrameAllocTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("WOBBLEMART_ALLOC_TRACE") != nullptr) bench::SetAllocationObserver(Trace);
        engine::InstallPointerDispatcher();
        // The rooms are kept in a fresh folder of this test's, never the user's own (ctest
        // runs tests in parallel processes, hence the process id).
        user_ = ::testing::TempDir() + "wobblemart-alloc-" + std::to_string(::getpid());
        std::filesystem::remove_all(user_);
        engine::Application::SetPersistentDataPath(user_);
        engine::PlayerPrefs::Reset();
    }
    void TearDown() override {
        bench::SetAllocationObserver(nullptr);
        Engine::Instance().SetBackend(nullptr);
        backend_.reset();
        Engine::Reset();
        Core::SceneManager::Reset();
        std::filesystem::remove_all(user_);
    }

    static void Load(const std::string& scene) {
        ASSERT_TRUE(engine::Scenes::LoadSceneNow(scene)) << scene;
        Settle(60);
    }
    /// From now on every frame is drawn by the software renderer, as headless screenshots are.
    void Draw() {
        backend_ = std::make_unique<platform::headless::HeadlessBackend>(1280, 720);
        backend_->SetRenderEveryFrame(true);
        Engine::Instance().SetBackend(backend_.get());
    }
    static void Settle(int frames) {
        for (int i = 0; i < frames; ++i)
            Engine::Instance().Step(kFrame);
    }
    static void Pointer(InputEvent::Kind kind, engine::Vector2 world) {
        engine::Camera* cam = engine::Camera::main();
        ASSERT_NE(cam, nullptr);
        const engine::Vector3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
        InputEvent e;
        e.kind = kind;
        e.pointerId = 0;
        e.screenPosition = {s.x, s.y};
        Engine::Instance().QueueInput(e);
    }
    // Allocations over `frames` frames, each after `beforeFrame(i)`.
    template <class Before>
    static uint64_t Count(int frames, Before beforeFrame) {
        uint64_t total = 0;
        for (int i = 0; i < frames; ++i) {
            beforeFrame(i);
            counting = true;
            const bench::AllocationScope scope;
            Engine::Instance().Step(kFrame);
            total += scope.count();
            counting = false;
        }
        return total;
    }
    static uint64_t Count(int frames) {
        return Count(frames, [](int) {});
    }
    // A finger that goes down at `at` and then circles slowly around it, one drag a frame.
    static uint64_t Drag(engine::Vector2 at, int warmFrames, int countedFrames) {
        auto circle = [at](int i) {
            const float a = static_cast<float>(i) * 0.1f;
            return engine::Vector2{at.x + 0.6f * std::cos(a), at.y + 0.3f * std::sin(a)};
        };
        Pointer(InputEvent::Kind::PointerDown, at);
        Settle(1);
        for (int i = 0; i < warmFrames; ++i) {
            Pointer(InputEvent::Kind::PointerDrag, circle(i));
            Settle(1);
        }
        return Count(countedFrames, [&](int i) {
            Pointer(InputEvent::Kind::PointerDrag, circle(warmFrames + i));
        });
    }

    std::string user_;
    std::unique_ptr<platform::headless::HeadlessBackend> backend_;
};

TEST_F(FrameAllocTest, PlayLogicAllocatesNothing) {
    Load("GameScene");
    EXPECT_EQ(Count(120), 0u);
}

TEST_F(FrameAllocTest, DraggingAGoodAllocatesNothing) {
    Load("GameScene");
    // The milk on the counter (as the supermarket scenario takes it); it must follow the finger.
    const engine::Vector2 at{-13.3f, 4.4f};
    engine::BoxCollider2D* touch =
        engine::Physics2D::OverlapPoint(at, engine::Physics2D::GetMask("Layer_9"));
    ASSERT_NE(touch, nullptr);
    const engine::Vector3 before = touch->node()->position();
    EXPECT_EQ(Drag(at, 60, 120), 0u);
    EXPECT_GT(engine::Vector3::Distance(before, touch->node()->position()), 0.1f);
}

TEST_F(FrameAllocTest, DraggingTheRoomAllocatesNothing) {
    Load("GameScene");
    // A spot in view where no good is: the finger scrolls the room.
    engine::Vector2 at{1e9f, 0.0f};
    for (float y = 4.0f; y > -4.0f && at.x == 1e9f; y -= 0.5f)
        for (float x = -6.0f; x < 6.0f; x += 0.5f)
            if (engine::Physics2D::OverlapPoint({x, y}, engine::Physics2D::GetMask("Layer_9")) ==
                nullptr) {
                at = {x, y};
                break;
            }
    ASSERT_NE(at.x, 1e9f);
    engine::Node* camera = engine::Camera::main()->node();
    const engine::Vector3 before = camera->position();
    EXPECT_EQ(Drag(at, 60, 120), 0u);
    EXPECT_GT(engine::Vector3::Distance(before, camera->position()), 0.1f);
}

TEST_F(FrameAllocTest, DrawnFrameWithAGoodInHandAllocatesNothing) {
    Load("GameScene");
    Draw();
    Settle(10);
    EXPECT_EQ(Drag({-13.3f, 4.4f}, 90, 60), 0u);
}

// Every scene of the build list as it first shows (the start screen with its consent dialog
// over it, since no consent is stored yet), drawn.
TEST_F(FrameAllocTest, EverySceneOfTheBuildListDrawnAllocatesNothing) {
    ASSERT_TRUE(engine::Scenes::LoadBuildList());
    ASSERT_GE(engine::Scenes::sceneCountInBuildSettings(), 3);
    for (int i = 0; i < engine::Scenes::sceneCountInBuildSettings(); ++i) {
        const std::string scene = engine::Scenes::NameOfBuildIndex(i);
        Load(scene);
        Draw();
        // Every picture of the scene's animations made once, turned and tinted ones held.
        Settle(300);
        EXPECT_EQ(Count(60), 0u) << scene;
        Engine::Instance().SetBackend(nullptr);
        Engine::Reset();
        Core::SceneManager::Reset();
    }
}

// Each room of the play scene (the upper floor's two gift papers share one picture, one of
// them tinted), drawn.
TEST_F(FrameAllocTest, EveryRoomDrawnAllocatesNothing) {
    Load("GameScene");
    std::vector<Core::Systems::InteractiveSystem*> rooms;
    for (engine::Node* root : Engine::Instance().Roots())
        for (auto* room : root->GetComponentsInChildren<Core::Systems::InteractiveSystem>(true))
            rooms.push_back(room);
    ASSERT_GE(rooms.size(), 2u);
    Draw();
    for (Core::Systems::InteractiveSystem* room : rooms) {
        Core::SceneManager::SetScene(room);
        Settle(300);
        ASSERT_EQ(Core::SceneManager::Instance()->currentISystem.get(), room);
        EXPECT_EQ(Count(60), 0u) << room->node()->name;
    }
}

}  // namespace
