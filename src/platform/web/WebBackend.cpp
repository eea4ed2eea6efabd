/*
 * Turns browser events into engine input and draws the engine's world on a WebGL2 canvas. The
 * html5 callbacks run between frames and append to pending_, which PollEvents hands over once per
 * frame in order of arrival. Canvas pixels are the common coordinate space: RefreshSize sets them
 * in engine::Screen together with the CSS size, and PageToScreen converts pointer positions with
 * both. The constructor stops early without a context, leaving renderer_ null, so the drawing
 * methods ask ok() first. The destructor undoes the registrations before the GL objects and the
 * context go.
 */
#include "platform/web/WebBackend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/input/Keyboard.h"
#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {
const char* const kWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;
}

WebBackend::WebBackend(const WebOptions& options) : options_(options) {
    EmscriptenWebGLContextAttributes attr;
    emscripten_webgl_init_context_attributes(&attr);
    // Version 2 is required by the renderer's `#version 300 es` shaders. Drawing follows list
    // order with blending, so neither depth nor stencil is requested.
    attr.majorVersion = 2;
    attr.minorVersion = 0;
    attr.alpha = EM_FALSE;
    attr.depth = EM_FALSE;
    attr.stencil = EM_FALSE;
    attr.antialias = EM_FALSE;
    attr.premultipliedAlpha = EM_TRUE;
    context_ = emscripten_webgl_create_context(options_.canvas.c_str(), &attr);
    // Handles are positive; zero or a negative result is a failure. The early return also leaves
    // the mixer and the input callbacks unregistered.
    if (context_ <= 0) {
        engine::Log::Error("WebGL: this browser gives no WebGL2 context for " + options_.canvas);
        return;
    }
    emscripten_webgl_make_context_current(context_);
    // The result is ignored here, so no Resize event is queued for the starting size.
    RefreshSize();
    renderer_ = std::make_unique<WebRenderer>();
    engine::SetAudioMixer(&mixer_);

    if (!options_.liveInput) return;
    const char* canvas = options_.canvas.c_str();
    // Downs start on the canvas; moves and ups are followed over the whole window so a drag
    // that leaves the canvas still ends.
    emscripten_set_mousedown_callback(canvas, this, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kWindow, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(kWindow, this, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, OnTouch);
    emscripten_set_keydown_callback(kWindow, this, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_resize_callback(kWindow, this, EM_TRUE, OnResize);
}

WebBackend::~WebBackend() {
    // A null callback removes the handler. The handlers carry `this`, so one left behind would run
    // on a destroyed object at the next event.
    if (options_.liveInput) {
        const char* canvas = options_.canvas.c_str();
        emscripten_set_mousedown_callback(canvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_mousemove_callback(kWindow, nullptr, EM_TRUE, nullptr);
        emscripten_set_mouseup_callback(kWindow, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchstart_callback(canvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchmove_callback(canvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchend_callback(canvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_touchcancel_callback(canvas, nullptr, EM_TRUE, nullptr);
        emscripten_set_keydown_callback(kWindow, nullptr, EM_TRUE, nullptr);
        emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, nullptr);
        emscripten_set_resize_callback(kWindow, nullptr, EM_TRUE, nullptr);
    }
    // Withdrawn only while still ours, so a mixer or backend registered later stays in place.
    if (engine::GetAudioMixer() == &mixer_) engine::SetAudioMixer(nullptr);
    if (engine::Engine::Instance().backend() == this)
        engine::Engine::Instance().SetBackend(nullptr);
    // The renderer deletes GL objects, which needs the context alive, so it goes before the
    // context does.
    renderer_.reset();
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

// Either fixed size at zero or below makes both follow the CSS size: 800 × 600 at a pixel ratio of
// 1.5 gives a 1200 × 900 canvas. The CSS size is read for a fixed canvas too, since PageToScreen
// divides by it; the minimum of 1 keeps that division valid for a collapsed element.
bool WebBackend::RefreshSize() {
    int w = options_.width, h = options_.height;
    emscripten_get_element_css_size(options_.canvas.c_str(), &cssWidth_, &cssHeight_);
    cssWidth_ = std::max(cssWidth_, 1.0);
    cssHeight_ = std::max(cssHeight_, 1.0);
    if (w <= 0 || h <= 0) {
        const double ratio = emscripten_get_device_pixel_ratio();
        w = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
        h = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
    }
    int oldW = 0, oldH = 0;
    emscripten_get_canvas_element_size(options_.canvas.c_str(), &oldW, &oldH);
    // Assigning a canvas size clears its drawing buffer even when the numbers are the same, hence
    // the comparison.
    if (oldW != w || oldH != h) emscripten_set_canvas_element_size(options_.canvas.c_str(), w, h);
    const bool changed = engine::Screen::width != w || engine::Screen::height != h;
    engine::Screen::width = w;
    engine::Screen::height = h;
    return changed;
}

// With a 1200 × 900 canvas shown at 800 × 600, the page point (200, 150) becomes (300, 675): both
// are scaled by 1.5, then y is taken from 900.
engine::Vector2 WebBackend::PageToScreen(double clientX, double clientY) const {
    // The page keeps the canvas at the window's top-left corner; CSS pixels become canvas
    // pixels, and y turns to run upwards.
    const double sx = engine::Screen::width / cssWidth_;
    const double sy = engine::Screen::height / cssHeight_;
    return {static_cast<float>(clientX * sx),
            static_cast<float>(engine::Screen::height - clientY * sy)};
}

// Maps a browser touch identifier, which can be any number, to a slot from 0 to 9 that serves as
// the pointer id. A finger keeps its slot until it lifts. Only a touch start may allocate; a move
// or end of a finger without a slot gets -1 and is dropped by OnTouch.
int WebBackend::FingerSlot(int identifier, bool allocate) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingerUsed_[i] && fingers_[i] == identifier) return static_cast<int>(i);
    if (!allocate) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingers_[i] = identifier;
            return static_cast<int>(i);
        }
    return -1;  // an eleventh finger is ignored
}

void WebBackend::Pointer(engine::InputEvent::Kind kind, int id, engine::Vector2 p) {
    engine::InputEvent e;
    e.kind = kind;
    e.pointerId = id;
    e.screenPosition = p;
    pending_.push_back(e);
}

EM_BOOL WebBackend::OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebBackend*>(user);
    using Kind = engine::InputEvent::Kind;
    const engine::Vector2 p =
        self->PageToScreen(static_cast<double>(e->clientX), static_cast<double>(e->clientY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e->button != 0) return EM_FALSE;
            self->mouseDown_ = true;
            self->Pointer(Kind::PointerDown, -1, p);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            // Moves are watched over the whole window, so those without a press begun on the
            // canvas are left to the page.
            if (!self->mouseDown_) return EM_FALSE;
            self->Pointer(Kind::PointerDrag, -1, p);
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e->button != 0 || !self->mouseDown_) return EM_FALSE;
            self->mouseDown_ = false;
            self->Pointer(Kind::PointerUp, -1, p);
            return EM_TRUE;
        default:
            return EM_FALSE;
    }
}

EM_BOOL WebBackend::OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* self = static_cast<WebBackend*>(user);
    using Kind = engine::InputEvent::Kind;
    const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
    const bool up = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that are down but did not cause this event; reporting them
        // would queue false downs or ups.
        if (t.isChanged == 0) continue;
        const int slot = self->FingerSlot(static_cast<int>(t.identifier), down);
        if (slot < 0) continue;
        self->Pointer(
            down ? Kind::PointerDown
            : up ? Kind::PointerUp
                 : Kind::PointerDrag,
            slot,
            self->PageToScreen(static_cast<double>(t.clientX), static_cast<double>(t.clientY)));
        // Freed after the event is queued, so the up still carries the finger's id. The next new
        // finger takes the lowest free slot.
        if (up) self->fingerUsed_[static_cast<size_t>(slot)] = false;
    }
    // Taken: no scrolling, zooming or mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL WebBackend::OnKey(int, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebBackend*>(user);
    if (e->repeat != 0) return EM_FALSE;
    engine::InputEvent ev;
    if (std::strcmp(e->key, "Escape") == 0 || std::strcmp(e->key, "GoBack") == 0 ||
        std::strcmp(e->key, "BrowserBack") == 0) {
        // Over a page of ours the back key closes the page, not the game's screen.
        if (wm_page_shown() != 0) {
            // Reaches WebPageHost::OnClosed at once, not through pending_, so the game gets no
            // BackKey for this press.
            wm_page_on_closed();
            return EM_TRUE;
        }
        ev.kind = engine::InputEvent::Kind::BackKey;
    } else {
        // The keys the game answers (the parental gate): digits of either row, Backspace, Enter.
        int key = 0;
        // The check for the end of the string admits single characters only. A key left at 0
        // returns EM_FALSE below, and the browser keeps its own handling.
        if (e->key[0] >= '0' && e->key[0] <= '9' && e->key[1] == '\0') key = e->key[0];
        if (std::strcmp(e->key, "Backspace") == 0)
            key = static_cast<int>(engine::KeyCode::Backspace);
        if (std::strcmp(e->key, "Enter") == 0) key = static_cast<int>(engine::KeyCode::Return);
        if (key == 0) return EM_FALSE;
        ev.kind = engine::InputEvent::Kind::Key;
        ev.key = key;
    }
    self->pending_.push_back(ev);
    return EM_TRUE;
}

void WebBackend::SetPaused(bool paused) {
    // Repeated reports of the same state stop here, so Pause and Resume events alternate.
    if (paused_ == paused) return;
    paused_ = paused;
    mixer_.PauseAll(paused);
    engine::InputEvent ev;
    ev.kind = paused ? engine::InputEvent::Kind::Pause : engine::InputEvent::Kind::Resume;
    pending_.push_back(ev);
}

EM_BOOL WebBackend::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto* self = static_cast<WebBackend*>(user);
    self->SetPaused(e->hidden != 0);
    // Called directly because the Pause event just queued waits for the next PollEvents, which a
    // hidden tab may not reach soon.
    if (e->hidden != 0 && self->options_.onHidden) self->options_.onHidden();
    return EM_FALSE;
}

EM_BOOL WebBackend::OnResize(int, const EmscriptenUiEvent*, void* user) {
    auto* self = static_cast<WebBackend*>(user);
    // An event follows only a change in pixel size. With a fixed size none is queued, but the CSS
    // size used for pointers is still refreshed.
    if (self->RefreshSize()) {
        engine::InputEvent ev;
        ev.kind = engine::InputEvent::Kind::Resize;
        ev.width = engine::Screen::width;
        ev.height = engine::Screen::height;
        self->pending_.push_back(ev);
    }
    return EM_FALSE;
}

void WebBackend::PollEvents(std::vector<engine::InputEvent>& out) {
    transport_.Poll();
    out.insert(out.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

void WebBackend::Render() {
    if (!ok()) return;
    if (options_.renderEveryFrame) {
        emscripten_webgl_make_context_current(context_);
        renderer_->DrawWorld(engine::Screen::width, engine::Screen::height);
    }
    // Runs without drawing too, so the ages in the texture caches count frames, not draws.
    renderer_->EndFrame();
}

bool WebBackend::Busy() {
    return transport_.inFlight() || wm_busy() != 0;
}

bool WebBackend::ReadyToCapture() {
    // Without a renderer there is nothing to wait for; false would keep a waiting caller waiting.
    if (!ok()) return true;
    emscripten_webgl_make_context_current(context_);
    // Drawing comes before the question because it is what requests the pictures this world needs.
    renderer_->DrawWorld(engine::Screen::width, engine::Screen::height);
    return !renderer_->images().waiting() && !Busy();
}

bool WebBackend::Screenshot(const std::string& path) {
    if (!ok()) return false;
    emscripten_webgl_make_context_current(context_);
    // Drawn again right before reading: the context does not preserve its drawing buffer, so the
    // pixels of an earlier frame may be gone once the browser has shown it.
    renderer_->DrawWorld(engine::Screen::width, engine::Screen::height);
    return renderer_->SavePng(path, engine::Screen::width, engine::Screen::height);
}

}  // namespace platform::web
