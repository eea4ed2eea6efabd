// The browser backend: a WebGL2 canvas filling the page, pointer and touch input from html5.h
// (mouse −1, fingers 0…9, canvas pixels with y up), Escape as the back key, digits, Backspace
// and Enter as keys, pause while the page is hidden, and Web Audio through WebMixer.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <emscripten/html5.h>

#include "engine/core/Engine.h"
#include "platform/web/FetchTransport.h"
#include "platform/web/WebMixer.h"
#include "platform/web/WebRenderer.h"

namespace platform::web {

struct WebOptions {
    /// The canvas element (CSS selector).
    std::string canvas = "#canvas";
    /// Takes the page's pointer, touch, key and visibility events; off for scripted runs,
    /// whose input comes only through Engine::QueueInput.
    bool liveInput = true;
    /// 0: the canvas follows its CSS size × devicePixelRatio. Otherwise a fixed pixel size.
    int width = 0, height = 0;
    /// Draw every frame (the page); scripted runs draw only for screenshots.
    bool renderEveryFrame = true;
    /// Called when the page is hidden: the last moment a tab can be relied on to run.
    std::function<void()> onHidden;
};

class WebBackend final : public engine::IBackend {
public:
    explicit WebBackend(const WebOptions& options = {});
    ~WebBackend() override;
    WebBackend(const WebBackend&) = delete;
    WebBackend& operator=(const WebBackend&) = delete;

    /// False when no WebGL2 context could be made (logged).
    bool ok() const { return renderer_ != nullptr && renderer_->ok(); }

    void PollEvents(std::vector<engine::InputEvent>& out) override;
    void Render() override;
    void UpdateAudio() override {}

    /// Draws the current world now and writes it as a PNG.
    bool Screenshot(const std::string& path) override;
    /// Browser work for the game under way: transfers, picture decodes, storage writes.
    bool Busy();
    /// Draws the current world once (starting the decodes it needs); true when nothing it
    /// draws is still being decoded.
    bool ReadyToCapture();
    WebRenderer& renderer() { return *renderer_; }
    WebMixer& mixer() { return mixer_; }
    /// Web requests through the browser; polled with the events.
    FetchTransport& transport() { return transport_; }

private:
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    static EM_BOOL OnResize(int type, const EmscriptenUiEvent* e, void* self);

    /// Sets the canvas's pixel size from its CSS size (or the fixed size); true when it changed.
    bool RefreshSize();
    engine::Vector2 PageToScreen(double clientX, double clientY) const;
    int FingerSlot(int identifier, bool allocate);
    void Pointer(engine::InputEvent::Kind kind, int id, engine::Vector2 p);
    void SetPaused(bool paused);

    WebOptions options_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<WebRenderer> renderer_;
    WebMixer mixer_;
    FetchTransport transport_;
    std::vector<engine::InputEvent> pending_;
    std::array<int, 10> fingers_{};
    std::array<bool, 10> fingerUsed_{};
    double cssWidth_ = 1, cssHeight_ = 1;
    bool mouseDown_ = false;
    bool paused_ = false;
};

}  // namespace platform::web
