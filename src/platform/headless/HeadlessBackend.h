// The backend without a display or a sound device: it renders into an offscreen surface with
// SDL's software renderer (the same Renderer as the window, so screenshots match it), records
// sounds instead of playing them, and takes input only through Engine::QueueInput.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "platform/shared/RecordingMixer.h"

namespace platform::shared {
class Renderer;
}

namespace platform::headless {

class HeadlessBackend final : public engine::IBackend {
public:
    /// Sets engine::Screen to the frame size and installs its picture sizes and its mixer
    /// in the engine; the destructor takes them back out.
    HeadlessBackend(int width = 1280, int height = 720);
    ~HeadlessBackend() override;
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    bool ok() const { return renderer_ != nullptr; }

    void PollEvents(std::vector<engine::InputEvent>& out) override;
    /// Draws the frame only when asked to keep every frame or a screenshot is pending; the
    /// draw list is cheap, the rasterising is not.
    void Render() override;
    void UpdateAudio() override {}

    /// Draws the current world now and writes it as a PNG.
    bool Screenshot(const std::string& path) override;
    /// Rasterise every frame (off by default: only screenshots draw).
    void SetRenderEveryFrame(bool on) { renderEveryFrame_ = on; }

    SDL_Surface* surface() const { return surface_; }
    shared::RecordingMixer& mixer() { return mixer_; }
    shared::Renderer& renderer() { return *renderer_; }

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<shared::Renderer> renderer_;
    shared::RecordingMixer mixer_;
    bool renderEveryFrame_ = false;
};

}  // namespace platform::headless
