// The game in a real window (run it under Xvfb, cores pinned, e.g.
// `xvfb-run -a -s "-screen 0 1280x720x24" taskset -c 0,1 build/bench/bench_window`):
// - the interval between presented frames while a finger drags a good across the supermarket,
//   paced by the game's clock at 60 Hz (p50, p95 and the longest, in ms);
// - start-up, exec to the first presented frame of the start screen, with the page cache as it
//   is (warm) and emptied first (cold; needs root to write /proc/sys/vm/drop_caches), and the
//   whole run of two frames, exit included;
// - the frame clock's wait alone, as it is and as it was.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "platform/sdl/SdlBackend.h"

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i =
        std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * double(v.size())) - 1));
    return v[i];
}

// A mouse event into SDL's queue, as the window system would deliver it.
void PushMouse(Uint32 type, engine::Vector2 world) {
    engine::Camera* cam = engine::Camera::main();
    const engine::Vector3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
    SDL_Event e{};
    e.type = type;
    const int x = static_cast<int>(s.x), y = static_cast<int>(720.0f - s.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

void BM_WindowDragFrameInterval(benchmark::State& state) {
    engine::Engine::Reset();
    engine::Scenes::Reset();
    engine::Log::SetConsole(false);
    engine::InstallPointerDispatcher();
    const std::string user = "/tmp/wobblemart-bench-window-" + std::to_string(::getpid());
    std::filesystem::remove_all(user);
    engine::Application::SetPersistentDataPath(user);
    platform::sdl::SdlOptions options;
    options.sound = false;
    platform::sdl::SdlBackend backend(options);
    if (!backend.ok()) {
        state.SkipWithError("no window (run under Xvfb)");
        return;
    }
    engine::Engine::Instance().SetBackend(&backend);
    engine::Time::targetFrameRate = 60;
    engine::Scenes::LoadSceneNow("GameScene");
    auto last = Clock::now();
    auto frame = [&] {
        const auto now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        engine::Engine::Instance().Step(dt);
    };
    for (int i = 0; i < 60; ++i)
        frame();
    // The milk on the counter, carried round in a slow circle.
    const engine::Vector2 at{-13.3f, 4.4f};
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    frame();
    std::vector<double> intervals;
    intervals.reserve(4096);
    long i = 0;
    auto previous = Clock::now();
    for (auto _ : state) {
        const float a = static_cast<float>(i++) * 0.05f;
        PushMouse(SDL_MOUSEMOTION, {at.x + 2.0f * std::cos(a), at.y - 1.0f + std::sin(a)});
        frame();
        const auto now = Clock::now();
        intervals.push_back(Millis(now - previous));
        previous = now;
    }
    PushMouse(SDL_MOUSEBUTTONUP, at);
    frame();
    state.counters["p50_ms"] = Percentile(intervals, 0.50);
    state.counters["p95_ms"] = Percentile(intervals, 0.95);
    state.counters["max_ms"] = Percentile(intervals, 1.0);
    engine::Engine::Instance().SetBackend(nullptr);
    engine::Engine::Reset();
    std::filesystem::remove_all(user);
}
BENCHMARK(BM_WindowDragFrameInterval)->Iterations(900)->Unit(benchmark::kMillisecond);

// The frame clock alone, side by side: 60 Hz deadlines one period apart, each frame 3 ms of
// work, then a wait for the deadline, as the window's pacing does it (arg 1) and as it did before
// (arg 0: a sleep of the whole milliseconds left, then a spin). Intervals as above.
void OldWaitUntil(Uint64 deadline) {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 now = SDL_GetPerformanceCounter();
    if (now >= deadline) return;
    const Uint64 ms = (deadline - now) * 1000 / freq;
    if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
    while (SDL_GetPerformanceCounter() < deadline) {
    }
}

void BM_FrameClock(benchmark::State& state) {
    const bool current = state.range(0) == 1;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / 60;
    Uint64 next = SDL_GetPerformanceCounter() + period;
    std::vector<double> intervals;
    intervals.reserve(4096);
    auto previous = Clock::now();
    for (auto _ : state) {
        const auto busyUntil = Clock::now() + std::chrono::milliseconds(3);
        while (Clock::now() < busyUntil) {
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now > next + period) next = now;  // late: start afresh, as the window does
        if (current)
            platform::sdl::SdlBackend::WaitUntil(next);
        else
            OldWaitUntil(next);
        next += period;
        const auto t = Clock::now();
        intervals.push_back(Millis(t - previous));
        previous = t;
    }
    intervals.erase(intervals.begin());
    state.counters["p50_ms"] = Percentile(intervals, 0.50);
    state.counters["p95_ms"] = Percentile(intervals, 0.95);
    state.counters["max_ms"] = Percentile(intervals, 1.0);
}
BENCHMARK(BM_FrameClock)->Arg(0)->Arg(1)->Iterations(600)->Unit(benchmark::kMillisecond);

// The binary started: the one built beside this program, or $WOBBLEMART_BINARY (another build,
// for a comparison in one run; a build without the first-frame line gives only whole runs).
const char* Binary() {
    const char* other = std::getenv("WOBBLEMART_BINARY");
    return other != nullptr && other[0] != '\0' ? other : WOBBLEMART_BINARY;
}

// Milliseconds from fork to the game's "first frame on screen" line (negative when it never
// came), and to the end of the whole run of two frames (`whole`, negative on failure).
double StartOnce(const std::string& user, double& whole) {
    int out[2];
    if (pipe(out) != 0) return -1.0;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        execl(Binary(), Binary(), "--scene", "StartScene", "--frames", "2", "--user-dir",
              user.c_str(), "--mute", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    double ms = -1.0;
    std::string seen;
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        seen.append(buf, static_cast<size_t>(n));
        if (ms < 0 && seen.find("first frame on screen") != std::string::npos)
            ms = Millis(Clock::now() - start);
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    whole = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Millis(Clock::now() - start) : -1.0;
    return ms;
}

void Start(benchmark::State& state, bool cold) {
    const std::string user = "/tmp/wobblemart-bench-start-" + std::to_string(::getpid());
    std::filesystem::remove_all(user);
    double whole = 0;
    StartOnce(user, whole);  // fills the raster cache, as any earlier run would have
    if (whole < 0) {
        state.SkipWithError("the game did not run (no display? run under Xvfb)");
        return;
    }
    std::vector<double> times, wholes;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            ::sync();
            std::ofstream drop("/proc/sys/vm/drop_caches");
            drop << "3\n";
            drop.close();
            if (!drop) {
                state.SkipWithError("cannot empty the page cache (needs root)");
                break;
            }
            state.ResumeTiming();
        }
        const double ms = StartOnce(user, whole);
        if (whole < 0) {
            state.SkipWithError("the game did not run");
            break;
        }
        if (ms >= 0) times.push_back(ms);
        wholes.push_back(whole);
        state.SetIterationTime((ms >= 0 ? ms : whole) / 1000.0);
    }
    state.counters["first_frame_median_ms"] = Percentile(times, 0.5);
    state.counters["first_frame_max_ms"] = Percentile(times, 1.0);
    state.counters["whole_run_median_ms"] = Percentile(wholes, 0.5);
    std::filesystem::remove_all(user);
}

void BM_WindowStartWarm(benchmark::State& state) {
    Start(state, false);
}
BENCHMARK(BM_WindowStartWarm)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowStartCold(benchmark::State& state) {
    Start(state, true);
}
BENCHMARK(BM_WindowStartCold)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
