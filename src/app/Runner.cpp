#include "app/Runner.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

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
#include "platform/desktop/DesktopSystem.h"

namespace app {

namespace {

void Queue(engine::InputEvent::Kind kind) {
    engine::InputEvent e;
    e.kind = kind;
    engine::Engine::Instance().QueueInput(e);
}

}  // namespace

Runner::Runner(Options options) : options_(std::move(options)) {}

Runner::~Runner() {
    engine::PlayerPrefs::Save();
    engine::Engine::Reset();
    backend_.reset();
}

void Runner::Setup() {
    // First, so that every folder and file the run touches follows the desktop's rules.
    platform::desktop::InstallDesktopSystem();
    std::string data = options_.dataDir.empty() ? engine::Resources::DataRoot() : options_.dataDir;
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
    engine::Random::InitState(options_.seed.value_or(engine::Random::DEFAULT_SEED));
    if (options_.headless) {
        // Reproducible runs (native and browser alike): a fixed wall clock, 2026-01-01 12:00:00
        // UTC, and identifiers from the seed, in a stream apart from the game's random numbers.
        engine::DeviceClock::SetClock([] { return std::time_t{1767268800}; });
        engine::DeviceClock::SetIdentifierSource(
            [ids = std::mt19937(static_cast<std::mt19937::result_type>(
                 options_.seed.value_or(engine::Random::DEFAULT_SEED)))]() mutable {
                unsigned char bytes[16];
                for (unsigned char& b : bytes)
                    b = static_cast<unsigned char>(ids() & 0xFF);
                return engine::DeviceClock::FormatIdentifier(bytes);
            });
    }
    engine::Screen::width = options_.width;
    engine::Screen::height = options_.height;
    if (options_.fixedDt) dt_ = *options_.fixedDt;
    engine::InstallPointerDispatcher();
}

void Runner::Frame() {
    float dt = options_.fixedDt ? dt_ : backend_->FrameTime();
    engine::Engine::Instance().Step(dt);
    if (!options_.headless) backend_->Pace();
}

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

void Runner::Add(int line, long count, std::function<Outcome(long)> run) {
    if (count <= 0) return;
    Step s;
    s.line = line;
    s.count = count;
    s.run = std::move(run);
    steps_.push_back(std::move(s));
}

void Runner::ExpandPointer(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    const int down = static_cast<int>(engine::InputEvent::Kind::PointerDown);
    const int drag = static_cast<int>(engine::InputEvent::Kind::PointerDrag);
    const int up = static_cast<int>(engine::InputEvent::Kind::PointerUp);
    const int move = static_cast<int>(engine::InputEvent::Kind::PointerMove);
    auto at = [this](int id, bool screen, float x, float y, int kind) {
        return PointerAt(id, screen, x, y, kind)
                   ? Outcome{}
                   : Outcome{"no camera to convert world coordinates"};
    };
    switch (c.kind) {
        case K::Down:
        case K::Drag:
        case K::Up:
        case K::Move: {
            const int kind = c.kind == K::Down   ? down
                             : c.kind == K::Drag ? drag
                             : c.kind == K::Up   ? up
                                                 : move;
            const int id = c.kind == K::Move ? -1 : c.pointerId;
            Add(c.line, 1, [=](long) { return at(id, c.screen, c.x, c.y, kind); });
            break;
        }
        case K::Swipe:
            Add(c.line, 1, [=](long) { return at(c.pointerId, false, c.x, c.y, down); });
            Add(c.line, c.count, [=](long i) {
                const float t = static_cast<float>(i + 1) / static_cast<float>(c.count);
                at(c.pointerId, false, c.x + (c.x2 - c.x) * t, c.y + (c.y2 - c.y) * t, drag);
                return Outcome{};
            });
            Add(c.line, 1, [=](long) {
                at(c.pointerId, false, c.x2, c.y2, up);
                return Outcome{};
            });
            break;
        case K::Tap:
            Add(c.line, 1, [=](long) { return at(0, c.screen, c.x, c.y, down); });
            Add(c.line, 1, [=](long) {
                at(0, c.screen, c.x, c.y, up);
                return Outcome{};
            });
            break;
        default:
            break;
    }
}

std::string Runner::ExecuteOnNode(const ScriptCommand& c) {
    engine::Node* n = engine::Node::FindByName(c.text);
    if (n == nullptr) return "no active node '" + c.text + "'";
    if (c.kind == ScriptCommand::Kind::Invoke) {
        if (!engine::UIActions::Invoke(n, c.binding, ""))
            return "'" + c.binding + "' cannot be run on '" + c.text + "'";
    } else if (auto* b = n->GetComponent<engine::Button>()) {
        b->Press();
    } else if (auto* t = n->GetComponent<engine::Toggle>()) {
        t->SetIsOn(!t->isOn());
    } else {
        return "'" + c.text + "' is not a clickable button";
    }
    Frame();
    return {};
}

void Runner::Expand(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    auto once = [this, &c](std::function<std::string()> f) {
        Add(c.line, 1, [f = std::move(f)](long) { return Outcome{f()}; });
    };
    switch (c.kind) {
        case K::Frames:
            Add(c.line, c.count, [this](long) {
                if (!engine::Engine::Instance().quitRequested()) Frame();
                return Outcome{};
            });
            break;
        case K::Seconds:
            Add(c.line, std::lround(c.seconds / dt_), [this](long) {
                Frame();
                return Outcome{};
            });
            break;
        case K::Down:
        case K::Drag:
        case K::Up:
        case K::Move:
        case K::Swipe:
        case K::Tap:
            ExpandPointer(c);
            break;
        case K::Click:
        case K::Invoke:
            once([this, c] { return ExecuteOnNode(c); });
            break;
        case K::KeyBack:
            once([this] {
                Queue(engine::InputEvent::Kind::BackKey);
                Frame();
                return std::string();
            });
            break;
        case K::Key:
            once([this, key = c.count] {
                engine::InputEvent e;
                e.kind = engine::InputEvent::Kind::Key;
                e.key = static_cast<int>(key);
                engine::Engine::Instance().QueueInput(e);
                Frame();
                return std::string();
            });
            break;
        case K::Pause:
        case K::Resume:
            once([this, pause = c.kind == K::Pause] {
                Queue(pause ? engine::InputEvent::Kind::Pause : engine::InputEvent::Kind::Resume);
                Frame();
                return std::string();
            });
            break;
        case K::Answer:
            once([text = c.text] {
                engine::DialogAnswers::Push(text);
                return std::string();
            });
            break;
        case K::FollowLink:
            once([this, url = c.text] {
                engine::IWebViewHost* host = engine::GetWebViewHost();
                if (host == nullptr || !host->isShown())
                    return std::string("no web page is shown to follow a link on");
                host->FollowLink(url);
                Frame();
                return std::string();
            });
            break;
        case K::Scene:
            once([name = c.text] {
                return engine::Scenes::LoadSceneNow(name) ? std::string()
                                                          : "scene '" + name + "' did not load";
            });
            break;
        case K::Dump:
            once([file = c.text] {
                return WriteDump(file) ? std::string() : "cannot write dump " + file;
            });
            break;
        case K::Screenshot:
            Add(c.line, 1, [this, file = c.text](long) {
                if (!backend_->ReadyToCapture()) return Outcome{{}, true};
                return Outcome{backend_->Screenshot(file) ? std::string()
                                                          : "cannot write screenshot " + file};
            });
            break;
        case K::Resize:
            once([this, w = c.width, h = c.height] {
                if (!backend_->ResizeWindow(w, h))
                    return std::string("resize needs a window (run without --headless)");
                Frame();
                return std::string();
            });
            break;
    }
}

void Runner::ExpandEnd() {
    const long frames = options_.frames.value_or(options_.script.empty() ? 1 : 0);
    Add(0, frames, [this](long) {
        if (!engine::Engine::Instance().quitRequested()) Frame();
        return Outcome{};
    });
    if (!options_.dump.empty())
        Add(0, 1, [this](long) {
            if (!WriteDump(options_.dump)) code_ = 1;
            return Outcome{};
        });
    if (!options_.screenshot.empty())
        Add(0, 1, [this](long) {
            if (!backend_->ReadyToCapture()) return Outcome{{}, true};
            if (!backend_->Screenshot(options_.screenshot)) code_ = 1;
            return Outcome{};
        });
}

bool Runner::Advance() {
    for (;;) {
        if (steps_.empty()) {
            if (nextCommand_ < commands_.size()) {
                Expand(commands_[nextCommand_++]);
            } else if (!endExpanded_) {
                endExpanded_ = true;
                ExpandEnd();
            } else {
                return false;
            }
            continue;
        }
        if (backend_->Busy()) return true;
        Step& s = steps_.front();
        Outcome o = s.run(s.next);
        if (o.wait) return true;
        if (!o.error.empty()) {
            std::fprintf(stderr, "wobblemart: %s: line %d: %s\n", options_.script.c_str(), s.line,
                         o.error.c_str());
            code_ = 1;
            // The rest of the script is dropped; the run still ends with its dump.
            steps_.clear();
            nextCommand_ = commands_.size();
            continue;
        }
        if (++s.next >= s.count) steps_.pop_front();
    }
}

int Runner::Run() {
    Setup();
    backend_ = MakeBackend(options_);
    if (!backend_) return 1;
    engine::Engine::Instance().SetBackend(&backend_->engineBackend());
    std::string scene = options_.scene.empty() ? "0" : options_.scene;
    if (!engine::Scenes::LoadSceneNow(scene)) {
        std::fprintf(stderr, "wobblemart: the scene '%s' could not be loaded\n", scene.c_str());
        backend_->Finished(1);
        return 1;
    }
    // A script drives a window too (tests of the real window: its resizing, full screen).
    if (!options_.script.empty()) {
        auto text = engine::ReadFile(options_.script);
        std::string error;
        if (!text) {
            std::fprintf(stderr, "wobblemart: cannot read script %s\n", options_.script.c_str());
            backend_->Finished(1);
            return 1;
        }
        auto commands = ParseScript(*text, error);
        if (!commands) {
            std::fprintf(stderr, "wobblemart: %s: %s\n", options_.script.c_str(), error.c_str());
            code_ = 1;
        } else {
            commands_ = std::move(*commands);
        }
    }
    if (options_.headless || !options_.script.empty()) {
        // The browser comes back here between its frames; the desktop runs it all at once.
        backend_->Loop([this] {
            if (Advance()) return true;
            backend_->Finished(code_);
            return false;
        });
        return code_;
    }
    // Captured by value: in the browser the loop outlives this call.
    backend_->Loop([this, limit = options_.frames.value_or(-1), i = 0L]() mutable {
        if (engine::Engine::Instance().quitRequested() || (limit >= 0 && i >= limit)) return false;
        ++i;
        Frame();
        return true;
    });
    if (!options_.dump.empty() && !WriteDump(options_.dump)) code_ = 1;
    if (!options_.screenshot.empty() && !backend_->Screenshot(options_.screenshot)) code_ = 1;
    return code_;
}

}  // namespace app
