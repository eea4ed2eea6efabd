// Pictures as textures of one SDL renderer: PNG once per file, SVG rasterised at the size the
// screen needs (rounded up to a scale step) and cached per (file, step). Also the engine's
// source of natural picture sizes.
#pragma once

#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/render/DrawList.h"

namespace platform::sdl {

class ImageCache final : public engine::IImageInfo {
public:
    explicit ImageCache(SDL_Renderer* renderer);
    ~ImageCache() override;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// The texture for a picture drawn `rasterWidth` × `rasterHeight` pixels on screen; null
    /// (after one error line per file) when it is missing or unreadable.
    SDL_Texture* Get(const std::string& resourcePath, int rasterWidth, int rasterHeight);

    bool ImageSize(const std::string& resourcePath, int& width, int& height) override;

    /// Frees textures that were not drawn for a while; call once per frame.
    void EndFrame();
    size_t textureCount() const { return textures_.size(); }

    /// The rasterisation scale an SVG gets for a wanted scale: up in steps of 1/8 up to 2,
    /// then 1/4, so a pulsing sprite reuses a few textures.
    static float ScaleStep(float wanted);

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        long lastUsed = 0;
    };
    struct Info {
        std::string file;  // empty: missing
        int width = 0, height = 0;
        bool svg = false;
        bool ok = false;
        std::string bytes;  // SVG source, read once
    };
    Info& Lookup(const std::string& resourcePath);
    SDL_Texture* Load(Info& info, float scale);
    void ReportOnce(const std::string& key, const std::string& message);

    SDL_Renderer* renderer_;
    std::map<std::string, Info> infos_;
    std::map<std::pair<std::string, int>, Entry> textures_;  // (path, scale in 1/8 steps)
    std::set<std::string> reported_;
    long frame_ = 0;
};

}  // namespace platform::sdl
