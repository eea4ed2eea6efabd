/*
 * Loads, caches and draws sprites. Load() resolves a picture, gets its size from the registered
 * IImageInfo or else from the file's header, then lets an optional JSON sidecar change the pivot,
 * scale and source rectangle. Create() builds a run-time sprite from the caller's values instead
 * and reads no sidecar. The cache owns both kinds, so the raw pointers handed out last only until
 * the entry is erased. SpriteRenderer mirrors the sprite's local box, moves its corners into the
 * world and emits them as one quad, with the raster size and sort keys a backend needs.
 */
#include "engine/render/Sprite.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Numbers.h"
#include "engine/core/PictureHeader.h"
#include "engine/render/Camera.h"
#include "engine/scene/DataRoot.h"

namespace engine {

namespace {

// The cache owns every sprite; run-time sprites get keys of their own so they never collide
// with a resource path.
struct SpriteCache {
    std::map<std::string, std::unique_ptr<Sprite>> byKey;
    // Numbers the "#runtime/" keys. It restarts only when the map is cleared, so a number is not
    // reused while its sprite is alive.
    long nextRuntime = 0;
};
SpriteCache& Cache() {
    static SpriteCache cache;
    return cache;
}

// A number that fits a float (a 1e300 would not convert).
bool ReadFloat(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    // Has to come before the cast, because converting an out-of-range double to float is
    // undefined. `out` is untouched on failure.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Accepts [x, y] or {"x": x, "y": y}. Reading into a local first means a half-good pair such as
// [0.5, "a"] leaves `out` as it was.
bool ReadVector2(const nlohmann::json& j, Vector2& out) {
    Vector2 v;
    if (j.is_array() && j.size() == 2 && ReadFloat(j[0], v.x) && ReadFloat(j[1], v.y)) {
        out = v;
        return true;
    }
    if (j.is_object() && j.contains("x") && j.contains("y") && ReadFloat(j["x"], v.x) &&
        ReadFloat(j["y"], v.y)) {
        out = v;
        return true;
    }
    return false;
}

// "<path>.sprite.json": {"pivot": [x, y], "pixelsPerUnit": N, "rect": [x, y, w, h]}.
void ReadSidecar(Sprite& s) {
    // Found by the picture's own rules: no symlink out of the data, absolute only in downloads.
    // An absolute name is the picture's own file: its sidecar, if any, lies beside it (never the
    // picture itself read as JSON).
    std::string file;
    if (!s.resourcePath.empty() && s.resourcePath.front() == '/') {
        const size_t slash = s.resourcePath.find_last_of('/');
        const size_t dot = s.resourcePath.find_last_of('.');
        // A dot marks an extension only after the last slash: "/a/pic.png" becomes "/a/pic", while
        // "/a.b/pic" is kept whole.
        const std::string base = dot != std::string::npos && dot > slash
                                     ? s.resourcePath.substr(0, dot)
                                     : s.resourcePath;
        file = Resources::ResolveDownloadedFile(base + ".sprite.json").value_or(std::string{});
    } else {
        file = ResolveMediaFile(s.resourcePath, {".sprite.json"});
    }
    // A sidecar is optional, so its absence is not logged and the defaults stay.
    if (file.empty()) return;
    const std::optional<std::string> text = ReadFile(file);
    // This text is reported only when the file cannot be read. The discarded value sends that case
    // through the same error branch as a parse failure.
    std::string why = "unreadable";
    nlohmann::json j =
        text ? ParseJsonText(*text, why) : nlohmann::json(nlohmann::json::value_t::discarded);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Sprite: cannot parse '" + file + "' (" +
                   (j.is_discarded() ? why : "not an object") + "); using the centre pivot");
        return;
    }
    // Fields are checked independently: a bad one is logged and keeps its earlier value, and the
    // others still apply.
    if (j.contains("pivot") && !ReadVector2(j["pivot"], s.pivot))
        Log::Error("Sprite: bad \"pivot\" in '" + file + "'");
    if (j.contains("pixelsPerUnit")) {
        float ppu = 0.0f;
        if (ReadFloat(j["pixelsPerUnit"], ppu) && ppu > 0.0f)
            s.pixelsPerUnit = ppu;
        else
            Log::Error("Sprite: bad \"pixelsPerUnit\" in '" + file + "'");
    }
    if (j.contains("rect")) {
        // Every element is checked before any is read: the sidecar is outside input.
        const auto& r = j["rect"];
        // Filled locally so that a failure part-way, or a zero side as in [0, 0, 32, 0], leaves
        // the whole-picture rectangle set by Load() intact.
        Rect rect;
        if (r.is_array() && r.size() == 4 && ReadFloat(r[0], rect.x) && ReadFloat(r[1], rect.y) &&
            ReadFloat(r[2], rect.width) && ReadFloat(r[3], rect.height) && rect.width > 0.0f &&
            rect.height > 0.0f)
            s.rect = rect;
        else
            Log::Error("Sprite: bad \"rect\" in '" + file + "'");
    }
}

}  // namespace

static_assert(Sprite::MAX_PICTURE_SIDE == engine::MAX_PICTURE_SIDE, "one limit for every reader");

// Writes `width` and `height` only on success. `why` is set only when the header is rejected, not
// when the file cannot be opened, so callers must cope with an empty reason.
bool Sprite::ReadPictureSize(const std::string& file, int& width, int& height, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // A JPEG's frame header may come after large metadata segments; the others are at the top.
    std::vector<uint8_t> head(4096);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // The bytes FF D8 open a JPEG. `in` is still good only if all 4096 bytes arrived, so a shorter
    // file skips the second read.
    if (head.size() >= 2 && head[0] == 0xFF && head[1] == 0xD8 && in) {
        head.resize(PICTURE_HEAD_BYTES);
        in.read(reinterpret_cast<char*>(head.data()) + 4096,
                static_cast<std::streamsize>(head.size() - 4096));
        // Cuts the unfilled tail, so the parser sees only bytes that came from the file.
        head.resize(4096 + static_cast<size_t>(in.gcount()));
    }
    const PictureHeader p = ReadPictureHeader(head.data(), head.size());
    if (p.kind == PictureKind::None) {
        if (why != nullptr) *why = p.why;
        return false;
    }
    width = p.width;
    height = p.height;
    return true;
}

// The pivot becomes the local origin: size 2 × 1 with pivot (0.5, 0) spans x from -1 to 1 and y
// from 0 to 1.
Bounds Sprite::localBounds() const {
    Vector2 s = size();
    Bounds b;
    b.SetMinMax({-pivot.x * s.x, -pivot.y * s.y, 0.0f},
                {(1.0f - pivot.x) * s.x, (1.0f - pivot.y) * s.y, 0.0f});
    return b;
}

// Turns the pixel rectangle into fractions of the picture: {32, 0, 32, 32} in a 64 × 32 picture
// gives {0.5, 0, 0.5, 1}. Without a texture size, the whole picture is used.
Rect Sprite::uvRect() const {
    if (textureSize.x <= 0.0f || textureSize.y <= 0.0f) return {0, 0, 1, 1};
    return {rect.x / textureSize.x, rect.y / textureSize.y, rect.width / textureSize.x,
            rect.height / textureSize.y};
}

Sprite* Sprite::Load(const std::string& resourcePath) {
    if (resourcePath.empty()) return nullptr;
    auto& cache = Cache().byKey;
    // Placeholders are cached too, so a missing picture is logged once rather than on each call,
    // and is looked for again only after Forget() or ClearCache().
    if (auto it = cache.find(resourcePath); it != cache.end() && it->second)
        return it->second.get();

    auto sprite = std::make_unique<Sprite>();
    sprite->resourcePath = resourcePath;
    sprite->name = Resources::BaseName(resourcePath);
    sprite->image = resourcePath;
    int w = 0, h = 0;
    IImageInfo* info = GetImageInfo();
    const std::string file = ResolveImageFile(resourcePath);
    if (file.empty()) {
        Log::Error("Sprite: picture '" + resourcePath + "' not found (looked for " +
                   Resources::ResourcesRoot() + "/" + resourcePath + ".svg/.png)");
        sprite->placeholder = true;
    } else {
        // The backend's decoder is authoritative; the header parse serves runs without one.
        std::string why;
        bool known = info != nullptr ? info->ImageSize(resourcePath, w, h)
                                     : ReadPictureSize(file, w, h, &why);
        if (!known || w <= 0 || h <= 0) {
            Log::Error("Sprite: cannot read the size of '" + file + "'" +
                       (why.empty() ? std::string() : " (" + why + ")"));
            sprite->placeholder = true;
        }
    }
    if (sprite->placeholder) w = h = 100;  // drawn one world unit square
    sprite->textureSize = {static_cast<float>(w), static_cast<float>(h)};
    sprite->rect = {0, 0, static_cast<float>(w), static_cast<float>(h)};
    // Runs after the full-size rectangle is set, because the sidecar may replace it. Placeholders
    // skip it and so keep their fixed square.
    if (!sprite->placeholder) ReadSidecar(*sprite);
    Sprite* raw = sprite.get();
    // Moving the unique_ptr does not move the sprite itself, so `raw` stays valid.
    cache[resourcePath] = std::move(sprite);
    return raw;
}

Sprite* Sprite::Create(const std::string& image, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    auto sprite = std::make_unique<Sprite>();
    sprite->image = image;
    sprite->name = Resources::BaseName(image);
    sprite->rect = rect;
    sprite->pivot = pivot;
    sprite->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 100.0f;
    int w = 0, h = 0;
    IImageInfo* info = GetImageInfo();
    bool known = info != nullptr ? info->ImageSize(image, w, h)
                                 : ReadPictureSize(ResolveImageFile(image), w, h);
    // When the size is unknown, the picture is taken to end where the rectangle does: {10, 20, 30,
    // 40} implies 40 × 60. Unlike Load(), this neither logs nor makes a placeholder.
    if (known && w > 0 && h > 0)
        sprite->textureSize = {static_cast<float>(w), static_cast<float>(h)};
    else
        sprite->textureSize = {rect.x + rect.width, rect.y + rect.height};
    Sprite* raw = sprite.get();
    auto& c = Cache();
    // Each call adds a new entry, even for equal arguments. The key is not the image path, so
    // Load(image) does not find this sprite and Forget(image) does not remove it.
    c.byKey["#runtime/" + std::to_string(c.nextRuntime++)] = std::move(sprite);
    return raw;
}

// Destroys the cached sprite, so a raw pointer from an earlier Load() must not be used afterwards.
// The next Load() of the path reads the picture and sidecar again.
void Sprite::Forget(const std::string& resourcePath) {
    Cache().byKey.erase(resourcePath);
}

void Sprite::ClearCache() {
    Cache().byKey.clear();
    Cache().nextRuntime = 0;
}

template <>
Sprite* LoadAssetForField<Sprite>(const std::string& path) {
    return Sprite::Load(path);
}

// ---------------------------------------------------------------------------------------------

int SpriteRenderer::SortingGroupOrderOf(const Node* node) {
    // Walked every frame for every sprite: no list of the groups is built.
    for (const Node* n = node; n != nullptr; n = n->parent())
        for (const auto& c : n->components())
            if (const auto* g = dynamic_cast<const SortingGroup*>(c.get());
                g != nullptr && !g->IsDestroyPending() && g->enabled())
                return g->sortingOrder;
    // Reached when no enabled group exists up to the root. Otherwise the nearest one decides, the
    // node's own included, and outer groups are not added in.
    return 0;
}

// Needs a non-null `sprite`; both callers check first. The order is bottom-left, bottom-right,
// top-right, top-left, as SetQuad expects.
void SpriteRenderer::LocalCorners(Vector2 out[4]) const {
    Bounds b = sprite->localBounds();
    float x0 = b.min().x, x1 = b.max().x, y0 = b.min().y, y1 = b.max().y;
    // Flips mirror the picture about its pivot, as a negative scale would.
    if (flipX) x0 = -x0, x1 = -x1;
    // Only signs change, not the corner order: an x range of -0.5 to 1.5 becomes 0.5 to -1.5 under
    // flipX, so each corner keeps its uv and the picture appears mirrored.
    if (flipY) y0 = -y0, y1 = -y1;
    out[0] = {x0, y0};
    out[1] = {x1, y0};
    out[2] = {x1, y1};
    out[3] = {x0, y1};
}

Bounds SpriteRenderer::bounds() const {
    Node* n = node();
    if (n == nullptr) return {};
    if (!sprite) return Bounds(n->position(), Vector3::zero());
    const Affine2D& m = n->localToWorldMatrix();
    Vector2 c[4];
    LocalCorners(c);
    Vector3 p0 = m.MultiplyPoint(Vector3(c[0]));
    // Starts at the first corner, so the box does not stretch to include the world origin. All
    // four corners are needed because of rotation: a unit square turned 45° needs a box about 1.41
    // wide.
    Bounds b(p0, Vector3::zero());
    for (int i = 1; i < 4; ++i)
        b.Encapsulate(m.MultiplyPoint(Vector3(c[i])));
    // Sprites are flat: the box has the node's depth and no thickness.
    b.center.z = n->position().z;
    b.extents.z = 0.0f;
    return b;
}

void SpriteRenderer::CollectDraw(const Camera& camera, long hierarchyOrder, DrawList& out) {
    Sprite* s = sprite.get();
    Node* n = node();
    // Checked before out.Add(), so a renderer without a sprite leaves no empty command in the
    // list.
    if (s == nullptr || n == nullptr) return;
    const Affine2D& m = n->localToWorldMatrix();
    Vector2 lc[4];
    LocalCorners(lc);
    Vector2 w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = m.MultiplyPoint(Vector3(lc[i]));

    DrawCommand& cmd = out.Add();
    cmd.kind = DrawCommand::Kind::Quad;
    // Flips are geometric (corners mirrored above), so the uvs always run the same way.
    out.SetQuad(cmd, w[0], w[1], w[2], w[3], s->uvRect());
    if (s->placeholder) {
        // An empty image means a solid colour, here magenta. The renderer's alpha is kept, so a
        // fade still works.
        cmd.image.clear();
        cmd.color = {1.0f, 0.0f, 1.0f, color.a};
    } else {
        cmd.image = s->image;
        cmd.color = color;
    }
    // On-screen size of the whole picture, so vector art is rasterised sharp.
    Vector3 s0 = camera.WorldToScreenPoint(Vector3(w[0]));
    Vector3 s1 = camera.WorldToScreenPoint(Vector3(w[1]));
    Vector3 s3 = camera.WorldToScreenPoint(Vector3(w[3]));
    Rect uv = s->uvRect();
    // The quad shows only the uv part, so its length is scaled up to the whole picture: half the
    // width drawn 200 pixels wide asks for 400. Distances between corners stay right under
    // rotation, and the small floor prevents division by zero.
    float pw = Vector2::Distance(s0, s1) / std::max(uv.width, 1e-6f);
    float ph = Vector2::Distance(s0, s3) / std::max(uv.height, 1e-6f);
    // Rounds up, so 200.3 asks for 201 pixels, and a sprite scaled to nothing still asks for 1.
    cmd.rasterWidth = std::max(1, static_cast<int>(std::ceil(pw)));
    cmd.rasterHeight = std::max(1, static_cast<int>(std::ceil(ph)));
    cmd.sortingGroupOrder = SortingGroupOrderOf(n);
    cmd.sortingOrder = sortingOrder;
    cmd.z = n->position().z;
    cmd.hierarchyOrder = hierarchyOrder;
    cmd.sourceId = GetInstanceID();
}

void SpriteRenderer::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    Visit(v, "sprite", sprite);
    v.Field("color", color);
    v.Field("sortingOrder", sortingOrder);
    v.Field("flipX", flipX);
    v.Field("flipY", flipY);
}

void SortingGroup::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("sortingOrder", sortingOrder);
}

void SpriteRenderer::DumpState(nlohmann::json& out) const {
    // Create() does not set resourcePath, so a run-time sprite is not identified by its image
    // here.
    out["sprite"] = sprite ? sprite->resourcePath : "";
    out["color"] = color.ToHex();
    out["sortingOrder"] = sortingOrder;
    const Bounds b = bounds();
    out["bounds"] = {{"min", {b.min().x, b.min().y}}, {"max", {b.max().x, b.max().y}}};
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::SpriteRenderer, "SpriteRenderer")
ENGINE_REGISTER_COMPONENT(engine::SortingGroup, "SortingGroup")
