/*
 * Turns picture files and dynamic images into SDL textures, keeping several sizes and mirrorings
 * of one picture side by side. A request goes through Lookup, which reads the file once, and Find,
 * which looks for a fitting texture; what is missing becomes a Job. RunJobs lets worker threads
 * fill the jobs with pixels, from the raster cache folder or from SDL_image, and Upload then makes
 * the textures on the calling thread. Prepare does this for a whole batch, Get for a single
 * picture. EndFrame advances the frame counter on which both the settling period and the eviction
 * of unused textures depend.
 */
#include "platform/shared/ImageCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/render/DynamicImage.h"
#include "engine/render/Sprite.h"
#include "engine/scene/DataRoot.h"
#include "engine/scene/Resources.h"

namespace platform::shared {

namespace {
// RasterSize shrinks SVG requests to this side, and ReadEntry refuses cache entries beyond it
// before allocating a surface for them.
constexpr int kMaxTextureSide = 4096;
constexpr long kEvictAfterFrames = 300;
// A picture rasterised at one size is not rasterised at another for this many frames: while
// its size animates it is drawn, scaled, from the texture nearest in size.
constexpr long kSettleFrames = 12;
// Counts the calling thread too, so RunJobs starts at most seven threads of its own.
constexpr int kMaxWorkers = 8;
// Alpha sits in the top byte of each 32-bit word; AnalyseOpacity, Mirrored and the cache file all
// depend on this layout.
constexpr Uint32 kFormat = SDL_PIXELFORMAT_ARGB8888;

// Checksum of a cache entry's pixels, a word at a time (entries are megabytes).
uint64_t HashPixels(const uint32_t* px, size_t count) {
    // The pixel count is part of the seed, so the length influences the checksum as well as the
    // pixels.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ count;
    for (size_t i = 0; i < count; ++i) {
        h ^= px[i];
        h *= 0xFF51AFD7ED558CCDull;
        // Multiplication carries changes only towards the higher bits; the shift brings them back
        // down so they also affect the lower ones.
        h ^= h >> 29;
    }
    return h;
}

// --- The raster cache file: a fixed header, then tightly packed ARGB8888 pixels. ---
constexpr char kMagic[8] = {'W', 'M', 'R', 'A', 'S', 'T', 'E', 'R'};
// 3: content keys are true FNV-1a (2 started from a wrong offset basis); entries of other
// versions are never read and are removed when the folder is taken into use.
constexpr uint32_t kCacheVersion = 3;

// Written and read as the raw bytes of this struct, so its layout is the file format: any change
// to the fields needs a new kCacheVersion.
struct CacheHeader {
    char magic[8];
    uint32_t version;
    uint32_t rasteriser;  // SDL_image's version: another rasteriser may draw differently
    uint64_t contentHash;
    // The size asked for, which is part of the key. The width and height below are those of the
    // stored surface and can differ, because a sized SVG load keeps the aspect ratio.
    uint32_t wantW, wantH;
    uint32_t width, height;
    int32_t opaque;
    // Stored as x, y, width, height, for the picture before any mirroring.
    int32_t opaqueRect[4];
    // Covers the pixels only; the header fields are checked one by one in ReadEntry.
    uint64_t pixelHash;
};

// Asks for the library loaded at run time rather than the headers compiled against, so replacing
// the shared library also makes the old entries unusable.
uint32_t RasteriserVersion() {
    const SDL_version* v = IMG_Linked_Version();
    return static_cast<uint32_t>(v->major) * 10000u + static_cast<uint32_t>(v->minor) * 100u +
           static_cast<uint32_t>(v->patch);
}

// Whether every pixel is opaque, and a large rectangle of opaque pixels: the centre row's
// opaque run grown up and down, or the centre column's grown sideways, whichever is larger.
void AnalyseOpacity(const SDL_Surface* s, bool& opaque, SDL_Rect& rect) {
    const int w = s->w, h = s->h;
    // Steps through rows by the pitch, in whole pixels, and takes the top byte; the surface must
    // already be in kFormat.
    auto alpha = [s](int x, int y) {
        const auto* row = static_cast<const uint32_t*>(s->pixels) +
                          static_cast<size_t>(y) * static_cast<size_t>(s->pitch / 4);
        return row[x] >> 24;
    };
    opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w; ++x)
            if (alpha(x, y) != 255) {
                opaque = false;
                break;
            }
    if (opaque) {
        rect = {0, 0, w, h};
        return;
    }
    rect = {0, 0, 0, 0};
    const int cx = w / 2, cy = h / 2;
    // Both rectangles grow from the centre pixel, so if that one is not fully opaque the result
    // stays empty, even when other areas are opaque.
    if (w == 0 || h == 0 || alpha(cx, cy) != 255) return;
    // Both ends of the range are included, here and in colOpaque.
    auto rowOpaque = [&](int y, int x0, int x1) {
        for (int x = x0; x <= x1; ++x)
            if (alpha(x, y) != 255) return false;
        return true;
    };
    auto colOpaque = [&](int x, int y0, int y1) {
        for (int y = y0; y <= y1; ++y)
            if (alpha(x, y) != 255) return false;
        return true;
    };
    // Row first.
    int l = cx, r = cx;
    while (l > 0 && alpha(l - 1, cy) == 255)
        --l;
    while (r + 1 < w && alpha(r + 1, cy) == 255)
        ++r;
    int t = cy, b = cy;
    while (t > 0 && rowOpaque(t - 1, l, r))
        --t;
    while (b + 1 < h && rowOpaque(b + 1, l, r))
        ++b;
    SDL_Rect a{l, t, r - l + 1, b - t + 1};
    // Column first.
    t = b = cy;
    while (t > 0 && alpha(cx, t - 1) == 255)
        --t;
    while (b + 1 < h && alpha(cx, b + 1) == 255)
        ++b;
    l = r = cx;
    while (l > 0 && colOpaque(l - 1, t, b))
        --l;
    while (r + 1 < w && colOpaque(r + 1, t, b))
        ++r;
    SDL_Rect c{l, t, r - l + 1, b - t + 1};
    // Equal areas keep the row version. In a 5 × 5 plus sign with arms one pixel wide, the row
    // gives {0, 2, 5, 1} and the column {2, 0, 1, 5}, both of area 5, so the first is returned.
    rect = a.w * a.h >= c.w * c.h ? a : c;
}

// Copies into a new surface and leaves the source alone; the caller frees both. Null when the new
// surface cannot be made.
SDL_Surface* Mirrored(SDL_Surface* s, bool flipX, bool flipY) {
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, kFormat);
    if (out == nullptr) return nullptr;
    for (int y = 0; y < s->h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const char*>(s->pixels) +
                                                            static_cast<ptrdiff_t>(y) * s->pitch);
        const int dy = flipY ? s->h - 1 - y : y;
        auto* dst = reinterpret_cast<uint32_t*>(static_cast<char*>(out->pixels) +
                                                static_cast<ptrdiff_t>(dy) * out->pitch);
        if (flipX)
            std::reverse_copy(src, src + s->w, dst);
        else
            std::copy(src, src + s->w, dst);
    }
    return out;
}

// Keeps the opaque rectangle in step with the mirrored pixels: x = 2 with width 3 in a picture 10
// wide becomes 10 - 2 - 3 = 5.
SDL_Rect MirroredRect(SDL_Rect r, int w, int h, bool flipX, bool flipY) {
    if (flipX) r.x = w - r.x - r.w;
    if (flipY) r.y = h - r.y - r.h;
    return r;
}
}  // namespace

/// One texture to make, carried to a worker and back: the inputs are copied or read-only
/// while the workers run, the outputs belong to the job.
struct ImageCache::Job {
    // An index into pictures_, not a pointer, because the vector may still grow while requests are
    // being looked up.
    size_t picture = 0;
    const std::string* file = nullptr;
    const std::string* bytes = nullptr;
    bool svg = false;
    uint64_t contentHash = 0;
    int naturalW = 0, naturalH = 0;
    int wantW = 0, wantH = 0;  // the request, as keyed
    int rasterW = 0, rasterH = 0;
    bool flipX = false, flipY = false;
    // Results.
    SDL_Surface* surface = nullptr;
    bool opaque = false;
    SDL_Rect opaqueRect{0, 0, 0, 0};
    bool fromCache = false;
    // Set when an entry existed but could not be used. The job can still succeed by rasterising
    // again.
    bool damaged = false;
    std::string error;
};

namespace {

// The version comes first because SetRasterCacheFolder recognises old entries by that prefix. Hash
// 0x1f at 64 × 32 gives "/v3-000000000000001f-64x32.raster". Mirroring is not part of the name,
// since entries hold the picture unmirrored.
std::string CacheFileName(const std::string& folder, uint64_t hash, int w, int h) {
    char name[64];
    std::snprintf(name, sizeof name, "/v%u-%016llx-%dx%d.raster",
                  static_cast<unsigned>(kCacheVersion), static_cast<unsigned long long>(hash), w,
                  h);
    return folder + name;
}

// Reads an entry; false when there is none. A present but unusable entry sets `damaged`.
bool ReadEntry(const std::string& path, uint64_t contentHash, int wantW, int wantH,
               SDL_Surface*& out, bool& opaque, SDL_Rect& rect, bool& damaged) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // From here the file is known to exist, so every early return reports it as damaged; only the
    // successful end clears the flag.
    damaged = true;
    CacheHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    // The key is compared again although it is in the file name, and the dimensions are limited
    // before they decide how much memory is allocated.
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 || h.version != kCacheVersion ||
        h.rasteriser != RasteriserVersion() || h.contentHash != contentHash ||
        h.wantW != static_cast<uint32_t>(wantW) || h.wantH != static_cast<uint32_t>(wantH) ||
        h.width == 0 || h.height == 0 || h.width > kMaxTextureSide || h.height > kMaxTextureSide)
        return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(h.width),
                                                    static_cast<int>(h.height), 32, kFormat);
    if (s == nullptr) return false;
    const size_t rowBytes = static_cast<size_t>(h.width) * 4;
    bool ok = true;
    for (int y = 0; y < s->h && ok; ++y)
        ok = static_cast<bool>(in.read(static_cast<char*>(s->pixels) + y * s->pitch,
                                       static_cast<std::streamsize>(rowBytes)));
    // Nothing may follow the pixels, and the pixels must be the ones that were written.
    ok = ok && in.peek() == std::char_traits<char>::eof();
    if (ok) {
        uint64_t ph = 0x9E3779B97F4A7C15ull;
        // Rows are contiguous when the pitch is the row size (always for 32-bit pixels).
        if (static_cast<size_t>(s->pitch) == rowBytes)
            ph = HashPixels(static_cast<const uint32_t*>(s->pixels),
                            static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
        ok = static_cast<size_t>(s->pitch) == rowBytes && ph == h.pixelHash;
    }
    const SDL_Rect r{h.opaqueRect[0], h.opaqueRect[1], h.opaqueRect[2], h.opaqueRect[3]};
    // The pixel checksum does not cover the header, so the rectangle is tested separately to lie
    // inside the surface.
    ok = ok && r.x >= 0 && r.y >= 0 && r.w >= 0 && r.h >= 0 && r.x + r.w <= s->w &&
         r.y + r.h <= s->h;
    if (!ok) {
        // The caller's surface pointer has not been touched at this point, so Make still sees null
        // and rasterises the picture.
        SDL_FreeSurface(s);
        return false;
    }
    damaged = false;
    out = s;
    opaque = h.opaque != 0;
    rect = r;
    return true;
}

// Written under a temporary name and renamed, so a reader never sees half an entry.
void WriteEntry(const std::string& path, uint64_t contentHash, int wantW, int wantH,
                const SDL_Surface* s, bool opaque, SDL_Rect rect) {
    const size_t rowBytes = static_cast<size_t>(s->w) * 4;
    // The checksum and the single write below need rows without gaps. Skipping the entry costs
    // only another rasterisation later.
    if (static_cast<size_t>(s->pitch) != rowBytes) return;
    CacheHeader h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.version = kCacheVersion;
    h.rasteriser = RasteriserVersion();
    h.contentHash = contentHash;
    h.wantW = static_cast<uint32_t>(wantW);
    h.wantH = static_cast<uint32_t>(wantH);
    h.width = static_cast<uint32_t>(s->w);
    h.height = static_cast<uint32_t>(s->h);
    h.opaque = opaque ? 1 : 0;
    h.opaqueRect[0] = rect.x;
    h.opaqueRect[1] = rect.y;
    h.opaqueRect[2] = rect.w;
    h.opaqueRect[3] = rect.h;
    h.pixelHash = HashPixels(static_cast<const uint32_t*>(s->pixels),
                             static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    // Two workers can write the same entry at once, for instance for a picture and its mirror
    // image, so each thread uses a temporary name of its own.
    const std::string tmp =
        path + ".tmp" + std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        out.write(static_cast<const char*>(s->pixels),
                  static_cast<std::streamsize>(rowBytes * static_cast<size_t>(s->h)));
        // Buffered data may fail to reach the file only now, so the stream is tested after the
        // flush and a partial file is deleted instead of renamed.
        if (!out.flush()) {
            out.close();
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}

// The SVG drawn stretched to exactly w × h: its own size set to that and its uniform scaling
// turned off (SDL_image keeps the aspect ratio of what it is asked for). Empty when the
// root element is not one we can rewrite.
std::string Stretched(const std::string& svg, int naturalW, int naturalH, int w, int h) {
    // Only the text from "<svg" up to the next '>' is edited; the rest of the document is copied
    // unchanged.
    const size_t open = svg.find("<svg");
    const size_t close = open == std::string::npos ? open : svg.find('>', open);
    if (close == std::string::npos) return {};
    std::string tag = svg.substr(open, close - open);
    // A root that already sets its scaling, or that closes itself, is left alone; Make then falls
    // back to a load that keeps the aspect ratio.
    if (tag.find("preserveAspectRatio") != std::string::npos || (!tag.empty() && tag.back() == '/'))
        return {};
    // Without a view box the drawing is in the picture's own pixels.
    if (tag.find("viewBox") == std::string::npos)
        tag += " viewBox=\"0 0 " + std::to_string(naturalW) + " " + std::to_string(naturalH) + "\"";
    // Replaces the value between the quotes, or appends the attribute if it is absent; false when
    // the value is unquoted or its quote never closes. With value 30, width="10" becomes
    // width="30".
    auto setAttr = [&tag](const char* name, int value) {
        // The leading space keeps "width=" from matching the end of a longer name such as
        // "stroke-width=".
        const std::string key = std::string(" ") + name + "=";
        const size_t at = tag.find(key);
        if (at == std::string::npos) {
            tag += key + "\"" + std::to_string(value) + "\"";
            return true;
        }
        const size_t q = at + key.size();
        if (q >= tag.size() || (tag[q] != '"' && tag[q] != '\'')) return false;
        const size_t end = tag.find(tag[q], q + 1);
        if (end == std::string::npos) return false;
        tag.replace(q + 1, end - q - 1, std::to_string(value));
        return true;
    };
    if (!setAttr("width", w) || !setAttr("height", h)) return {};
    tag += " preserveAspectRatio=\"none\"";
    return svg.substr(0, open) + tag + svg.substr(close);
}

// Runs on a worker: the raster cache, else SDL_image; then the mirror wanted.
void Make(ImageCache::Job& job, const std::string& folder) {
    SDL_Surface* base = nullptr;
    // An empty name means that the raster cache is off: nothing is read or written.
    const std::string entry = folder.empty()
                                  ? std::string()
                                  : CacheFileName(folder, job.contentHash, job.wantW, job.wantH);
    if (!entry.empty())
        job.fromCache = ReadEntry(entry, job.contentHash, job.wantW, job.wantH, base, job.opaque,
                                  job.opaqueRect, job.damaged);
    if (base == nullptr) {
        // Drawn with another aspect ratio than its own (a sprite scaled more one way).
        const float sx = static_cast<float>(job.rasterW) / static_cast<float>(job.naturalW),
                    sy = static_cast<float>(job.rasterH) / static_cast<float>(job.naturalH);
        // SDL_image would scale both sides by the smaller factor. For 100 × 50 drawn at 200 × 200
        // that is 2, giving a height of 100 instead of 200, so the SVG is rewritten. At 201 × 100
        // the width is off by only 1, within the 1.5 allowed for rounding.
        const float uniform = std::min(sx, sy);
        const bool stretch = job.svg && (std::fabs(static_cast<float>(job.naturalW) * uniform -
                                                   static_cast<float>(job.rasterW)) > 1.5f ||
                                         std::fabs(static_cast<float>(job.naturalH) * uniform -
                                                   static_cast<float>(job.rasterH)) > 1.5f);
        const std::string stretched =
            stretch ? Stretched(*job.bytes, job.naturalW, job.naturalH, job.rasterW, job.rasterH)
                    : std::string();
        // SDL_RWFromConstMem does not copy the data, so the string behind this reference must
        // outlive the stream.
        const std::string& source = stretched.empty() ? *job.bytes : stretched;
        SDL_RWops* rw = SDL_RWFromConstMem(source.data(), static_cast<int>(source.size()));
        // The 0 leaves the stream open, so it is closed below in one place for all three loaders.
        // A rewritten SVG is loaded at its own size, which is now the size wanted.
        SDL_Surface* decoded = !job.svg ? IMG_Load_RW(rw, 0)
                               : stretched.empty()
                                   ? IMG_LoadSizedSVG_RW(rw, job.rasterW, job.rasterH)
                                   : IMG_LoadSVG_RW(rw);
        SDL_RWclose(rw);
        if (decoded == nullptr) {
            // SDL keeps its error text per thread, so the worker must copy it into the job; the
            // calling thread could not read it later.
            job.error = IMG_GetError();
            return;
        }
        base = decoded->format->format == kFormat ? decoded
                                                  : SDL_ConvertSurfaceFormat(decoded, kFormat, 0);
        // A conversion makes a second surface; without one, base and decoded are the same and must
        // not be freed here.
        if (base != decoded) SDL_FreeSurface(decoded);
        if (base == nullptr) {
            job.error = SDL_GetError();
            return;
        }
        // Analysed and stored before mirroring, so one cache entry serves every combination of
        // flips.
        AnalyseOpacity(base, job.opaque, job.opaqueRect);
        if (!entry.empty())
            WriteEntry(entry, job.contentHash, job.wantW, job.wantH, base, job.opaque,
                       job.opaqueRect);
    }
    if (job.flipX || job.flipY) {
        SDL_Surface* m = Mirrored(base, job.flipX, job.flipY);
        // Needs the size of base, so it has to come before base is freed.
        job.opaqueRect = MirroredRect(job.opaqueRect, base->w, base->h, job.flipX, job.flipY);
        SDL_FreeSurface(base);
        base = m;
        if (base == nullptr) {
            job.error = SDL_GetError();
            return;
        }
    }
    job.surface = base;
}
}  // namespace

ImageCache::ImageCache(SDL_Renderer* renderer) : renderer_(renderer) {}

// The renderer must still exist here: SDL_DestroyRenderer frees the textures that belong to it,
// and they would then be destroyed twice.
ImageCache::~ImageCache() {
    for (auto& [value, d] : dynamic_)
        if (d.tex.texture != nullptr) SDL_DestroyTexture(d.tex.texture);
    for (Picture& p : pictures_)
        for (Variant& v : p.variants)
            if (v.tex.texture != nullptr) SDL_DestroyTexture(v.tex.texture);
}

void ImageCache::SetRasterCacheFolder(const std::string& folder) {
    // Cleared first, so an empty or unusable folder leaves the raster cache switched off.
    cacheFolder_.clear();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        engine::Log::Error("Image: cannot use the raster cache folder '" + folder +
                           "': pictures are rasterised on every start");
        return;
    }
    cacheFolder_ = folder;
    // Entries of other versions are never asked for again: they go now, not some day.
    const std::string current = "v" + std::to_string(kCacheVersion) + "-";
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        // Removes only ".raster" files without the current prefix: with version 3, "v2-….raster"
        // goes, while "v3-….raster" and files of other kinds stay.
        if (engine::EndsWith(name, ".raster") && name.rfind(current, 0) != 0)
            std::filesystem::remove(e.path(), ec);
    }
}

// The insertion succeeds only the first time a key is seen. The key decides, not the message, so a
// second, different problem under the same key is not logged.
void ImageCache::ReportOnce(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second) engine::Log::Error(message);
}

// Returns the record of a picture, reading its file on first use. The reference holds only until a
// later Lookup makes pictures_ grow.
ImageCache::Picture& ImageCache::Lookup(engine::ImageId id) {
    const auto index = static_cast<size_t>(id.value());
    if (index >= pictures_.size()) pictures_.resize(index + 1);
    Picture& p = pictures_[index];
    if (p.looked) return p;
    // Set before anything can fail, so a missing or unreadable picture is remembered as such and
    // not tried again on every request.
    p.looked = true;
    const std::string& resourcePath = id.path();
    p.file = engine::ResolveImageFile(resourcePath);
    if (p.file.empty()) {
        ReportOnce(resourcePath, "Image: picture '" + resourcePath + "' not found under " +
                                     engine::Resources::ResourcesRoot());
        return p;
    }
    p.svg = engine::EndsWith(p.file, ".svg");
    if (auto bytes = engine::ReadFile(p.file)) p.bytes = std::move(*bytes);
    p.contentHash = engine::Fnv1a64(p.bytes.data(), p.bytes.size());  // the content key
    int w = 0, h = 0;
    std::string refused;
    if (engine::Sprite::ReadPictureSize(p.file, w, h, &refused)) {
        p.ok = true;
    } else if (!refused.empty()) {
        // An absurd size is never handed to the decoder: it would try to allocate it.
        ReportOnce(resourcePath, "Image: refused picture '" + p.file + "': " + refused);
        return p;
    } else {
        // Headers we cannot read ourselves: let SDL_image decode the picture once.
        SDL_Surface* s = p.svg ? IMG_LoadSVG_RW(SDL_RWFromConstMem(
                                     p.bytes.data(), static_cast<int>(p.bytes.size())))
                               : IMG_Load(p.file.c_str());
        if (s != nullptr) {
            w = s->w;
            h = s->h;
            // A decoded picture with an empty side counts as unreadable, since Make divides by the
            // natural size.
            p.ok = w > 0 && h > 0;
            SDL_FreeSurface(s);
        }
    }
    if (!p.ok) {
        ReportOnce(resourcePath, "Image: cannot read picture '" + p.file + "': " + IMG_GetError());
        return p;
    }
    p.width = w;
    p.height = h;
    return p;
}

// Gives the natural size, not that of any texture made from the picture. Dynamic images take
// precedence over files; on failure the outputs keep their values.
bool ImageCache::ImageSize(const std::string& resourcePath, int& width, int& height) {
    engine::DynamicImage::View view;
    if (engine::DynamicImage::Find(engine::ImageId(resourcePath), view)) {
        width = view.width;
        height = view.height;
        return true;
    }
    const Picture& p = Lookup(engine::ImageId(resourcePath));
    if (!p.ok) return false;
    width = p.width;
    height = p.height;
    return true;
}

void ImageCache::RasterSize(const Picture& p, const Request& r, int& w, int& h) const {
    // Bitmaps are decoded at their own size whatever is requested, and the renderer scales them;
    // only SVGs are made to measure.
    if (!p.svg) {
        w = p.width;
        h = p.height;
        return;
    }
    // The request as keyed, limited to what a texture may hold (the aspect kept).
    w = std::max(1, r.width);
    h = std::max(1, r.height);
    const float fit =
        std::min(1.0f, static_cast<float>(kMaxTextureSide) / static_cast<float>(std::max(w, h)));
    // A request of 8192 × 1024 gives fit = 0.5 and so 4096 × 512; the lower limit of 1 keeps a
    // very thin picture from losing a side.
    if (fit < 1.0f) {
        w = std::max(1, static_cast<int>(static_cast<float>(w) * fit));
        h = std::max(1, static_cast<int>(static_cast<float>(h) * fit));
    }
}

// Finds a texture with the same mirroring, either of the requested size or, if allowed, the
// nearest one. The pointer goes into p.variants and is void once a variant is added or erased.
ImageCache::Variant* ImageCache::Find(Picture& p, const Request& r, bool allowNearest) {
    int w = 0, h = 0;
    RasterSize(p, r, w, h);
    Variant* nearest = nullptr;
    float nearestCost = 1e30f;
    for (Variant& v : p.variants) {
        if (v.flipX != r.flipX || v.flipY != r.flipY) continue;
        // One pixel either way is the same size: drawn positions wobble by a rounding step.
        if (std::abs(v.wantW - w) <= 1 && std::abs(v.wantH - h) <= 1) return &v;
        // Compares areas by the logarithm of their ratio, so half the area and twice the area both
        // cost about 0.69. On a tie the earlier variant stays.
        const float cost = std::fabs(std::log(static_cast<float>(v.wantW * v.wantH) /
                                              static_cast<float>(std::max(1, w * h))));
        if (cost < nearestCost) nearestCost = cost, nearest = &v;
    }
    return allowNearest ? nearest : nullptr;
}

void ImageCache::Prepare(std::span<const Request> requests) {
    missing_.clear();
    engine::DynamicImage::View view;
    for (const Request& r : requests) {
        if (r.image.empty() || engine::DynamicImage::Find(r.image, view)) continue;
        Picture& p = Lookup(r.image);
        if (!p.ok || Find(p, r, false) != nullptr) continue;
        // Rasterised at another size in one of the last frames: its size is animating.
        const bool settling = p.lastRaster != frame_ && frame_ - p.lastRaster < kSettleFrames &&
                              Find(p, r, true) != nullptr;
        if (settling) continue;
        bool dup = false;
        for (const Request& m : missing_)
            dup = dup || (m.image == r.image && m.flipX == r.flipX && m.flipY == r.flipY &&
                          std::abs(m.width - r.width) <= 1 && std::abs(m.height - r.height) <= 1);
        if (!dup) missing_.push_back(r);
    }
    if (missing_.empty()) return;
    std::vector<Job> jobs;
    jobs.reserve(missing_.size());
    for (const Request& r : missing_) {
        // The loop above has already looked up each of these pictures, so the index exists and the
        // vector does not grow here.
        Picture& p = pictures_[static_cast<size_t>(r.image.value())];
        Job j;
        j.picture = static_cast<size_t>(r.image.value());
        j.svg = p.svg;
        j.contentHash = p.contentHash;
        j.naturalW = p.width;
        j.naturalH = p.height;
        RasterSize(p, r, j.wantW, j.wantH);
        j.rasterW = j.wantW;
        j.rasterH = j.wantH;
        j.flipX = r.flipX;
        j.flipY = r.flipY;
        jobs.push_back(std::move(j));
    }
    // The pictures' strings are read by the workers; nothing resizes pictures_ meanwhile.
    for (Job& j : jobs) {
        j.file = &pictures_[j.picture].file;
        j.bytes = &pictures_[j.picture].bytes;
    }
    // Returns only when all workers are done. The textures are made afterwards on this thread,
    // because SDL's renderer is not meant to be used from several threads.
    RunJobs(jobs);
    for (Job& j : jobs)
        Upload(pictures_[j.picture], j);
}

void ImageCache::RunJobs(std::vector<Job>& jobs) {
    // hardware_concurrency may return 0 when the number is unknown.
    const unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>({jobs.size(), hw, kMaxWorkers});
    // A single job, or a single core, is handled right here without starting a thread.
    if (workers <= 1) {
        for (Job& j : jobs)
            Make(j, cacheFolder_);
        return;
    }
    // Largest pictures first, so the last worker to finish is not left with the big one.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return jobs[a].rasterW * jobs[a].rasterH > jobs[b].rasterW * jobs[b].rasterH;
    });
    // Each increment hands one position to exactly one worker, so no two threads touch the same
    // job and the jobs need no lock.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < order.size(); i = next++)
            Make(jobs[order[i]], cacheFolder_);
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (size_t t = 1; t < workers; ++t)
        threads.emplace_back(work);
    // The calling thread takes its share: 5 jobs on 4 cores run on 3 new threads and this one.
    work();
    // The workers use order, next and the jobs by reference, so all must have ended before this
    // function returns.
    for (std::thread& t : threads)
        t.join();
}

ImageCache::Variant* ImageCache::Upload(Picture& p, Job& job) {
    if (job.damaged) {
        ++stats_.damagedEntries;
        engine::Log::Info("Image: raster cache entry of '" + p.file +
                          "' is damaged or stale; the picture was rasterised again");
    }
    if (job.surface == nullptr) {
        ReportOnce(p.file, "Image: cannot decode picture '" + p.file + "': " + job.error);
        // Marks the picture as failed for good: Prepare and Get skip it from now on instead of
        // decoding it every frame.
        p.ok = false;
        return nullptr;
    }
    if (job.fromCache)
        ++stats_.fromRasterCache;
    else
        ++stats_.rasterised;
    SDL_Surface* s = job.surface;
    SDL_Texture* tex = SDL_CreateTexture(renderer_, kFormat, SDL_TEXTUREACCESS_STATIC, s->w, s->h);
    if (tex != nullptr) SDL_UpdateTexture(tex, nullptr, s->pixels, s->pitch);
    Variant v;
    // Filed under the size that was requested, not the size of the surface, so that Find
    // recognises the next request even if the decoder returned slightly different dimensions.
    v.wantW = job.wantW;
    v.wantH = job.wantH;
    v.flipX = job.flipX;
    v.flipY = job.flipY;
    v.tex = {tex, s->w, s->h, job.opaque, job.opaqueRect};
    v.lastUsed = frame_;
    // Freed before the texture is tested, so both outcomes release the pixels.
    SDL_FreeSurface(s);
    job.surface = nullptr;
    // Unlike a decoding failure this leaves p.ok set, so a later request may try again.
    if (tex == nullptr) {
        ReportOnce(p.file, "Image: cannot make a texture of '" + p.file + "': " + SDL_GetError());
        return nullptr;
    }
    // Opaque pictures are copied without blending, which gives the same pixels for less work.
    SDL_SetTextureBlendMode(tex, job.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    // Starts the settling period, also when the pixels came from the raster cache.
    p.lastRaster = frame_;
    p.variants.push_back(v);
    return &p.variants.back();
}

// Null for an image that is not dynamic, which tells Get to go on with picture files.
const ImageTexture* ImageCache::GetDynamic(engine::ImageId id) {
    engine::DynamicImage::View view;
    if (!engine::DynamicImage::Find(id, view)) return nullptr;
    Dynamic& d = dynamic_[id.value()];
    d.id = id;
    // A texture cannot change its size, so a new one is made when the image's dimensions change.
    if (d.tex.texture != nullptr && (d.tex.width != view.width || d.tex.height != view.height)) {
        SDL_DestroyTexture(d.tex.texture);
        d.tex = {};
    }
    if (d.tex.texture == nullptr) {
        d.tex.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32,
                                          SDL_TEXTUREACCESS_STREAMING, view.width, view.height);
        if (d.tex.texture == nullptr) {
            ReportOnce(id.path(),
                       "Image: cannot make a texture for '" + id.path() + "': " + SDL_GetError());
            // Drops the entry so that no record without a texture remains; d must not be used
            // after this.
            dynamic_.erase(id.value());
            return nullptr;
        }
        SDL_SetTextureBlendMode(d.tex.texture, SDL_BLENDMODE_BLEND);
        d.tex.width = view.width;
        d.tex.height = view.height;
        // Differs from any non-zero view.version, so the new texture receives its pixels just
        // below.
        d.version = 0;
    }
    if (d.version != view.version) {
        // The pixels are expected as rows of 4 bytes per pixel without gaps. They are uploaded
        // only when the version has changed.
        SDL_UpdateTexture(d.tex.texture, nullptr, view.pixels, view.width * 4);
        d.version = view.version;
    }
    return &d.tex;
}

const ImageTexture* ImageCache::Get(const Request& r) {
    if (r.image.empty()) return nullptr;
    if (const ImageTexture* t = GetDynamic(r.image)) return t;
    Picture& p = Lookup(r.image);
    if (!p.ok) return nullptr;
    Variant* v = Find(p, r, false);
    // While the picture's size is still changing, a scaled neighbour is accepted instead of
    // rasterising for each step.
    if (v == nullptr && p.lastRaster != frame_ && frame_ - p.lastRaster < kSettleFrames)
        v = Find(p, r, true);
    if (v == nullptr) {
        // Rasterises on the spot, so the caller waits for it; a batch passed to Prepare beforehand
        // spreads that work over threads. The reference p stays valid, as this picture already has
        // its place in pictures_.
        Prepare(std::span<const Request>(&r, 1));
        if (!p.ok) return nullptr;
        // If the texture could not be made, another size of the same picture may still serve.
        v = Find(p, r, true);
    }
    if (v == nullptr) return nullptr;
    // Each use postpones eviction, which EndFrame decides by this number.
    v->lastUsed = frame_;
    return &v->tex;
}

// Counts the textures made from picture files; those of dynamic images are not included.
size_t ImageCache::textureCount() const {
    size_t n = 0;
    for (const Picture& p : pictures_)
        n += p.variants.size();
    return n;
}

// Tells where the entry for this size would be, without checking that it exists; empty when the
// cache is off or the picture is unreadable. The size passes through RasterSize so that the name
// matches the one Make uses.
std::string ImageCache::RasterCacheFile(const std::string& resourcePath, int width, int height) {
    const Picture& p = Lookup(engine::ImageId(resourcePath));
    if (cacheFolder_.empty() || !p.ok) return {};
    Request r{engine::ImageId(resourcePath), width, height};
    int w = 0, h = 0;
    RasterSize(p, r, w, h);
    return CacheFileName(cacheFolder_, p.contentHash, w, h);
}

void ImageCache::EndFrame() {
    ++frame_;
    // The sweep below runs only in every 60th frame, so an unused texture can outlive its limit by
    // up to 59 frames.
    if (frame_ % 60 != 0) return;
    engine::DynamicImage::View view;
    std::erase_if(dynamic_, [&view](auto& entry) {
        // The texture goes once its dynamic image can no longer be found, however recently it was
        // drawn.
        if (engine::DynamicImage::Find(entry.second.id, view)) return false;
        if (entry.second.tex.texture != nullptr) SDL_DestroyTexture(entry.second.tex.texture);
        return true;
    });
    for (Picture& p : pictures_)
        std::erase_if(p.variants, [this](Variant& v) {
            // A variant last used in frame 10 survives the sweep at 300 (290 frames) and goes at
            // 360 (350 frames). The picture's bytes stay in memory, so it can be made again
            // without reading the file.
            if (frame_ - v.lastUsed <= kEvictAfterFrames) return false;
            if (v.tex.texture != nullptr) SDL_DestroyTexture(v.tex.texture);
            return true;
        });
}

}  // namespace platform::shared
