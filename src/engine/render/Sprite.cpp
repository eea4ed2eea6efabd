#include "engine/render/Sprite.h"

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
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

bool ReadVector2(const nlohmann::json& j, Vector2& out) {
    if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        out = {j[0].get<float>(), j[1].get<float>()};
        return true;
    }
    if (j.is_object() && j.contains("x") && j.contains("y") && j["x"].is_number() &&
        j["y"].is_number()) {
        out = {j["x"].get<float>(), j["y"].get<float>()};
        return true;
    }
    return false;
}

// "<path>.sprite.json": {"pivot": [x, y], "pixelsPerUnit": N, "rect": [x, y, w, h]}.
void ReadSidecar(Sprite& s) {
    const std::string file = Resources::ResourcesRoot() + "/" + s.resourcePath + ".sprite.json";
    std::ifstream in(file);
    if (!in) return;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error("Sprite: cannot parse '" + file + "'; using the centre pivot");
        return;
    }
    if (j.contains("pivot") && !ReadVector2(j["pivot"], s.pivot))
        Log::Error("Sprite: bad \"pivot\" in '" + file + "'");
    if (j.contains("pixelsPerUnit")) {
        if (j["pixelsPerUnit"].is_number() && j["pixelsPerUnit"].get<float>() > 0.0f)
            s.pixelsPerUnit = j["pixelsPerUnit"].get<float>();
        else
            Log::Error("Sprite: bad \"pixelsPerUnit\" in '" + file + "'");
    }
    if (j.contains("rect")) {
        const auto& r = j["rect"];
        if (r.is_array() && r.size() == 4 && r[2].is_number() && r[2].get<float>() > 0.0f)
            s.rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
        else
            Log::Error("Sprite: bad \"rect\" in '" + file + "'");
    }
}

// A length attribute of the <svg> element ("70", "70px", "70.5"); units other than px are
// refused because the art is authored in pixels.
bool SvgLength(const std::string& tag, const std::string& attr, float& out) {
    std::regex re("[\\s]" + attr + "\\s*=\\s*[\"']\\s*([0-9.]+)\\s*(px)?\\s*[\"']");
    std::smatch m;
    if (!std::regex_search(tag, m, re)) return false;
    out = std::strtof(m[1].str().c_str(), nullptr);
    return out > 0.0f;
}

}  // namespace

bool Sprite::ReadPictureSize(const std::string& file, int& width, int& height) {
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
        width = static_cast<int>(be32(16));
        height = static_cast<int>(be32(20));
        return width > 0 && height > 0;
    }
    auto open = head.find("<svg");
    if (open == std::string::npos) return false;
    auto close = head.find('>', open);
    if (close == std::string::npos) return false;
    const std::string tag = head.substr(open, close - open);
    float w = 0, h = 0;
    if (SvgLength(tag, "width", w) && SvgLength(tag, "height", h)) {
        width = static_cast<int>(std::ceil(w));
        height = static_cast<int>(std::ceil(h));
        return true;
    }
    std::smatch m;
    std::regex vb(
        "viewBox\\s*=\\s*[\"']\\s*[-0-9.]+[\\s,]+[-0-9.]+[\\s,]+([0-9.]+)[\\s,]+([0-9.]+)");
    if (std::regex_search(tag, m, vb)) {
        width = static_cast<int>(std::ceil(std::strtof(m[1].str().c_str(), nullptr)));
        height = static_cast<int>(std::ceil(std::strtof(m[2].str().c_str(), nullptr)));
        return width > 0 && height > 0;
    }
    return false;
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
        bool known =
            info != nullptr ? info->ImageSize(resourcePath, w, h) : ReadPictureSize(file, w, h);
        if (!known || w <= 0 || h <= 0) {
            Log::Error("Sprite: cannot read the size of '" + file + "'");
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
    for (const Node* n = node; n != nullptr; n = n->parent())
        for (SortingGroup* g : n->GetComponents<SortingGroup>())
            if (g->enabled()) return g->sortingOrder;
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
    cmd.SetQuad(w[0], w[1], w[2], w[3], s->uvRect());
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
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::SpriteRenderer, "SpriteRenderer")
ENGINE_REGISTER_COMPONENT(engine::SortingGroup, "SortingGroup")
