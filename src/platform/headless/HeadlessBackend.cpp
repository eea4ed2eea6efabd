/*
 * Runs the engine's drawing against a surface in memory. The constructor builds a chain, surface,
 * SDL renderer, then shared Renderer, and lends the engine pointers to the picture sizes and the
 * mixer; the destructor withdraws those before taking the chain apart. If the chain cannot be
 * built, renderer_ stays null and drawing calls do nothing or fail.
 */
#include "platform/headless/HeadlessBackend.h"

#include <SDL_image.h>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "platform/shared/Renderer.h"

namespace platform::headless {

HeadlessBackend::HeadlessBackend(int width, int height) {
    engine::Screen::width = width;
    engine::Screen::height = height;
    IMG_Init(IMG_INIT_PNG);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_ != nullptr) sdlRenderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (sdlRenderer_ == nullptr) {
        engine::Log::Error(std::string("Headless: cannot create the offscreen renderer: ") +
                           SDL_GetError());
    } else {
        renderer_ = std::make_unique<shared::Renderer>(sdlRenderer_);
        engine::SetImageInfo(&renderer_->images());
    }
    engine::SetAudioMixer(&mixer_);
}

HeadlessBackend::~HeadlessBackend() {
    // Withdraws only what is still ours: another backend may have installed its own since.
    if (renderer_ != nullptr && engine::GetImageInfo() == &renderer_->images())
        engine::SetImageInfo(nullptr);
    if (engine::GetAudioMixer() == &mixer_) engine::SetAudioMixer(nullptr);
    if (engine::Engine::Instance().backend() == this)
        engine::Engine::Instance().SetBackend(nullptr);
    // Released before the SDL renderer it was built on, which in turn goes before its surface.
    renderer_.reset();
    if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void HeadlessBackend::PollEvents(std::vector<engine::InputEvent>& /*out*/) {}

void HeadlessBackend::Render() {
    if (renderer_ == nullptr) return;
    if (renderEveryFrame_) {
        renderer_->DrawWorld();
        SDL_RenderPresent(sdlRenderer_);
    }
    // Runs even when nothing was rasterised, so each frame is still ended.
    renderer_->EndFrame();
}

bool HeadlessBackend::Screenshot(const std::string& path) {
    if (renderer_ == nullptr) {
        engine::Log::Error("Screenshot: no offscreen renderer; '" + path + "' not written");
        return false;
    }
    // Draws afresh, since the surface may hold no recent frame when Render skips drawing.
    renderer_->DrawWorld();
    SDL_RenderPresent(sdlRenderer_);
    return renderer_->SavePng(path);
}

}  // namespace platform::headless
