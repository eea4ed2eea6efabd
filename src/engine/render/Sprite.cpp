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
#include "engine/render/Camera.h"
#include "engine/scene/DataRoot.h"

namespace engine {

namespace {

// The cache owns every sprite; run-time sprites get keys of their own so they never collide
// with a resource path.
struct SpriteCache {
    std::map<std::string, std::unique_ptr<Sprite>> byKey;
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
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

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
        const std::string base = dot != std::string::npos && dot > slash
                                     ? s.resourcePath.substr(0, dot)
                                     : s.resourcePath;
        file = Resources::ResolveDownloadedFile(base + ".sprite.json").value_or(std::string{});
    } else {
        file = ResolveMediaFile(s.resourcePath, {".sprite.json"});
    }
    if (file.empty()) return;
    const std::optional<std::string> text = ReadFile(file);
    std::string why = "unreadable";
    nlohmann::json j =
        text ? ParseJsonText(*text, why) : nlohmann::json(nlohmann::json::value_t::discarded);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Sprite: cannot parse '" + file + "' (" +
                   (j.is_discarded() ? why : "not an object") + "); using the centre pivot");
        return;
    }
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
        Rect rect;
        if (r.is_array() && r.size() == 4 && ReadFloat(r[0], rect.x) && ReadFloat(r[1], rect.y) &&
            ReadFloat(r[2], rect.width) && ReadFloat(r[3], rect.height) && rect.width > 0.0f &&
            rect.height > 0.0f)
            s.rect = rect;
        else
            Log::Error("Sprite: bad \"rect\" in '" + file + "'");
    }
}

// The value of an attribute of the <svg> start tag, or nullopt. A name counts only after
// white space, so "stroke-width" is not "width".
std::optional<std::string_view> SvgAttribute(std::string_view tag, std::string_view name) {
    for (size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, close - i - 1);
    }
    return std::nullopt;
}

void SkipSpace(std::string_view s, size_t& i, bool commas) {
    while (i < s.size() &&
           (std::isspace(static_cast<unsigned char>(s[i])) || (commas && s[i] == ',')))
        ++i;
}

// A plain decimal number ("70", "70.5", "-3"), no exponent; false for anything else.
bool SvgNumber(std::string_view s, size_t& i, double& out) {
    const size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits) return false;
    std::string_view text = s.substr(start, i - start);
    if (text.front() == '+') text.remove_prefix(1);
    // A digit run too long for a double is refused like any other absurd size.
    return ParseNumber(text, out) && std::isfinite(out);
}

// A length ("70", "70px", " 70.5 "); other units are refused because the art is authored in
// pixels.
bool SvgLength(std::string_view value, double& out) {
    size_t i = 0;
    SkipSpace(value, i, false);
    if (!SvgNumber(value, i, out)) return false;
    if (value.substr(i, 2) == "px") i += 2;
    SkipSpace(value, i, false);
    return i == value.size();
}

// The width and height of a viewBox ("min-x min-y width height", spaces or commas).
bool SvgViewBox(std::string_view value, double& w, double& h) {
    double v[4] = {};
    size_t i = 0;
    for (double& x : v) {
        SkipSpace(value, i, true);
        if (!SvgNumber(value, i, x)) return false;
    }
    SkipSpace(value, i, true);
    if (i != value.size()) return false;
    w = v[2];
    h = v[3];
    return true;
}

bool SizeInRange(double w, double h, std::string* why) {
    if (w > 0 && h > 0 && w <= Sprite::MAX_PICTURE_SIDE && h <= Sprite::MAX_PICTURE_SIDE)
        return true;
    if (why != nullptr)
        *why = "picture size " + std::to_string(w) + " x " + std::to_string(h) + " outside 1.." +
               std::to_string(Sprite::MAX_PICTURE_SIDE) + " pixels";
    return false;
}

}  // namespace

bool Sprite::ReadPictureSize(const std::string& file, int& width, int& height, std::string* why) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    static const char kPng[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'};
    if (head.size() >= 24 && head.compare(0, 8, std::string(kPng, 8)) == 0 &&
        head.compare(12, 4, "IHDR") == 0) {
        auto be32 = [&](size_t at) {
            return (static_cast<uint32_t>(static_cast<unsigned char>(head[at])) << 24) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(head[at + 1])) << 16) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(head[at + 2])) << 8) |
                   static_cast<uint32_t>(static_cast<unsigned char>(head[at + 3]));
        };
        const double w = be32(16), h = be32(20);
        if (!SizeInRange(w, h, why)) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    const auto open = head.find("<svg");
    if (open == std::string::npos) return false;
    const auto close = head.find('>', open);
    if (close == std::string::npos) return false;
    const std::string_view tag = std::string_view(head).substr(open, close - open);
    double w = 0, h = 0;
    const auto aw = SvgAttribute(tag, "width");
    const auto ah = SvgAttribute(tag, "height");
    // A zero or unparsable length (a percentage) falls back to the viewBox.
    bool found = aw && ah && SvgLength(*aw, w) && SvgLength(*ah, h) && w != 0 && h != 0;
    if (!found) {
        const auto vb = SvgAttribute(tag, "viewBox");
        found = vb && SvgViewBox(*vb, w, h);
    }
    if (!found || !SizeInRange(w, h, why)) return false;
    width = static_cast<int>(std::ceil(w));
    height = static_cast<int>(std::ceil(h));
    return true;
}

Bounds Sprite::localBounds() const {
    Vector2 s = size();
    Bounds b;
    b.SetMinMax({-pivot.x * s.x, -pivot.y * s.y, 0.0f},
                {(1.0f - pivot.x) * s.x, (1.0f - pivot.y) * s.y, 0.0f});
    return b;
}

Rect Sprite::uvRect() const {
    if (textureSize.x <= 0.0f || textureSize.y <= 0.0f) return {0, 0, 1, 1};
    return {rect.x / textureSize.x, rect.y / textureSize.y, rect.width / textureSize.x,
            rect.height / textureSize.y};
}

Sprite* Sprite::Load(const std::string& resourcePath) {
    if (resourcePath.empty()) return nullptr;
    auto& cache = Cache().byKey;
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
    if (!sprite->placeholder) ReadSidecar(*sprite);
    Sprite* raw = sprite.get();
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
    if (known && w > 0 && h > 0)
        sprite->textureSize = {static_cast<float>(w), static_cast<float>(h)};
    else
        sprite->textureSize = {rect.x + rect.width, rect.y + rect.height};
    Sprite* raw = sprite.get();
    auto& c = Cache();
    c.byKey["#runtime/" + std::to_string(c.nextRuntime++)] = std::move(sprite);
    return raw;
}

void Sprite::Forget(const std::string& resourcePath) {
    Cache().byKey.erase(resourcePath);
}

void Sprite::Release(Sprite* sprite) {
    if (sprite == nullptr) return;
    const std::string image = sprite->image;
    std::erase_if(Cache().byKey,
                  [sprite](const auto& entry) { return entry.second.get() == sprite; });
    if (IImageInfo* info = GetImageInfo(); info != nullptr && !image.empty()) info->Forget(image);
}

size_t Sprite::cachedCount() {
    return Cache().byKey.size();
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
    return 0;
}

void SpriteRenderer::LocalCorners(Vector2 out[4]) const {
    Bounds b = sprite->localBounds();
    float x0 = b.min().x, x1 = b.max().x, y0 = b.min().y, y1 = b.max().y;
    // Flips mirror the picture about its pivot, as a negative scale would.
    if (flipX) x0 = -x0, x1 = -x1;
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
    float pw = Vector2::Distance(s0, s1) / std::max(uv.width, 1e-6f);
    float ph = Vector2::Distance(s0, s3) / std::max(uv.height, 1e-6f);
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
    out["sprite"] = sprite ? sprite->resourcePath : "";
    out["color"] = color.ToHex();
    out["sortingOrder"] = sortingOrder;
    const Bounds b = bounds();
    out["bounds"] = {{"min", {b.min().x, b.min().y}}, {"max", {b.max().x, b.max().y}}};
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::SpriteRenderer, "SpriteRenderer")
ENGINE_REGISTER_COMPONENT(engine::SortingGroup, "SortingGroup")
