/*
 * Finds pictures by resource path, learns their natural size and turns them into textures of one
 * SDL renderer. Both public queries go through Lookup, which keeps one Info per path, failures
 * included; Get then picks a scale step, takes the matching entry of textures_ or has Load fill
 * it. Get stamps each entry it uses with frame_, and EndFrame passes those stamps on for eviction,
 * so a returned texture pointer should not be kept across frames.
 */
#include "platform/sdl/ImageCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/DataRoot.h"
#include "engine/scene/Resources.h"
#include "platform/sdl/TextureEviction.h"

namespace platform::sdl {

namespace {
// Limits the sides of rasterised SVGs; other pictures are loaded at their own size.
constexpr int kMaxTextureSide = 4096;
constexpr long kEvictAfterFrames = 300;

bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}
}  // namespace

ImageCache::ImageCache(SDL_Renderer* renderer) : renderer_(renderer) {}

// The SDL renderer must still exist here, since destroying a renderer also frees its textures.
ImageCache::~ImageCache() {
    for (auto& [key, e] : textures_)
        if (e.texture != nullptr) SDL_DestroyTexture(e.texture);
}

// Subtracting 1e-4 keeps rounding noise from costing a step: 1.25 computed a hair too high stays
// 1.25. Otherwise 1.1 becomes 9/8 = 1.125 and 2.1 becomes 9/4 = 2.25.
float ImageCache::ScaleStep(float wanted) {
    wanted = std::max(wanted, 1.0f / 8.0f);
    if (wanted <= 2.0f) return std::ceil(wanted * 8.0f - 1e-4f) / 8.0f;
    return std::ceil(wanted * 4.0f - 1e-4f) / 4.0f;
}

void ImageCache::ReportOnce(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second) engine::Log::Error(message);
}

ImageCache::Info& ImageCache::Lookup(const std::string& resourcePath) {
    auto it = infos_.find(resourcePath);
    if (it != infos_.end()) return it->second;
    // The entry is made before anything can fail, so a bad path is remembered with ok false and
    // not searched for again. Map nodes do not move, so the reference stays good while other paths
    // are added.
    Info& info = infos_[resourcePath];
    info.file = engine::ResolveImageFile(resourcePath);
    if (info.file.empty()) {
        ReportOnce(resourcePath, "Image: picture '" + resourcePath + "' not found under " +
                                     engine::Resources::ResourcesRoot());
        return info;
    }
    info.svg = EndsWith(info.file, ".svg");
    if (info.svg) {
        auto bytes = engine::ReadFile(info.file);
        if (bytes) info.bytes = std::move(*bytes);
    }
    int w = 0, h = 0;
    std::string refused;
    if (engine::Sprite::ReadPictureSize(info.file, w, h, &refused)) {
        info.ok = true;
    } else if (!refused.empty()) {
        // An absurd size is never handed to the decoder: it would try to allocate it.
        ReportOnce(resourcePath, "Image: refused picture '" + info.file + "': " + refused);
        return info;
    } else {
        // Headers we cannot read ourselves: let SDL_image decode the picture once.
        SDL_Surface* s = info.svg ? IMG_LoadSVG_RW(SDL_RWFromConstMem(
                                        info.bytes.data(), static_cast<int>(info.bytes.size())))
                                  : IMG_Load(info.file.c_str());
        // This decode serves to learn the size; the pixels are dropped, and Get decodes again when
        // the picture is drawn.
        if (s != nullptr) {
            w = s->w;
            h = s->h;
            info.ok = w > 0 && h > 0;
            SDL_FreeSurface(s);
        }
    }
    if (!info.ok) {
        ReportOnce(resourcePath,
                   "Image: cannot read picture '" + info.file + "': " + IMG_GetError());
        return info;
    }
    info.width = w;
    info.height = h;
    return info;
}

bool ImageCache::ImageSize(const std::string& resourcePath, int& width, int& height) {
    Info& info = Lookup(resourcePath);
    if (!info.ok) return false;
    width = info.width;
    height = info.height;
    return true;
}

SDL_Texture* ImageCache::Load(Info& info, float scale) {
    SDL_Surface* surface = nullptr;
    if (info.svg) {
        // The clamp is needed although Get limits the scale, because that limit is itself rounded
        // up: a side of 1000 allows 4.25, which would give 4250 pixels.
        const int w =
            std::clamp(static_cast<int>(std::ceil(info.width * scale)), 1, kMaxTextureSide);
        const int h =
            std::clamp(static_cast<int>(std::ceil(info.height * scale)), 1, kMaxTextureSide);
        SDL_RWops* rw = SDL_RWFromConstMem(info.bytes.data(), static_cast<int>(info.bytes.size()));
        surface = IMG_LoadSizedSVG_RW(rw, w, h);
        SDL_RWclose(rw);
    } else {
        surface = IMG_Load(info.file.c_str());
    }
    if (surface == nullptr) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (tex != nullptr) {
        // Set for opaque pictures too, as a texture's alpha mod has no effect without blending.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    }
    return tex;
}

SDL_Texture* ImageCache::Get(const std::string& resourcePath, int rasterWidth, int rasterHeight) {
    Info& info = Lookup(resourcePath);
    if (!info.ok) return nullptr;
    int step = 0;  // PNGs have one texture
    float scale = 1.0f;
    if (info.svg) {
        // The larger ratio wins, so the raster is not too small in either direction. A 100×50 SVG
        // drawn at 110×80 wants 1.6, gets 1.625 (step 13) and is rasterised at 163×82.
        float wanted = std::max(static_cast<float>(rasterWidth) / static_cast<float>(info.width),
                                static_cast<float>(rasterHeight) / static_cast<float>(info.height));
        const float maxScale = static_cast<float>(kMaxTextureSide) /
                               static_cast<float>(std::max(info.width, info.height));
        scale = std::min(ScaleStep(wanted), ScaleStep(maxScale));
        // Scales are whole multiples of 1/8, so this is exact; the smallest is 1, which keeps SVG
        // keys apart from step 0.
        step = static_cast<int>(std::lround(scale * 8.0f));
    }
    Entry& e = textures_[{resourcePath, step}];
    e.lastUsed = frame_;
    if (e.texture == nullptr) {
        e.texture = Load(info, scale);
        if (e.texture == nullptr) {
            ReportOnce(resourcePath,
                       "Image: cannot decode picture '" + info.file + "': " + IMG_GetError());
            // Makes later calls for this path stop early, at any size, and ImageSize report
            // failure too. The empty entry goes, so textures_ holds no null textures.
            info.ok = false;
            textures_.erase({resourcePath, step});
            return nullptr;
        }
    }
    return e.texture;
}

void ImageCache::EndFrame() {
    EndFrameEvicting(textures_, frame_, kEvictAfterFrames);
}

}  // namespace platform::sdl
