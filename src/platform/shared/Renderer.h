// Draws an engine DrawList on any SDL_Renderer: the window's, or a software renderer on a
// surface for headless screenshots, so both produce the same picture.
//
// On the software renderer a picture on an axis-aligned rectangle is a blit, unscaled when
// its texture has the size it is drawn at (the cache rasterises it so), without blending
// when it is opaque; anything wholly hidden behind opaque pictures, or off screen, is not
// drawn at all. On a hardware renderer consecutive draws of one texture go to the GPU as one
// SDL_RenderGeometry batch.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/render/DrawList.h"
#include "platform/shared/ImageCache.h"
#include "platform/shared/TextRenderer.h"

namespace engine {
class Camera;
}

namespace platform::shared {

class Renderer {
public:
    explicit Renderer(SDL_Renderer* renderer);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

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
    /// True when SDL draws with the CPU (the headless target, or a window without a GPU).
    bool software() const { return software_; }
    /// Commands of the last Draw, and how many of them were really drawn (the others were
    /// off screen or hidden), for tests and stats.
    size_t lastCommandCount() const { return lastCount_; }
    size_t lastDrawnCount() const { return lastDrawn_; }
    /// Blits of the last Draw that had to resample (the texture not at the drawn size).
    size_t lastScaledCount() const { return lastScaled_; }

    /// Splits triangles whose uvs leave 0..1 into pieces inside single picture tiles, with
    /// uvs moved back into 0..1, so pictures repeat (SDL has no texture wrapping).
    static void WrapUVs(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices);

private:
    /// One command of the list, in pixels, as the draw passes see it.
    struct Item {
        const engine::DrawCommand* cmd = nullptr;
        int firstVertex = 0, vertexCount = 0;  // into pixels_
        SDL_FRect bounds{};                    // pixel box of the geometry
        ImageCache::Request request;
        const ImageTexture* tex = nullptr;
        bool missing = false;  // has a picture that cannot be drawn: the magenta stand-in
        // A picture on an axis-aligned rectangle: blitted from `src` to `dst`.
        bool blit = false;
        SDL_Rect src{};
        SDL_FRect dst{};
        // A picture on a turned rectangle: drawn by SDL's smooth rotation, from `src` to `dst`
        // (the unturned box about the same centre) turned by `angle` degrees.
        bool rotated = false;
        double angle = 0;
        int flip = SDL_FLIP_NONE;
        // A solid colour on an axis-aligned rectangle: filled at `dst`.
        bool fill = false;
        bool visible = true;
        // On screen or within half a screen of it: only these get their textures made.
        bool near = true;
    };

    /// Draws the list, cleared first to `clear` (when given) unless opaque pictures cover the
    /// whole output anyway.
    void DrawListed(const engine::DrawList& list, const engine::Camera* camera,
                    const SDL_Color* clear);
    void Collect(const engine::DrawList& list, const engine::Camera* camera);
    /// Whether the quad of `item` is an axis-aligned picture rectangle; fills its request.
    bool AxisAlignedRect(Item& item) const;
    /// Whether the quad of `item` is a rectangle along the axes; sets its `dst`.
    bool AxisAlignedQuad(Item& item) const;
    /// Whether the quad of `item` is a turned picture rectangle; sets angle, flip and `dst`.
    bool RotatedRect(Item& item) const;
    void DrawRotated(const Item& item);
    void DrawFill(const Item& item);
    void FinishBlit(Item& item) const;
    void Cull();
    void DrawBlit(const Item& item);
    void DrawGeometry(const Item& item, const engine::DrawList& list);
    void Flush();
    void DrawText(const Item& item, const engine::DrawList& list, const engine::Camera* camera);
    SDL_FPoint ToPixels(engine::Vector2 p, bool screenSpace, const engine::Camera* camera) const;

    /// A picture turned once into a texture of its own, blitted while its angle holds (SDL's
    /// rotation allocates and resamples on every draw).
    struct Turned {
        SDL_Texture* source = nullptr;
        SDL_Rect src{};
        int angleKey = 0, flip = 0, width = 0, height = 0;
        SDL_Texture* texture = nullptr;
        int textureW = 0, textureH = 0;
        long lastUsed = 0;
    };
    /// A turned picture at one angle, and since when it has been drawn so in every frame.
    struct TurnSeen {
        SDL_Texture* source = nullptr;
        SDL_Rect src{};
        int angleKey = 0, flip = 0;
        long since = 0;
        long lastUsed = 0;
    };
    const Turned* TurnedTexture(const Item& item);

    SDL_Renderer* renderer_;
    bool software_ = false;
    std::vector<Turned> turned_;
    std::vector<TurnSeen> turnSeen_;
    long frame_ = 0;
    ImageCache images_;
    TextRenderer text_;
    engine::DrawList list_;
    // Scratch kept between frames, so a steady frame allocates nothing.
    std::vector<Item> items_;
    std::vector<SDL_Vertex> pixels_;
    std::vector<ImageCache::Request> requests_;
    std::vector<SDL_Rect> occluders_;
    std::vector<SDL_Vertex> vertices_, clipV_;
    std::vector<int> indices_, clipI_;
    // The pending hardware batch: triangles of one texture.
    std::vector<SDL_Vertex> batchV_;
    std::vector<int> batchI_;
    SDL_Texture* batchTex_ = nullptr;
    int outputWidth_ = 0, outputHeight_ = 0;
    bool covered_ = false;  // the last Cull found the whole output hidden by one picture
    size_t lastCount_ = 0, lastDrawn_ = 0, lastScaled_ = 0;
};

}  // namespace platform::shared
