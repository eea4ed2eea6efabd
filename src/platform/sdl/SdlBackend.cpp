#include "platform/sdl/SdlBackend.h"

#include <SDL_image.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Keyboard.h"
#include "platform/sdl/SdlMixer.h"
#include "platform/shared/RecordingMixer.h"
#include "platform/shared/Renderer.h"

namespace platform::sdl {

bool SdlOptions::ParseFlag(std::string_view flag) {
    if (flag == "--fullscreen") return fullscreen = true, true;
    if (flag == "--windowed") return fullscreen = false, true;
    if (flag == "--no-vsync") return vsync = false, true;
    if (flag == "--renderer=software") return renderer = RendererChoice::Software, true;
    if (flag == "--renderer=hardware") return renderer = RendererChoice::Hardware, true;
    if (flag.rfind("--window-size=", 0) == 0)
        flag.remove_prefix(14);
    else
        return false;
    auto x = flag.find('x');
    if (x == std::string_view::npos) return false;
    int w = 0, h = 0;
    std::from_chars(flag.data(), flag.data() + x, w);
    std::from_chars(flag.data() + x + 1, flag.data() + flag.size(), h);
    if (w <= 0 || h <= 0) return false;
    width = w;
    height = h;
    return true;
}

bool MachineHasGpu() {
#ifdef __linux__
    // A GPU the user may draw with shows as a render node; without one, Mesa would only
    // emulate OpenGL on the CPU, slower than SDL's own software renderer and far bigger.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

SdlBackend::SdlBackend(const SdlOptions& options) {
    // A finger is a pointer of its own; no synthetic mouse from touch or touch from mouse.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (options.kiosk) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        engine::Log::Error(std::string("Window: SDL video init failed: ") + SDL_GetError());
        return;
    }
    IMG_Init(IMG_INIT_PNG);
    // Game pads are optional: without the subsystem the keyboard still plays.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        engine::Log::Info(std::string("Window: no game pads (") + SDL_GetError() + ")");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    int w = options.width, h = options.height;
    SDL_Rect display{};
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Without a window manager nobody grants the full-screen request: the window is made
        // as big as the screen and without borders in the first place.
        if (SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
            flags |= SDL_WINDOW_BORDERLESS;
            x = display.x;
            y = display.y;
            w = display.w;
            h = display.h;
        }
    }
    window_ = SDL_CreateWindow(options.title.c_str(), x, y, w, h, flags);
    if (window_ == nullptr) {
        engine::Log::Error(std::string("Window: cannot create the window: ") + SDL_GetError());
        return;
    }
    const bool hardware = options.renderer == RendererChoice::Hardware ||
                          (options.renderer == RendererChoice::Automatic && MachineHasGpu());
    if (hardware) {
        Uint32 rflags = SDL_RENDERER_ACCELERATED |
                        (options.vsync ? static_cast<Uint32>(SDL_RENDERER_PRESENTVSYNC) : 0u);
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, rflags);
        if (sdlRenderer_ == nullptr)
            engine::Log::Error(std::string("Window: no hardware renderer (") + SDL_GetError() +
                               "); drawing in software");
    }
    if (sdlRenderer_ == nullptr) {
        // The software renderer draws straight into the window's own framebuffer: never
        // through an OpenGL texture, which would load a GL driver for nothing.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (sdlRenderer_ == nullptr) {
        engine::Log::Error(std::string("Window: cannot create a renderer: ") + SDL_GetError());
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // The software renderer reports vsync it does not do: its frames are paced by our clock.
    vsync_ = !software_ && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    engine::Log::Info(std::string("Window: drawing with the ") + info.name + " renderer" +
                      (vsync_ ? ", paced by vsync" : ", paced by the game's clock"));
    renderer_ = std::make_unique<shared::Renderer>(sdlRenderer_);
    engine::SetImageInfo(&renderer_->images());
    RefreshScreenSize();

    if (options.hideCursor) SDL_ShowCursor(SDL_DISABLE);
    if (options.sound) sdlMixer_ = std::make_unique<SdlMixer>();
    if (sdlMixer_ && sdlMixer_->ok()) {
        engine::SetAudioMixer(sdlMixer_.get());
    } else {
        // Without a device the game still runs; sounds are only counted.
        sdlMixer_.reset();
        fallbackMixer_ = std::make_unique<shared::RecordingMixer>();
        engine::SetAudioMixer(fallbackMixer_.get());
    }
}

SdlBackend::~SdlBackend() {
    if (renderer_ != nullptr && engine::GetImageInfo() == &renderer_->images())
        engine::SetImageInfo(nullptr);
    engine::IAudioMixer* mine = sdlMixer_ ? static_cast<engine::IAudioMixer*>(sdlMixer_.get())
                                          : static_cast<engine::IAudioMixer*>(fallbackMixer_.get());
    if (mine != nullptr && engine::GetAudioMixer() == mine) engine::SetAudioMixer(nullptr);
    if (engine::Engine::Instance().backend() == this)
        engine::Engine::Instance().SetBackend(nullptr);
    sdlMixer_.reset();
    renderer_.reset();
    if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void SdlBackend::RefreshScreenSize() {
    int w = 0, h = 0;
    // The drawable's pixels, not the window's points: on a high-density screen the game draws
    // (and rasterises its pictures) at the real pixel size.
    if (sdlRenderer_ != nullptr && outputSize_(sdlRenderer_, &w, &h) == 0 && w > 0 && h > 0) {
        engine::Screen::width = w;
        engine::Screen::height = h;
    }
}

bool SdlBackend::WindowArea(int& x, int& y, int& width, int& height, bool& fullscreen) const {
    if (window_ == nullptr) return false;
    SDL_GetWindowPosition(window_, &x, &y);
    SDL_GetWindowSize(window_, &width, &height);
    fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
    return true;
}

void SdlBackend::ResizeWindow(int width, int height) {
    if (window_ != nullptr) SDL_SetWindowSize(window_, width, height);
}

engine::Vector2 SdlBackend::WindowToScreen(float x, float y) const {
    // Window coordinates may be smaller than drawable pixels on high-density displays.
    int ww = 1, wh = 1;
    if (window_ != nullptr) SDL_GetWindowSize(window_, &ww, &wh);
    const float sx =
        static_cast<float>(engine::Screen::width) / static_cast<float>(std::max(ww, 1));
    const float sy =
        static_cast<float>(engine::Screen::height) / static_cast<float>(std::max(wh, 1));
    return {x * sx, static_cast<float>(engine::Screen::height) - y * sy};
}

int SdlBackend::FingerSlot(SDL_FingerID id, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingerUsed_[i] && fingers_[i] == id) return static_cast<int>(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = id;
            return static_cast<int>(i);
        }
    return -1;  // an eleventh finger is ignored
}

namespace {

void Push(std::vector<engine::InputEvent>& out, engine::InputEvent::Kind kind, int id = 0,
          engine::Vector2 p = {}) {
    engine::InputEvent ev;
    ev.kind = kind;
    ev.pointerId = id;
    ev.screenPosition = p;
    out.push_back(ev);
}

// Escape and Android back are the back key; digits (top row and keypad), Backspace and Enter
// are keys the dialogs answer; everything else is not the game's.
void TranslateKey(SDL_Keycode sym, std::vector<engine::InputEvent>& out) {
    if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) {
        Push(out, engine::InputEvent::Kind::BackKey);
        return;
    }
    int key = 0;
    if (sym >= SDLK_0 && sym <= SDLK_9) key = '0' + (sym - SDLK_0);
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) key = '1' + (sym - SDLK_KP_1);
    if (sym == SDLK_KP_0) key = '0';
    if (sym == SDLK_BACKSPACE) key = static_cast<int>(engine::KeyCode::Backspace);
    if (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) key = static_cast<int>(engine::KeyCode::Return);
    if (sym == SDLK_SPACE) key = static_cast<int>(engine::KeyCode::Space);
    if (sym == SDLK_TAB) key = static_cast<int>(engine::KeyCode::Tab);
    if (sym == SDLK_LEFT) key = static_cast<int>(engine::KeyCode::LeftArrow);
    if (sym == SDLK_RIGHT) key = static_cast<int>(engine::KeyCode::RightArrow);
    if (sym == SDLK_UP) key = static_cast<int>(engine::KeyCode::UpArrow);
    if (sym == SDLK_DOWN) key = static_cast<int>(engine::KeyCode::DownArrow);
    if (key == 0) return;
    engine::InputEvent ev;
    ev.kind = engine::InputEvent::Kind::Key;
    ev.key = key;
    out.push_back(ev);
}

}  // namespace

// A game pad plays like the keyboard: its pad or stick moves the hand, A picks up and puts
// down, Start or Y opens the palette, B is back. Pads are opened as they are plugged in.
void TranslateController(const SDL_Event& e, std::vector<engine::InputEvent>& out) {
    using engine::KeyCode;
    auto key = [&out](KeyCode k) {
        engine::InputEvent ev;
        ev.kind = engine::InputEvent::Kind::Key;
        ev.key = static_cast<int>(k);
        out.push_back(ev);
    };
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        SDL_GameControllerOpen(e.cdevice.which);
    } else if (e.type == SDL_CONTROLLERBUTTONDOWN) {
        switch (e.cbutton.button) {
            case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                key(KeyCode::LeftArrow);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                key(KeyCode::RightArrow);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_UP:
                key(KeyCode::UpArrow);
                break;
            case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                key(KeyCode::DownArrow);
                break;
            case SDL_CONTROLLER_BUTTON_A:
                key(KeyCode::Space);
                break;
            case SDL_CONTROLLER_BUTTON_START:
            case SDL_CONTROLLER_BUTTON_Y:
                key(KeyCode::Tab);
                break;
            case SDL_CONTROLLER_BUTTON_B:
                Push(out, engine::InputEvent::Kind::BackKey);
                break;
            default:
                break;
        }
    } else if (e.type == SDL_CONTROLLERAXISMOTION) {
        // One step each time the stick is pushed past half way (it must come back first).
        static int pushed[2] = {0, 0};
        const int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX   ? 0
                         : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1
                                                                     : -1;
        if (axis < 0) return;
        const int dir = e.caxis.value > 16000 ? 1 : e.caxis.value < -16000 ? -1 : 0;
        if (dir != 0 && pushed[axis] == 0)
            key(axis == 0 ? (dir < 0 ? KeyCode::LeftArrow : KeyCode::RightArrow)
                          : (dir < 0 ? KeyCode::UpArrow : KeyCode::DownArrow));
        if (std::abs(e.caxis.value) < 8000 || dir != 0) pushed[axis] = dir;
    }
}

void SdlBackend::SetPaused(bool paused, std::vector<engine::InputEvent>& out) {
    if (paused_ == paused) return;
    paused_ = paused;
    engine::GetAudioMixer()->PauseAll(paused);
    Push(out, paused ? engine::InputEvent::Kind::Pause : engine::InputEvent::Kind::Resume);
}

void SdlBackend::TranslateMouse(const SDL_Event& e, std::vector<engine::InputEvent>& out) {
    using Kind = engine::InputEvent::Kind;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            mousePosition_ =
                WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            Push(out, Kind::PointerDown, -1, mousePosition_);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            mousePosition_ =
                WindowToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            // Moves with no button held are for click-move-click play.
            Push(out, mouseDown_ ? Kind::PointerDrag : Kind::PointerMove, -1, mousePosition_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseDown_ = false;
            mousePosition_ =
                WindowToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
            Push(out, Kind::PointerUp, -1, mousePosition_);
            break;
        default:
            break;
    }
}

void SdlBackend::ResyncMouseButton(std::vector<engine::InputEvent>& out) {
    if (!mouseDown_ || (mouseState_(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0) return;
    // Released where the game last saw it: the window-relative position SDL keeps for a
    // pointer that left the window is stale, and the held good stays where the child left it.
    mouseDown_ = false;
    Push(out, engine::InputEvent::Kind::PointerUp, -1, mousePosition_);
}

void SdlBackend::TranslateFinger(const SDL_Event& e, std::vector<engine::InputEvent>& out) {
    using Kind = engine::InputEvent::Kind;
    const int slot = FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
    if (slot < 0) return;
    // Finger coordinates are 0..1 over the window, y down.
    engine::Vector2 p{e.tfinger.x * static_cast<float>(engine::Screen::width),
                      (1.0f - e.tfinger.y) * static_cast<float>(engine::Screen::height)};
    Kind k = e.type == SDL_FINGERDOWN ? Kind::PointerDown
             : e.type == SDL_FINGERUP ? Kind::PointerUp
                                      : Kind::PointerDrag;
    Push(out, k, slot, p);
    if (e.type == SDL_FINGERUP) fingerUsed_[static_cast<size_t>(slot)] = false;
}

void SdlBackend::TranslateWindow(const SDL_WindowEvent& e, std::vector<engine::InputEvent>& out) {
    switch (e.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            SetPaused(true, out);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            ResyncMouseButton(out);
            SetPaused(false, out);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            RefreshScreenSize();
            engine::InputEvent ev;
            ev.kind = engine::InputEvent::Kind::Resize;
            ev.width = engine::Screen::width;
            ev.height = engine::Screen::height;
            out.push_back(ev);
            break;
        }
        default:
            break;
    }
}

void SdlBackend::Translate(const SDL_Event& e, std::vector<engine::InputEvent>& out) {
    using Kind = engine::InputEvent::Kind;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONUP:
            TranslateMouse(e, out);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            TranslateFinger(e, out);
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat == 0) TranslateKey(e.key.keysym.sym, out);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERAXISMOTION:
            TranslateController(e, out);
            break;
        case SDL_WINDOWEVENT:
            TranslateWindow(e.window, out);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            SetPaused(true, out);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(false, out);
            break;
        case SDL_QUIT:
            Push(out, Kind::Quit);
            break;
        default:
            break;
    }
}

void SdlBackend::PollEvents(std::vector<engine::InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0)
        Translate(e, out);
}

void SdlBackend::UpdateAudio() {
    if (sdlMixer_) sdlMixer_->Update();
}

void SdlBackend::Render() {
    if (renderer_ == nullptr) return;
    renderer_->DrawWorld();
    SDL_RenderPresent(sdlRenderer_);
    renderer_->EndFrame();
    Pace();
}

void SdlBackend::Pace() {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 now = SDL_GetPerformanceCounter();
    const int rate = engine::Time::targetFrameRate > 0 ? engine::Time::targetFrameRate : 60;
    const Uint64 period = freq / static_cast<Uint64>(rate);
    if (vsync_) {
        // Believed only while frames really come at the display's pace: a driver that
        // returns at once from a vsync'd present would otherwise spin the CPU.
        if (++vsyncFrames_ == 1) vsyncStart_ = now;
        if (vsyncFrames_ == 61) {
            const Uint64 mean = (now - vsyncStart_) / 60;
            if (mean * 2 < period) {
                vsync_ = false;
                engine::Log::Info(
                    "Window: the renderer does not wait for vsync; pacing frames "
                    "by the game's clock");
            }
        }
        nextFrame_ = now + period;
        return;
    }
    if (engine::Time::targetFrameRate <= 0) return;
    // Deadlines one period apart, so the rounding of each sleep does not add up; a frame
    // that ran late starts the count afresh instead of rushing to catch up.
    if (nextFrame_ == 0 || now > nextFrame_ + period) nextFrame_ = now;
    if (now < nextFrame_) {
        const Uint64 ms = (nextFrame_ - now) * 1000 / freq;
        if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
        while (SDL_GetPerformanceCounter() < nextFrame_) {
        }  // the last fraction of a millisecond
    }
    nextFrame_ += period;
}

bool SdlBackend::Screenshot(const std::string& path) {
    if (renderer_ == nullptr) return false;
    // Drawn again into the back buffer: after a present its content is undefined.
    renderer_->DrawWorld();
    return renderer_->SavePng(path);
}

}  // namespace platform::sdl
