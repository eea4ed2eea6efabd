// Draws an engine DrawList on any SDL_Renderer: the window's, or a software renderer on a
// surface for headless screenshots, so both produce the same picture.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "platform/sdl/ImageCache.h"
#include "platform/sdl/TextRenderer.h"

namespace engine {
class Camera;
}

namespace platform::sdl {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);

    /// Clears to the camera's background (black without a camera) and draws the main
    /// camera's view of the world plus the screen-space overlays. Does not present.
    void DrawWorld();
    /// Draws a prepared list seen through `camera` (null: screen-space commands only).
    void Draw(const engine::DrawList& list, const engine::Camera* camera);
    /// Reads the current target back and writes a PNG; false (logged) on failure.
    bool SavePng(const std::string& path);
    /// Once per frame after presenting: lets the caches drop what went unused.
    void EndFrame();

    ImageCache& images() { return images_; }
    TextRenderer& text() { return text_; }
    SDL_Renderer* sdl() const { return renderer_; }
    /// Commands drawn in the last Draw (after culling nothing), for tests and stats.
    size_t lastCommandCount() const { return lastCount_; }

    /// Splits triangles whose uvs leave 0..1 into pieces inside single picture tiles, with
    /// uvs moved back into 0..1, so pictures repeat (SDL has no texture wrapping).
    static void WrapUVs(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices);

private:
    void DrawGeometry(const engine::DrawCommand& cmd, const engine::Camera* camera);
    /// Draws the prepared quad as a blit when it is a textured rectangle; false otherwise.
    bool DrawRectangle(SDL_Texture* tex, SDL_Color color);
    void DrawText(const engine::DrawCommand& cmd, const engine::Camera* camera);
    SDL_FPoint ToPixels(engine::Vector2 p, bool screenSpace, const engine::Camera* camera) const;

    SDL_Renderer* renderer_;
    ImageCache images_;
    TextRenderer text_;
    engine::DrawList list_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int outputHeight_ = 0;
    size_t lastCount_ = 0;
};

}  // namespace platform::sdl
