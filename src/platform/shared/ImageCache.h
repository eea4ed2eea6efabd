// Pictures as textures of one SDL renderer. SVGs are rasterised at the pixel size they are
// drawn, so a sprite is blitted one texture pixel per screen pixel; PNGs are decoded once.
// Missing textures of a frame are made together on worker threads (decoding and rasterising
// are thread-safe; uploading stays on the main thread), and each rasterised picture can be
// kept in a raster cache folder, keyed by the picture's content hash and size, so a later
// run reads it back instead of rasterising it again. Also the engine's source of natural
// picture sizes.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawList.h"

namespace platform::shared {

/// One texture of a picture, with what the renderer needs to draw it cheaply.
struct ImageTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    /// Every pixel is fully opaque: drawn without blending.
    bool opaque = false;
    /// A rectangle of fully opaque pixels (texture pixels, empty when there is none): what
    /// the picture hides of everything drawn before it.
    SDL_Rect opaqueRect{0, 0, 0, 0};
};

class ImageCache final : public engine::IImageInfo {
public:
    explicit ImageCache(SDL_Renderer* renderer);
    ~ImageCache() override;
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    /// Keeps rasterised pictures in `folder` (made when missing) across runs; empty: no
    /// raster cache. A damaged entry is rasterised again and rewritten, never shown.
    void SetRasterCacheFolder(const std::string& folder);
    const std::string& rasterCacheFolder() const { return cacheFolder_; }

    /// What one draw wants: a picture drawn `width` × `height` pixels on screen, possibly
    /// mirrored (the software renderer blits mirrored pictures from mirrored textures).
    struct Request {
        engine::ImageId image;
        int width = 0, height = 0;
        bool flipX = false, flipY = false;
    };

    /// Makes the missing textures of one frame's requests together, the rasterising spread
    /// over worker threads. Later Get calls for the same requests find them.
    void Prepare(std::span<const Request> requests);
    /// The texture to draw a request with; null (after one error line per picture) when the
    /// picture is missing or unreadable. A picture whose size keeps changing (an animation)
    /// is drawn from its nearest texture for a few frames instead of being rasterised anew
    /// every frame.
    const ImageTexture* Get(const Request& request);

    bool ImageSize(const std::string& resourcePath, int& width, int& height) override;

    /// Frees textures that were not drawn for a while; call once per frame.
    void EndFrame();
    size_t textureCount() const;

    /// Work done since the cache was made: pictures rasterised, read from the raster cache,
    /// and raster cache entries found damaged.
    struct Stats {
        long rasterised = 0;
        long fromRasterCache = 0;
        long damagedEntries = 0;
    };
    const Stats& stats() const { return stats_; }

    /// File of a raster cache entry (for tests).
    std::string RasterCacheFile(const std::string& resourcePath, int width, int height);

    /// One texture being made on a worker (internal to the cache).
    struct Job;

private:
    struct Variant {
        int wantW = 0, wantH = 0;  // the request it was made for
        bool flipX = false, flipY = false;
        ImageTexture tex;
        long lastUsed = 0;
    };
    struct Picture {
        bool looked = false;
        bool ok = false;
        bool svg = false;
        std::string file;
        std::string bytes;  // the file's content, read once
        uint64_t contentHash = 0;
        int width = 0, height = 0;
        std::deque<Variant> variants;  // a deque: drawing holds pointers while one is added
        long lastRaster = -1000;
    };
    Picture& Lookup(engine::ImageId id);
    /// The raster size of a request: what the texture is made at.
    void RasterSize(const Picture& p, const Request& r, int& w, int& h) const;
    /// A texture that serves the request as it is, or null.
    Variant* Find(Picture& p, const Request& r, bool allowNearest);
    void RunJobs(std::vector<Job>& jobs);
    Variant* Upload(Picture& p, Job& job);
    void ReportOnce(const std::string& key, const std::string& message);

    /// A picture made of pixels at run time (engine::DynamicImage): one streaming texture,
    /// uploaded again when its version moves.
    struct Dynamic {
        engine::ImageId id;
        ImageTexture tex;
        uint64_t version = 0;
    };
    const ImageTexture* GetDynamic(engine::ImageId id);

    SDL_Renderer* renderer_;
    std::unordered_map<int, Dynamic> dynamic_;
    std::deque<Picture> pictures_;  // by ImageId value; grows without moving the others
    std::set<std::string> reported_;
    std::string cacheFolder_;
    std::vector<Request> missing_;  // Prepare's scratch, kept between frames
    Stats stats_;
    long frame_ = 0;
};

}  // namespace platform::shared
