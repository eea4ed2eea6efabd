/*
 * Carries one run of the game from parsed options to an exit code. Run sets up the services, makes
 * the backend, loads the first scene, follows the script if there is one, then spends the
 * remaining frames in a counted loop or in the backend's own. Each input command queues its events
 * on the engine and runs a frame after each, so the next command meets the result. Failures inside
 * a script travel up as a text reason, empty meaning success, until RunScript puts the line number
 * in front. The engine holds a plain pointer into the backend, which ties the order of start and
 * teardown together.
 */
#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "app/DataLocation.h"
#include "app/Dump.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/render/Camera.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/DialogAnswers.h"
#include "engine/services/ParentSwitches.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/Random.h"
#include "engine/services/WebViewHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIActions.h"
#include "game/flow/RoomKeeper.h"
#include "platform/shared/DesktopSystem.h"

namespace app {

namespace {

// For events that carry nothing but their kind; the caller runs the frame that takes them in.
void Queue(engine::InputEvent::Kind kind) {
    engine::InputEvent e;
    e.kind = kind;
    engine::Engine::Instance().QueueInput(e);
}

}  // namespace

void InstallGameHooks() {
    Core::IRoomKeeping::Install(&Core::RoomKeeper::Keeping());
}

namespace {
// The mask clears the top bit, so the cast gives 0 to 2147483647 and never a negative number:
// 0xFFFFFFFF becomes 2147483647.
int FreshSeed() {
    std::random_device system;
    return static_cast<int>(system() & 0x7FFFFFFFu);
}
}  // namespace

Runner::Runner(Options options) : options_(std::move(options)) {}

// The backend goes last because Run gave the engine a plain pointer into it, and Reset must not
// run with that pointer dangling. This also works when Run ended early: resetting an empty
// backend_ does nothing.
Runner::~Runner() {
    engine::PlayerPrefs::Save();
    engine::Engine::Reset();
    backend_.reset();
}

// The order matters. The data root comes before the config file that is read from it, the
// command-line assignments come after that file so that they lie on top, and the audio levels are
// copied out only once the switches have been applied.
void Runner::Setup() {
    // First, so that every folder and file the run touches follows the desktop's rules.
    platform::shared::InstallDesktopSystem();
    std::string data = options_.dataDir.empty()
                           ? DataDirBeside(ProgramDir(), engine::Resources::DataRoot())
                           : options_.dataDir;
    engine::Resources::SetDataRoot(data);
    engine::Application::SetDataPath(data);
    if (!options_.userDir.empty()) engine::Application::SetPersistentDataPath(options_.userDir);
    engine::Config::Load(data + "/config.json");
    for (const auto& c : options_.config)
        engine::Config::Override(c);
    engine::ParentSwitches::Apply();
    engine::AudioListener::mute = engine::ParentSwitches::mute();
    engine::AudioListener::musicVolume = engine::ParentSwitches::musicVolume();
    engine::AudioListener::effectsVolume = engine::ParentSwitches::effectsVolume();
    // Every on-screen button pops when pressed, unless its data names another sound or none.
    engine::Selectable::defaultClickSound = "Audio/button";
    // Without --seed every run draws differently (a parental question learnt at one start must
    // not come back at the next); the seed is logged so that a run can be repeated.
    const int seed = options_.seed ? *options_.seed : FreshSeed();
    // Seeded here, before Run loads the first scene, so that whatever the scene draws while
    // loading already follows the seed.
    engine::Random::InitState(seed);
    if (!options_.seed)
        engine::Log::Info("Random seed " + std::to_string(seed) + " (--seed " +
                          std::to_string(seed) + " repeats it)");
    if (options_.headless) {
        // Reproducible runs (native and browser alike): a fixed wall clock, 2026-01-01 12:00:00
        // UTC, and identifiers from the seed, in a stream apart from the game's random numbers.
        engine::DeviceClock::SetClock([] { return std::time_t{1767268800}; });
        // The lambda owns its generator and is mutable, so each call goes on where the last one
        // stopped: the first identifier takes draws 1 to 16, the second 17 to 32. Without that
        // kept state every identifier would be the same.
        engine::DeviceClock::SetIdentifierSource(
            [ids = std::mt19937(static_cast<std::mt19937::result_type>(seed))]() mutable {
                unsigned char bytes[16];
                for (unsigned char& b : bytes)
                    b = static_cast<unsigned char>(ids() & 0xFF);
                return engine::DeviceClock::FormatIdentifier(bytes);
            });
    }
    engine::Screen::width = options_.width;
    engine::Screen::height = options_.height;
    // Without a fixed step dt_ keeps its 1/60. Frame then ignores it, but the seconds command
    // still divides by it.
    if (options_.fixedDt) dt_ = *options_.fixedDt;
    engine::InstallPointerDispatcher();
    InstallGameHooks();
}

void Runner::Frame() {
    // With a fixed step the backend's clock is not read at all, so game time depends only on the
    // number of frames.
    float dt = options_.fixedDt ? dt_ : backend_->FrameTime();
    engine::Engine::Instance().Step(dt);
    // Headless runs never wait, so they go as fast as the machine allows; a window is paced even
    // with a fixed step.
    if (!options_.headless) backend_->Pace();
}

// Queues one pointer event and runs the frame that handles it. World coordinates are taken at z 0
// and converted with the main camera as it stands at this call. Returns false only when that
// camera is needed and missing, and then nothing is queued and no frame runs.
bool Runner::PointerAt(int id, bool screen, float x, float y, int kind) {
    engine::Vector2 p{x, y};
    if (!screen) {
        engine::Camera* cam = engine::Camera::main();
        if (cam == nullptr) return false;
        engine::Vector3 s = cam->WorldToScreenPoint({x, y, 0});
        p = {s.x, s.y};
    }
    engine::InputEvent e;
    e.kind = static_cast<engine::InputEvent::Kind>(kind);
    e.pointerId = id;
    e.screenPosition = p;
    engine::Engine::Instance().QueueInput(e);
    Frame();
    return true;
}

bool Runner::RunScript(const std::vector<ScriptCommand>& commands, std::string& error) {
    for (const auto& c : commands) {
        const std::string why = Execute(c);
        if (!why.empty()) {
            error = "line " + std::to_string(c.line) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string Runner::ExecutePointer(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    const int down = static_cast<int>(engine::InputEvent::Kind::PointerDown);
    const int drag = static_cast<int>(engine::InputEvent::Kind::PointerDrag);
    const int up = static_cast<int>(engine::InputEvent::Kind::PointerUp);
    const std::string noCamera = "no camera to convert world coordinates";
    switch (c.kind) {
        case K::Down:
        case K::Drag:
        case K::Up:
            if (!PointerAt(c.pointerId, c.screen, c.x, c.y,
                           c.kind == K::Down   ? down
                           : c.kind == K::Drag ? drag
                                               : up))
                return noCamera;
            break;
        // Sent as pointer -1 whatever pointerId the command holds, which keeps it apart from the
        // pointer 0 of a tap.
        case K::Move:
            if (!PointerAt(-1, c.screen, c.x, c.y,
                           static_cast<int>(engine::InputEvent::Kind::PointerMove)))
                return noCamera;
            break;
        // Always in world units. From x 0 to x2 8 with a count of 4, the drags land on 2, 4, 6 and
        // 8 and the release on 8: six frames with the press. A count of 0 skips the loop, and so
        // the division, leaving a press and a release at the end point.
        case K::Swipe:
            if (!PointerAt(c.pointerId, false, c.x, c.y, down)) return noCamera;
            for (long i = 1; i <= c.count; ++i) {
                float t = static_cast<float>(i) / static_cast<float>(c.count);
                PointerAt(c.pointerId, false, c.x + (c.x2 - c.x) * t, c.y + (c.y2 - c.y) * t, drag);
            }
            PointerAt(c.pointerId, false, c.x2, c.y2, up);
            break;
        // Press and release get a frame each, so the game sees the pointer held for one step.
        case K::Tap:
            if (!PointerAt(0, c.screen, c.x, c.y, down)) return noCamera;
            PointerAt(0, c.screen, c.x, c.y, up);
            break;
        default:
            break;
    }
    return {};
}

// A click tries the button first, so a node with both a button and a toggle only has its button
// pressed. A returned reason means no frame was run; a toggle that is not interactable still
// counts as success and spends its frame.
std::string Runner::ExecuteOnNode(const ScriptCommand& c) {
    engine::Node* n = engine::Node::FindByName(c.text);
    if (n == nullptr) return "no active node '" + c.text + "'";
    if (c.kind == ScriptCommand::Kind::Invoke) {
        if (!engine::UIActions::Invoke(n, c.binding, ""))
            return "'" + c.binding + "' cannot be run on '" + c.text + "'";
    } else if (auto* b = n->GetComponent<engine::Button>()) {
        b->Press();
    } else if (auto* t = n->GetComponent<engine::Toggle>()) {
        // As a finger's: a toggle that only shows a state does not change.
        if (t->IsInteractable()) t->SetIsOn(!t->isOn());
    } else {
        return "'" + c.text + "' is not a clickable button";
    }
    Frame();
    return {};
}

std::string Runner::Execute(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    switch (c.kind) {
        // A quit request ends the wait early and is not an error.
        case K::Frames:
            for (long i = 0; i < c.count && !engine::Engine::Instance().quitRequested(); ++i)
                Frame();
            break;
        case K::Seconds: {
            // Rounded, not cut off: 0.5 seconds divided by the float 1/60 comes out just under 30,
            // and truncation would lose a frame. 0.005 seconds rounds to no frame at all. Without
            // a fixed step this is still a count of frames, however long each one lasts.
            long n = std::lround(c.seconds / dt_);
            for (long i = 0; i < n; ++i)
                Frame();
            break;
        }
        case K::Down:
        case K::Drag:
        case K::Up:
        case K::Move:
        case K::Swipe:
        case K::Tap:
            return ExecutePointer(c);
        case K::Click:
        case K::Invoke:
            return ExecuteOnNode(c);
        case K::KeyBack:
            Queue(engine::InputEvent::Kind::BackKey);
            Frame();
            break;
        case K::Key: {
            engine::InputEvent e;
            e.kind = engine::InputEvent::Kind::Key;
            // The key code travels in count, the field that holds the number of frames for other
            // commands.
            e.key = static_cast<int>(c.count);
            engine::Engine::Instance().QueueInput(e);
            Frame();
            break;
        }
        case K::Pause:
            Queue(engine::InputEvent::Kind::Pause);
            Frame();
            break;
        case K::Resume:
            Queue(engine::InputEvent::Kind::Resume);
            Frame();
            break;
        // Runs no frame, so the answer is already stored when the next command steps the game.
        case K::Answer:
            engine::DialogAnswers::Push(c.text);
            break;
        case K::FollowLink: {
            engine::IWebViewHost* host = engine::GetWebViewHost();
            if (host == nullptr || !host->isShown())
                return "no web page is shown to follow a link on";
            host->FollowLink(c.text);
            Frame();
            break;
        }
        // No frame follows the load, so a dump placed next shows the scene before its first step.
        case K::Scene:
            if (!engine::Scenes::LoadSceneNow(c.text)) return "scene '" + c.text + "' did not load";
            break;
        case K::Dump:
            if (!WriteDump(c.text)) return "cannot write dump " + c.text;
            break;
        case K::Screenshot:
            if (!backend_->Screenshot(c.text)) return "cannot write screenshot " + c.text;
            break;
        case K::Resize:
            // A backend that does not override ResizeWindow returns false, which ends the script
            // here.
            if (!backend_->ResizeWindow(c.width, c.height))
                return "resize needs a window (run without --headless)";
            Frame();
            break;
    }
    return {};
}

int Runner::Run() {
    Setup();
    backend_ = MakeBackend(options_);
    if (!backend_) return 1;
    // Must come before the scene is loaded, and backend_ must outlive the engine's use of it; the
    // destructor sees to that.
    engine::Engine::Instance().SetBackend(&backend_->engineBackend());
    std::string scene = options_.scene.empty() ? "0" : options_.scene;
    if (!engine::Scenes::LoadSceneNow(scene)) {
        std::fprintf(stderr, "wobblemart: the scene '%s' could not be loaded\n", scene.c_str());
        return 1;
    }
    int code = 0;
    // A script drives a window too (tests of the real window: its resizing, full screen).
    if (!options_.script.empty()) {
        auto text = engine::ReadFile(options_.script);
        std::string error;
        if (!text) {
            std::fprintf(stderr, "wobblemart: cannot read script %s\n", options_.script.c_str());
            return 1;
        }
        auto commands = ParseScript(*text, error);
        // When parsing fails, the first test is enough and the error is the parser's; otherwise
        // RunScript fills it in. Either way only the exit code changes, so the frames, dump and
        // screenshot below still happen.
        if (!commands || !RunScript(*commands, error)) {
            std::fprintf(stderr, "wobblemart: %s: %s\n", options_.script.c_str(), error.c_str());
            code = 1;
        }
    }
    if (options_.headless || !options_.script.empty()) {
        // Headless without a script runs 1 frame by default; after a script the default is 0,
        // since the script has run its own. An explicit count of 10 means 10 more frames after the
        // script.
        long frames = options_.frames.value_or(options_.script.empty() ? 1 : 0);
        for (long i = 0; i < frames && !engine::Engine::Instance().quitRequested(); ++i)
            Frame();
    } else {
        // Captured by value: in the browser the loop outlives this call.
        backend_->Loop([this, limit = options_.frames.value_or(-1), i = 0L]() mutable {
            // A limit of -1 means no limit. The test comes before the frame, so a limit of 3 runs
            // frames for i = 0, 1 and 2 and the fourth call ends the loop.
            if (engine::Engine::Instance().quitRequested() || (limit >= 0 && i >= limit))
                return false;
            ++i;
            Frame();
            return true;
        });
    }
    // Each output is tried on its own: a dump that fails sets the code to 1 but does not hold back
    // the screenshot.
    if (!options_.dump.empty() && !WriteDump(options_.dump)) code = 1;
    if (!options_.screenshot.empty() && !backend_->Screenshot(options_.screenshot)) code = 1;
    return code;
}

}  // namespace app
