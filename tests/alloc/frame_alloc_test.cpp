// Heap allocations per steady frame of the supermarket room, counted by replacing the global
// operator new in this one binary. Play logic (no backend) must not allocate at all, with or
// without a finger dragging a good or the room, and neither must a frame drawn by the software
// renderer (the drawn frame's own counter is in bench_room).
//
// To see where a frame allocates: WOBBLEMART_ALLOC_TRACE=1 build/tests/frame_alloc_test
// prints a backtrace of every counted allocation.
#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "platform/headless/HeadlessBackend.h"

namespace {
// Only the test's own thread counts: workers (downloads, the mixer) do their own business.
thread_local bool counting = false;
thread_local long counted = 0;
bool trace = false;

void Count() {
    if (!counting) return;
    ++counted;
    if (trace) {
        counting = false;  // backtrace itself may allocate
        void* frames[24];
        const int n = backtrace(frames, 24);
        std::fprintf(stderr, "--- allocation %ld\n", counted);
        backtrace_symbols_fd(frames, n, STDERR_FILENO);
        counting = true;
    }
}
}  // namespace

// The replacements pair malloc with free; GCC sees only the new/free half once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too (std::stable_sort's buffer uses them): every plain new here pairs with
// the free below.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using engine::Engine;
using engine::InputEvent;

constexpr float kFrame = 1.0f / 60.0f;

class FrameAllocTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace = std::getenv("WOBBLEMART_ALLOC_TRACE") != nullptr;
        engine::InstallPointerDispatcher();
        app::InstallGameHooks();  // as the app does: the rooms' keeping
        // The rooms are kept in a fresh folder of this test's, never the user's own (ctest
        // runs tests in parallel processes, hence the process id).
        const std::string user =
            ::testing::TempDir() + "wobblemart-alloc-" + std::to_string(::getpid());
        std::filesystem::remove_all(user);
        engine::Application::SetPersistentDataPath(user);
        engine::Scenes::LoadSceneNow("GameScene");
        Settle(60);
    }
    void TearDown() override { Engine::Instance().SetBackend(nullptr); }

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
    static long Count(int frames, Before beforeFrame) {
        long total = 0;
        for (int i = 0; i < frames; ++i) {
            beforeFrame(i);
            counted = 0;
            counting = true;
            Engine::Instance().Step(kFrame);
            counting = false;
            total += counted;
        }
        return total;
    }
    // A finger that goes down at `at` and then circles slowly around it, one drag a frame.
    static long Drag(engine::Vector2 at, int warmFrames, int countedFrames) {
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
};

TEST_F(FrameAllocTest, PlayLogicAllocatesNothing) {
    EXPECT_EQ(Count(120, [](int) {}), 0);
}

TEST_F(FrameAllocTest, DraggingAGoodAllocatesNothing) {
    // The milk on the counter (as the supermarket scenario takes it); it must follow the finger.
    const engine::Vector2 at{-13.3f, 4.4f};
    engine::BoxCollider2D* touch =
        engine::Physics2D::OverlapPoint(at, engine::Physics2D::GetMask("Layer_9"));
    ASSERT_NE(touch, nullptr);
    const engine::Vector3 before = touch->node()->position();
    EXPECT_EQ(Drag(at, 60, 120), 0);
    EXPECT_GT(engine::Vector3::Distance(before, touch->node()->position()), 0.1f);
}

TEST_F(FrameAllocTest, DraggingTheRoomAllocatesNothing) {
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
    EXPECT_EQ(Drag(at, 60, 120), 0);
    EXPECT_GT(engine::Vector3::Distance(before, camera->position()), 0.1f);
}

TEST_F(FrameAllocTest, DrawnFrameAllocatesNothing) {
    platform::headless::HeadlessBackend backend(1280, 720);
    backend.SetRenderEveryFrame(true);
    Engine::Instance().SetBackend(&backend);
    Settle(10);
    EXPECT_EQ(Count(30, [](int) {}), 0);
    EXPECT_EQ(Drag({-13.3f, 4.4f}, 90, 60), 0);  // and with the milk in hand
}

}  // namespace
