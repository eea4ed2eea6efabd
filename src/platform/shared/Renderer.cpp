/*
 * Draws lists of commands through SDL, picking a route for each one. DrawListed runs the passes in
 * a fixed order: Collect turns vertices into output pixels, chooses the route and fetches
 * textures, Cull walks back to front and marks what is hidden, and then the visible items are
 * drawn in list order. Blits, turned copies and solid fills are chosen only on SDL's software
 * renderer; otherwise pictures and shapes become batched triangles. The passes share items_ and
 * pixels_, rebuilt for each list. EndFrame has to run once per frame, since the turned copies age
 * by its counter.
 */
#include "platform/shared/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "platform/shared/PngWriter.h"

namespace platform::shared {

namespace {
// Each draw is tested against every occluder, so this bounds the work Cull does per item.
constexpr size_t kMaxOccluders = 8;
constexpr size_t kMaxTurned = 64;
constexpr size_t kMaxTurnSeen = 128;

// Rounds before clamping, so values outside 0..1 end at 0 or 255 and 0.5 (127.5) becomes 128.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}
SDL_Color ToSdl(engine::Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// The colour is taken from `a` without blending, which is enough because Collect gives all
// vertices of a command the same colour.
SDL_Vertex LerpVertex(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    SDL_Vertex v = a;
    v.position.x = a.position.x + (b.position.x - a.position.x) * t;
    v.position.y = a.position.y + (b.position.y - a.position.y) * t;
    v.tex_coord.x = a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t;
    v.tex_coord.y = a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t;
    return v;
}

/// A convex polygon of a clipped triangle: three corners, each of at most four clip steps
/// adds one.
struct Poly {
    SDL_Vertex v[12];
    int n = 0;
};

float Coord(const SDL_Vertex& v, int axis) {
    switch (axis) {
        case 0:
            return v.tex_coord.x;
        case 1:
            return v.tex_coord.y;
        case 2:
            return v.position.x;
        default:
            return v.position.y;
    }
}

// Keeps the part of a polygon where coordinate `axis` (0/1: uv x/y, 2/3: position x/y) is
// ≥ bound (sign +1) or ≤ bound (sign −1): one Sutherland–Hodgman step.
Poly Clip(const Poly& poly, int axis, float bound, float sign) {
    // da and db are signed distances from the bound, positive on the side that is kept. An edge
    // that crosses it gets a new corner at da / (da - db): with da = 3 and db = -1 that is 0.75 of
    // the way to b. The signs differ there, so the divisor is never zero. An empty polygon stays
    // empty.
    Poly out;
    for (int i = 0; i < poly.n; ++i) {
        const SDL_Vertex& a = poly.v[i];
        const SDL_Vertex& b = poly.v[(i + 1) % poly.n];
        const float da = (Coord(a, axis) - bound) * sign, db = (Coord(b, axis) - bound) * sign;
        if (da >= 0 && out.n < 12) out.v[out.n++] = a;
        if ((da >= 0) != (db >= 0) && out.n < 12) out.v[out.n++] = LerpVertex(a, b, da / (da - db));
    }
    return out;
}

// Reads three indices from `t` on without checking them: callers must stop at the last whole
// triangle and pass only indices that lie inside `vertices`.
Poly Triangle(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, size_t t) {
    Poly p;
    p.n = 3;
    for (int k = 0; k < 3; ++k)
        p.v[k] = vertices[static_cast<size_t>(indices[t + static_cast<size_t>(k)])];
    return p;
}

/// Appends a convex polygon as a triangle fan (nothing for fewer than three corners).
void AppendFan(const Poly& poly, std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) {
    if (poly.n < 3) return;
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), poly.v, poly.v + poly.n);
    // Five corners give three triangles: (0,1,2), (0,2,3) and (0,3,4), each offset by `base`.
    for (int k = 1; k + 1 < poly.n; ++k) {
        indices.push_back(base);
        indices.push_back(base + k);
        indices.push_back(base + k + 1);
    }
}

// SDL 2.26's software renderer can crash on textured triangles that reach far outside the
// target, so geometry is clipped to the output (with a margin) before it is handed over.
// The result goes to outV/outI (cleared first) when clipping is needed; false when not.
bool ClipToOutput(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices,
                  float width, float height, std::vector<SDL_Vertex>& outV,
                  std::vector<int>& outI) {
    constexpr float kMargin = 2.0f;
    const float x0 = -kMargin, y0 = -kMargin, x1 = width + kMargin, y1 = height + kMargin;
    bool outside = false;
    // One vertex outside sends the whole list through clipping, because the output lists replace
    // the input rather than add to it.
    for (const SDL_Vertex& v : vertices)
        if (v.position.x < x0 || v.position.x > x1 || v.position.y < y0 || v.position.y > y1)
            outside = true;
    if (!outside) return false;
    outV.clear();
    outI.clear();
    // For an output 800 wide, x is kept within -2..802. A triangle wholly outside loses all its
    // corners and adds nothing, so the result may be empty even though the function returns true.
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        Poly poly = Triangle(vertices, indices, t);
        poly = Clip(poly, 2, x0, 1);
        poly = Clip(poly, 2, x1, -1);
        poly = Clip(poly, 3, y0, 1);
        poly = Clip(poly, 3, y1, -1);
        AppendFan(poly, outV, outI);
    }
    return true;
}

// WrapUVs into outV/outI; false (nothing written) when every uv is inside 0..1.
bool Wrap(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices,
          std::vector<SDL_Vertex>& outV, std::vector<int>& outI) {
    // The tolerance keeps uvs that miss 0 or 1 by rounding alone from being cut into slivers.
    constexpr float kEps = 1e-4f;
    bool outside = false;
    for (const SDL_Vertex& v : vertices)
        if (v.tex_coord.x < -kEps || v.tex_coord.x > 1 + kEps || v.tex_coord.y < -kEps ||
            v.tex_coord.y > 1 + kEps)
            outside = true;
    if (!outside) return false;
    outV.clear();
    outI.clear();
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Poly tri = Triangle(vertices, indices, t);
        float u0 = tri.v[0].tex_coord.x, u1 = u0, v0 = tri.v[0].tex_coord.y, v1 = v0;
        for (int k = 0; k < 3; ++k) {
            u0 = std::min(u0, tri.v[k].tex_coord.x), u1 = std::max(u1, tri.v[k].tex_coord.x);
            v0 = std::min(v0, tri.v[k].tex_coord.y), v1 = std::max(v1, tri.v[k].tex_coord.y);
        }
        // Visits each whole uv cell the triangle's box touches. With u from 0 to 2.5 the columns
        // are 0, 1 and 2; with u from 0 to exactly 1, ceil(1 - kEps) is 1 and only column 0 is
        // visited.
        for (int i = static_cast<int>(std::floor(u0 + kEps));
             i < static_cast<int>(std::ceil(u1 - kEps)); ++i)
            for (int j = static_cast<int>(std::floor(v0 + kEps));
                 j < static_cast<int>(std::ceil(v1 - kEps)); ++j) {
                Poly poly = Clip(tri, 0, static_cast<float>(i), 1);
                poly = Clip(poly, 0, static_cast<float>(i + 1), -1);
                poly = Clip(poly, 1, static_cast<float>(j), 1);
                poly = Clip(poly, 1, static_cast<float>(j + 1), -1);
                // Moves the piece back into the first cell: u = 2.25 in column 2 becomes 0.25. The
                // clamp removes what rounding leaves beyond the edge.
                for (int k = 0; k < poly.n; ++k) {
                    SDL_Vertex& v = poly.v[k];
                    v.tex_coord.x = std::clamp(v.tex_coord.x - static_cast<float>(i), 0.0f, 1.0f);
                    v.tex_coord.y = std::clamp(v.tex_coord.y - static_cast<float>(j), 0.0f, 1.0f);
                }
                AppendFan(poly, outV, outI);
            }
    }
    return true;
}

bool Contains(const SDL_Rect& o, const SDL_FRect& b) {
    return b.x >= static_cast<float>(o.x) && b.y >= static_cast<float>(o.y) &&
           b.x + b.w <= static_cast<float>(o.x + o.w) && b.y + b.h <= static_cast<float>(o.y + o.h);
}
}  // namespace

// Room for the full limits also keeps pointers into both lists valid when an entry is added, which
// TurnedTexture relies on for `seen` and for the entry it returns.
Renderer::Renderer(SDL_Renderer* renderer)
    : renderer_(renderer), images_(renderer), text_(renderer) {
    // Fixed room: a frame that turns pictures never grows these lists.
    turned_.reserve(kMaxTurned);
    turnSeen_.reserve(kMaxTurnSeen);
    SDL_RendererInfo info{};
    if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0)
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

// SDL_DestroyRenderer frees a renderer's textures too, so this object has to go before the
// SDL_Renderer it was given.
Renderer::~Renderer() {
    for (const Turned& t : turned_)
        SDL_DestroyTexture(t.texture);
}

// Needs outputHeight_ to be set already, which DrawListed does before Collect. On an output 600
// high, y = 100 becomes 500.
SDL_FPoint Renderer::ToPixels(engine::Vector2 p, bool screenSpace,
                              const engine::Camera* camera) const {
    engine::Vector2 s = p;
    if (!screenSpace && camera != nullptr) s = camera->WorldToScreenPoint(engine::Vector3(p));
    // Engine screens have their origin bottom-left; SDL's is top-left.
    return {s.x, static_cast<float>(outputHeight_) - s.y};
}

// Works on lists of its own and touches no member. When a uv leaves 0..1, both arguments are
// replaced and the triangles no longer share vertices; otherwise they stay as they were.
void Renderer::WrapUVs(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) {
    std::vector<SDL_Vertex> outV;
    std::vector<int> outI;
    if (!Wrap(vertices, indices, outV, outI)) return;
    vertices.swap(outV);
    indices.swap(outI);
}

// Expects the corners in the order bl, br, tr, tl, and accepts mirrored quads, as only the
// alignment of edges is tested. item.dst gets a positive size whichever way the quad is mirrored,
// and is written only on success.
bool Renderer::AxisAlignedQuad(Item& item) const {
    if (item.vertexCount != 4 || item.cmd->indexCount != 6) return false;
    const SDL_Vertex* q = pixels_.data() + item.firstVertex;
    const SDL_Vertex &bl = q[0], &br = q[1], &tr = q[2], &tl = q[3];
    constexpr float kEps = 0.01f;
    // Edges along the axes: bl→br horizontal, bl→tl vertical, tr the fourth corner.
    if (std::fabs(bl.position.y - br.position.y) > kEps ||
        std::fabs(bl.position.x - tl.position.x) > kEps ||
        std::fabs(tr.position.x - br.position.x) > kEps ||
        std::fabs(tr.position.y - tl.position.y) > kEps)
        return false;
    const float w = std::fabs(br.position.x - bl.position.x);
    const float h = std::fabs(tl.position.y - bl.position.y);
    if (w < kEps || h < kEps) return false;
    item.dst = {std::min(bl.position.x, br.position.x), std::min(bl.position.y, tl.position.y), w,
                h};
    return true;
}

bool Renderer::AxisAlignedRect(Item& item) const {
    // A picture on a rectangle (every sprite and UI image) goes through the blitter, which
    // clips exactly and samples without the seams of two separately rasterised triangles.
    if (!AxisAlignedQuad(item)) return false;
    const SDL_Vertex* q = pixels_.data() + item.firstVertex;
    const SDL_Vertex &bl = q[0], &br = q[1], &tr = q[2], &tl = q[3];
    // Texture coordinates must run along the edges (u along bl→br, v along bl→tl) inside 0..1.
    for (int i = 0; i < 4; ++i)
        if (q[i].tex_coord.x < -1e-4f || q[i].tex_coord.x > 1.0001f || q[i].tex_coord.y < -1e-4f ||
            q[i].tex_coord.y > 1.0001f)
            return false;
    // Rejects pictures whose uvs are turned or skewed against the quad, since a blit can only copy
    // an upright source rectangle.
    if (std::fabs(bl.tex_coord.y - br.tex_coord.y) > 1e-4f ||
        std::fabs(bl.tex_coord.x - tl.tex_coord.x) > 1e-4f ||
        std::fabs(tr.tex_coord.x - br.tex_coord.x) > 1e-4f ||
        std::fabs(tr.tex_coord.y - tl.tex_coord.y) > 1e-4f)
        return false;
    // Mirrored on screen or in its uvs: the texture is a mirrored copy, so the blit is plain.
    // Screen y runs down: an upright picture has tl above bl and v growing from tl to bl.
    item.request.flipX = (br.position.x < bl.position.x) != (bl.tex_coord.x > br.tex_coord.x);
    item.request.flipY = (tl.position.y > bl.position.y) != (tl.tex_coord.y > bl.tex_coord.y);
    return true;
}

// Describes a turned picture the way SDL_RenderCopyEx wants it: an upright rectangle, a flip and
// an angle about the centre. Collect tries it only after AxisAlignedRect has refused the item.
bool Renderer::RotatedRect(Item& item) const {
    if (item.vertexCount != 4 || item.cmd->indexCount != 6) return false;
    const SDL_Vertex* q = pixels_.data() + item.firstVertex;
    const SDL_Vertex &bl = q[0], &br = q[1], &tr = q[2], &tl = q[3];
    auto sub = [](SDL_FPoint a, SDL_FPoint b) { return SDL_FPoint{a.x - b.x, a.y - b.y}; };
    const SDL_FPoint ex = sub(br.position, bl.position), ey = sub(tl.position, bl.position);
    const SDL_FPoint ex2 = sub(tr.position, tl.position), ey2 = sub(tr.position, br.position);
    constexpr float kEps = 0.01f;
    // Only a true rectangle: opposite edges equal and the two edges at right angles.
    if (std::fabs(ex.x - ex2.x) > kEps || std::fabs(ex.y - ex2.y) > kEps ||
        std::fabs(ey.x - ey2.x) > kEps || std::fabs(ey.y - ey2.y) > kEps)
        return false;
    const float w = std::hypot(ex.x, ex.y), h = std::hypot(ey.x, ey.y);
    // The dot product divided by w * h is the cosine between the edges, so up to about half a
    // degree off a right angle passes at any size.
    if (w < kEps || h < kEps || std::fabs(ex.x * ey.x + ex.y * ey.y) > kEps * w * h) return false;
    for (int i = 0; i < 4; ++i)
        if (q[i].tex_coord.x < -1e-4f || q[i].tex_coord.x > 1.0001f || q[i].tex_coord.y < -1e-4f ||
            q[i].tex_coord.y > 1.0001f)
            return false;
    if (std::fabs(bl.tex_coord.y - br.tex_coord.y) > 1e-4f ||
        std::fabs(bl.tex_coord.x - tl.tex_coord.x) > 1e-4f)
        return false;
    int flip = SDL_FLIP_NONE;
    if (bl.tex_coord.x > br.tex_coord.x) flip |= SDL_FLIP_HORIZONTAL;
    // Screen y runs down: an unflipped picture has v growing from tl (top) to bl.
    if (tl.tex_coord.y > bl.tex_coord.y) flip |= SDL_FLIP_VERTICAL;
    // A mirrored frame (left-handed edges) is a vertical flip of the turned rectangle.
    if (ex.x * ey.y - ex.y * ey.x > 0) flip ^= SDL_FLIP_VERTICAL;
    item.flip = flip;
    const SDL_FPoint centre{(bl.position.x + tr.position.x) * 0.5f,
                            (bl.position.y + tr.position.y) * 0.5f};
    // The box is the unturned one around the same centre, because SDL turns it about its centre
    // when drawing.
    item.dst = {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    // With y running down, a positive atan2 is clockwise on screen, which is SDL's direction too:
    // an edge pointing straight down gives 90.
    item.angle = std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979323846;
    return true;
}

void Renderer::FinishBlit(Item& item) const {
    const SDL_Vertex* q = pixels_.data() + item.firstVertex;
    const float tw = static_cast<float>(item.tex->width), th = static_cast<float>(item.tex->height);
    const float u0 = std::min(q[0].tex_coord.x, q[1].tex_coord.x),
                u1 = std::max(q[0].tex_coord.x, q[1].tex_coord.x);
    const float v0 = std::min(q[0].tex_coord.y, q[3].tex_coord.y),
                v1 = std::max(q[0].tex_coord.y, q[3].tex_coord.y);
    // At least one pixel each way, so a very thin slice still draws something and Cull can divide
    // by the source size.
    SDL_Rect src{static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)),
                 std::max(1, static_cast<int>(std::lround((u1 - u0) * tw))),
                 std::max(1, static_cast<int>(std::lround((v1 - v0) * th)))};
    // The texture itself is mirrored: so is the part of it that is drawn.
    if (item.request.flipX) src.x = item.tex->width - src.x - src.w;
    if (item.request.flipY) src.y = item.tex->height - src.y - src.h;
    item.src = src;
    // Drawn at the texture's own size (it was made for this size, give or take the rounding
    // of a pixel), the blit copies pixels instead of resampling them.
    SDL_FRect& d = item.dst;
    if (std::fabs(d.w - static_cast<float>(src.w)) <= 1.5f &&
        std::fabs(d.h - static_cast<float>(src.h)) <= 1.5f) {
        // Resizes about the centre, so the picture shifts by no more than rounding: a width of
        // 99.2 becomes 100 for a 100-pixel source. DrawBlit recognises this case by the equal
        // sizes and counts on the whole-number position set here.
        const float cx = d.x + d.w * 0.5f, cy = d.y + d.h * 0.5f;
        d.w = static_cast<float>(src.w);
        d.h = static_cast<float>(src.h);
        d.x = std::round(cx - d.w * 0.5f);
        d.y = std::round(cy - d.h * 0.5f);
    }
}

// Fills items_, pixels_ and requests_ for one list. Items keep pointers to the list's commands, so
// the list must not change until drawing is done; vertices are kept by index because pixels_ may
// move as it grows.
void Renderer::Collect(const engine::DrawList& list, const engine::Camera* camera) {
    items_.clear();
    pixels_.clear();
    requests_.clear();
    // Pictures far off screen are not rasterised before they come near: a start makes only
    // what its first frame shows, and scrolling makes the rest a little ahead of time.
    const float mx = static_cast<float>(outputWidth_) * 0.5f,
                my = static_cast<float>(outputHeight_) * 0.5f;
    // Half an output of margin on every side: for 800 x 600 this reaches from (-400,-300) to
    // (1200,900).
    const SDL_FRect nearby{-mx, -my, static_cast<float>(outputWidth_) + 2 * mx,
                           static_cast<float>(outputHeight_) + 2 * my};
    for (const engine::DrawCommand& cmd : list.commands) {
        // World positions mean nothing without a camera, so those commands are left out.
        if (!cmd.screenSpace && camera == nullptr) continue;
        Item it;
        it.cmd = &cmd;
        it.firstVertex = static_cast<int>(pixels_.size());
        const SDL_Color c = ToSdl(cmd.color);
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (const engine::DrawVertex& v : list.Vertices(cmd)) {
            const SDL_FPoint p = ToPixels(v.position, cmd.screenSpace, camera);
            pixels_.push_back({p, c, {v.uv.x, v.uv.y}});
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        it.vertexCount = static_cast<int>(pixels_.size()) - it.firstVertex;
        if (it.vertexCount == 0) continue;
        it.bounds = {x0, y0, x1 - x0, y1 - y0};
        // Touching counts: a zero-width box has no intersection of its own.
        it.near = x1 >= nearby.x && x0 <= nearby.x + nearby.w && y1 >= nearby.y &&
                  y0 <= nearby.y + nearby.h;
        // Items that are not near get no texture request, and Cull passes over them, so this is
        // where their `visible` is settled.
        if (!it.near) {
            it.visible = false;
        } else if (cmd.kind != engine::DrawCommand::Kind::Text && !cmd.image.empty()) {
            it.request.image = cmd.image;
            it.request.width = cmd.rasterWidth;
            it.request.height = cmd.rasterHeight;
            // Has to come before the request is stored, because AxisAlignedRect may set the flips
            // that decide which texture is asked for.
            it.blit = software_ && AxisAlignedRect(it);
            // Turned pictures keep SDL's smooth rotation: its triangle filler samples
            // without filtering, which shows as jagged outlines.
            it.rotated = software_ && !it.blit && RotatedRect(it);
            requests_.push_back(it.request);
        } else if (cmd.kind != engine::DrawCommand::Kind::Text) {
            it.fill = software_ && AxisAlignedQuad(it);
        }
        items_.push_back(it);
    }
    // Everything this frame needs that is not a texture yet is made in one go.
    images_.Prepare(requests_);
    // A second pass, so that the textures have been prepared together before any single one is
    // fetched.
    for (Item& it : items_) {
        if (!it.near || it.request.image.empty()) continue;
        it.tex = images_.Get(it.request);
        if (it.tex == nullptr) {
            it.missing = true;
            // A missing picture on an axis-aligned rectangle is drawn by DrawFill. A turned one
            // loses every shortcut and goes to DrawGeometry, which colours its triangles instead.
            it.fill = it.blit;  // the stand-in is a solid rectangle too
            it.blit = it.rotated = false;
        } else if (it.rotated) {
            // The rectangle is not mirrored as in FinishBlit: a turned picture asks for the
            // unmirrored texture and carries its mirroring in item.flip.
            const SDL_Vertex* q = pixels_.data() + it.firstVertex;
            const float tw = static_cast<float>(it.tex->width),
                        th = static_cast<float>(it.tex->height);
            const float u0 = std::min(q[0].tex_coord.x, q[1].tex_coord.x),
                        u1 = std::max(q[0].tex_coord.x, q[1].tex_coord.x);
            const float v0 = std::min(q[0].tex_coord.y, q[3].tex_coord.y),
                        v1 = std::max(q[0].tex_coord.y, q[3].tex_coord.y);
            it.src = {static_cast<int>(std::lround(u0 * tw)),
                      static_cast<int>(std::lround(v0 * th)),
                      std::max(1, static_cast<int>(std::lround((u1 - u0) * tw))),
                      std::max(1, static_cast<int>(std::lround((v1 - v0) * th)))};
        } else if (it.blit)
            FinishBlit(it);
    }
}

// Must run after Collect has fetched the textures, since it reads their opaque rectangles. It sets
// `visible` for each near item and decides through covered_ whether the background clear is
// needed.
void Renderer::Cull() {
    // Back to front: a draw is skipped when it is off screen or inside the opaque part of a
    // picture drawn after it.
    occluders_.clear();
    covered_ = false;
    const SDL_FRect screen{0, 0, static_cast<float>(outputWidth_),
                           static_cast<float>(outputHeight_)};
    // Going from the last item to the first means the occluders gathered so far all lie on top of
    // the current item.
    for (size_t i = items_.size(); i-- > 0;) {
        Item& it = items_[i];
        if (!it.near) continue;
        SDL_FRect b{};
        // `b` is only the on-screen part, so a large picture reaching past the edges can still be
        // hidden by one that just fills the screen.
        it.visible = SDL_IntersectFRect(&it.bounds, &screen, &b) == SDL_TRUE;
        if (!it.visible) continue;
        if (it.cmd->kind == engine::DrawCommand::Kind::Text) continue;  // never hidden: cheap
        for (const SDL_Rect& o : occluders_)
            if (Contains(o, b)) {
                it.visible = false;
                break;
            }
        // A hidden item adds no occluder, and a see-through one cannot hide what lies behind it.
        if (!it.visible || it.cmd->color.a < 1.0f) continue;
        if (it.fill) {
            // Rounded inwards, so that pixels covered only in part do not count: 10.4 to 20.6
            // gives 11 to 20, a width of 9.
            const SDL_Rect o{
                static_cast<int>(std::ceil(it.dst.x)), static_cast<int>(std::ceil(it.dst.y)),
                static_cast<int>(std::floor(it.dst.x + it.dst.w) - std::ceil(it.dst.x)),
                static_cast<int>(std::floor(it.dst.y + it.dst.h) - std::ceil(it.dst.y))};
            if (o.w > 0 && o.h > 0 && occluders_.size() < kMaxOccluders) occluders_.push_back(o);
            continue;
        }
        if (!it.blit || it.tex == nullptr) continue;
        const SDL_Rect& op = it.tex->opaqueRect;
        if (op.w <= 0 || op.h <= 0) continue;
        // The opaque part in screen pixels, rounded inwards.
        const float sx = it.dst.w / static_cast<float>(it.src.w),
                    sy = it.dst.h / static_cast<float>(it.src.h);
        // The opaque rectangle is in texture pixels, so it is taken relative to the source and
        // scaled: drawn from source x = 0 to x = 100 at double size, an opaque part at 10 and 80
        // wide covers 120 to 280.
        const float ox0 = it.dst.x + static_cast<float>(op.x - it.src.x) * sx,
                    oy0 = it.dst.y + static_cast<float>(op.y - it.src.y) * sy;
        const float ox1 = ox0 + static_cast<float>(op.w) * sx,
                    oy1 = oy0 + static_cast<float>(op.h) * sy;
        // Only the part inside the drawn source rectangle is drawn.
        const float cx0 = std::max(ox0, it.dst.x), cy0 = std::max(oy0, it.dst.y);
        const float cx1 = std::min(ox1, it.dst.x + it.dst.w),
                    cy1 = std::min(oy1, it.dst.y + it.dst.h);
        SDL_Rect o{static_cast<int>(std::ceil(cx0)), static_cast<int>(std::ceil(cy0)), 0, 0};
        o.w = static_cast<int>(std::floor(cx1)) - o.x;
        o.h = static_cast<int>(std::floor(cy1)) - o.y;
        if (o.w <= 0 || o.h <= 0) continue;
        // One picture must cover the whole output by itself; several that cover it together do not
        // count.
        if (o.x <= 0 && o.y <= 0 && o.x + o.w >= outputWidth_ && o.y + o.h >= outputHeight_)
            covered_ = true;
        if (occluders_.size() < kMaxOccluders) {
            occluders_.push_back(o);
        } else {
            // Keep the largest ones.
            auto smallest = std::min_element(
                occluders_.begin(), occluders_.end(),
                [](const SDL_Rect& a, const SDL_Rect& c) { return a.w * a.h < c.w * c.h; });
            // Larger areas hide more. Leaving out an occluder costs only time, as the item behind
            // it is then drawn and painted over.
            if (smallest->w * smallest->h < o.w * o.h) *smallest = o;
        }
    }
}

// Colour, alpha and blend mode belong to the texture, and other items may draw the same one, so
// each change is undone after the copy.
void Renderer::DrawBlit(const Item& item) {
    SDL_Texture* tex = item.tex->texture;
    const SDL_Color c = ToSdl(item.cmd->color);
    const bool tinted = c.r != 255 || c.g != 255 || c.b != 255;
    const bool faded = c.a != 255;
    if (tinted) SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    if (faded) {
        SDL_SetTextureAlphaMod(tex, c.a);
        // Opaque textures rest at SDL_BLENDMODE_NONE, which would ignore the alpha.
        if (item.tex->opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    }
    const SDL_FRect& d = item.dst;
    // Equal sizes mean FinishBlit has snapped the rectangle, so the casts to int lose nothing.
    // Other sizes are resampled and counted in lastScaled_.
    if (d.w == static_cast<float>(item.src.w) && d.h == static_cast<float>(item.src.h)) {
        const SDL_Rect di{static_cast<int>(d.x), static_cast<int>(d.y), item.src.w, item.src.h};
        SDL_RenderCopy(renderer_, tex, &item.src, &di);
    } else {
        ++lastScaled_;
        SDL_RenderCopyF(renderer_, tex, &item.src, &d);
    }
    if (tinted) SDL_SetTextureColorMod(tex, 255, 255, 255);
    if (faded) {
        SDL_SetTextureAlphaMod(tex, 255);
        if (item.tex->opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    }
}

// Returns a ready-turned copy of the picture, or null when the caller should let SDL turn it this
// time. The pointer leads into turned_, where a later call may erase entries, so use it at once.
const Renderer::Turned* Renderer::TurnedTexture(const Item& item) {
    constexpr long kHoldFrames = 12;  // an angle held this long gets a texture of its own
    auto same = [&](SDL_Texture* t, const SDL_Rect& r) {
        return t == item.tex->texture && r.x == item.src.x && r.y == item.src.y &&
               r.w == item.src.w && r.h == item.src.h;
    };
    // Angles are matched in tenths of a degree: 12.34 and 12.31 both become 123 and share one
    // copy.
    const int angleKey = static_cast<int>(std::lround(item.angle * 10.0));
    const int w = static_cast<int>(std::lround(item.dst.w)),
              h = static_cast<int>(std::lround(item.dst.h));
    // The drawn size is part of this match, since the copy is made at that size; the hold count in
    // turnSeen_ ignores it.
    for (Turned& t : turned_)
        if (same(t.source, t.src) && t.angleKey == angleKey && t.flip == item.flip &&
            t.width == w && t.height == h) {
            t.lastUsed = frame_;
            return &t;
        }
    // Still turning: drawn directly until it has held an angle for a while (one picture may
    // be drawn at several angles in a frame: both arms).
    TurnSeen* seen = nullptr;
    for (TurnSeen& s : turnSeen_)
        if (same(s.source, s.src) && s.angleKey == angleKey && s.flip == item.flip) seen = &s;
    if (seen == nullptr) {
        const TurnSeen fresh{item.tex->texture, item.src, angleKey, item.flip, frame_, frame_};
        if (turnSeen_.size() < kMaxTurnSeen) {
            turnSeen_.push_back(fresh);
            seen = &turnSeen_.back();
        } else {
            // With the list full, the entry drawn longest ago gives up its place, and its hold
            // count is lost.
            seen = &*std::min_element(
                turnSeen_.begin(), turnSeen_.end(),
                [](const TurnSeen& a, const TurnSeen& b) { return a.lastUsed < b.lastUsed; });
            *seen = fresh;
        }
    }
    if (seen->lastUsed < frame_ - 1) seen->since = frame_;  // a frame without it: again
    seen->lastUsed = frame_;
    // First seen in frame 100, a picture is drawn directly up to frame 111 and gets its copy in
    // frame 112.
    if (frame_ - seen->since < kHoldFrames) return nullptr;
    if (turned_.size() == kMaxTurned) {
        // Full: the least recently drawn goes, unless it was drawn this frame.
        auto oldest = std::min_element(
            turned_.begin(), turned_.end(),
            [](const Turned& a, const Turned& b) { return a.lastUsed < b.lastUsed; });
        if (oldest->lastUsed == frame_) return nullptr;
        SDL_DestroyTexture(oldest->texture);
        turned_.erase(oldest);
    }
    // The turned picture's box, a pixel of margin around it.
    const double rad = item.angle * 3.14159265358979323846 / 180.0;
    const double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    // A 100 x 50 picture at 30 degrees needs 86.6 + 25 = 111.6 across, rounded up to 112 plus 2 =
    // 114, and 50 + 43.3 = 93.3 down, which gives 96.
    const int tw = static_cast<int>(std::ceil(w * c + h * s)) + 2;
    const int th = static_cast<int>(std::ceil(w * s + h * c)) + 2;
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
    if (tex == nullptr) return nullptr;
    // This happens in the middle of drawing a list, so the target in use is remembered and put
    // back before the next item is drawn.
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, tex);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    // A new target texture has undefined contents; clearing it to zero alpha makes the area around
    // the turned picture see-through.
    SDL_RenderClear(renderer_);
    // Copied, not blended: the turned texture keeps the picture's own colours and alpha.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(item.tex->texture, &mode);
    SDL_SetTextureBlendMode(item.tex->texture, SDL_BLENDMODE_NONE);
    const SDL_FRect dst{(static_cast<float>(tw) - static_cast<float>(w)) * 0.5f,
                        (static_cast<float>(th) - static_cast<float>(h)) * 0.5f,
                        static_cast<float>(w), static_cast<float>(h)};
    SDL_RenderCopyExF(renderer_, item.tex->texture, &item.src, &dst, item.angle, nullptr,
                      static_cast<SDL_RendererFlip>(item.flip));
    SDL_SetTextureBlendMode(item.tex->texture, mode);
    SDL_SetRenderTarget(renderer_, previous);
    // DrawListed sets this mode once for the whole list, and later fills depend on it for their
    // alpha.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    turned_.push_back(
        {item.tex->texture, item.src, angleKey, item.flip, w, h, tex, tw, th, frame_});
    return &turned_.back();
}

// Uses the turned copy when there is one and otherwise has SDL turn the picture during the draw.
// Both ways put the colour and alpha of the shared texture back afterwards.
void Renderer::DrawRotated(const Item& item) {
    const SDL_Color c = ToSdl(item.cmd->color);
    if (const Turned* t = TurnedTexture(item)) {
        const bool tinted = c.r != 255 || c.g != 255 || c.b != 255;
        if (tinted) SDL_SetTextureColorMod(t->texture, c.r, c.g, c.b);
        if (c.a != 255) SDL_SetTextureAlphaMod(t->texture, c.a);
        const float cx = item.dst.x + item.dst.w * 0.5f, cy = item.dst.y + item.dst.h * 0.5f;
        // The copy is larger than item.dst, so it is placed by the common centre, on whole pixels
        // and at its own size, which avoids resampling. It is always blended, so fading needs only
        // the alpha.
        const SDL_Rect d{static_cast<int>(std::lround(cx - static_cast<float>(t->textureW) * 0.5f)),
                         static_cast<int>(std::lround(cy - static_cast<float>(t->textureH) * 0.5f)),
                         t->textureW, t->textureH};
        SDL_RenderCopy(renderer_, t->texture, nullptr, &d);
        if (tinted) SDL_SetTextureColorMod(t->texture, 255, 255, 255);
        if (c.a != 255) SDL_SetTextureAlphaMod(t->texture, 255);
        return;
    }
    SDL_Texture* tex = item.tex->texture;
    SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(tex, c.a);
    // Turned, the corners around the picture are see-through even for an opaque one.
    if (item.tex->opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_RenderCopyExF(renderer_, tex, &item.src, &item.dst, item.angle, nullptr,
                      static_cast<SDL_RendererFlip>(item.flip));
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    if (item.tex->opaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
}

// A missing picture shows in magenta but keeps the command's alpha, so it fades as the picture
// would have.
void Renderer::DrawFill(const Item& item) {
    const SDL_Color c =
        item.missing ? SDL_Color{255, 0, 255, ToByte(item.cmd->color.a)} : ToSdl(item.cmd->color);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &item.dst);
}

// Sends the batched triangles in one call and empties the batch. It must run before anything is
// drawn outside the batch, or the earlier triangles would land on top. With nothing batched it
// draws nothing.
void Renderer::Flush() {
    if (!batchI_.empty())
        SDL_RenderGeometry(renderer_, batchTex_, batchV_.data(), static_cast<int>(batchV_.size()),
                           batchI_.data(), static_cast<int>(batchI_.size()));
    batchV_.clear();
    batchI_.clear();
    batchTex_ = nullptr;
}

// The general route, for any triangles that no shortcut took. It works on copies of the vertices,
// as wrapping and clipping replace them while pixels_ has to stay intact for the other items.
void Renderer::DrawGeometry(const Item& item, const engine::DrawList& list) {
    const engine::DrawCommand& cmd = *item.cmd;
    SDL_Texture* tex = item.tex != nullptr ? item.tex->texture : nullptr;
    vertices_.assign(pixels_.begin() + item.firstVertex,
                     pixels_.begin() + item.firstVertex + item.vertexCount);
    if (item.missing) {
        for (SDL_Vertex& v : vertices_)
            v.color = {255, 0, 255, v.color.a};  // missing picture stand-in
    }
    indices_.clear();
    // Indices outside the command's vertices are dropped here because Triangle looks them up
    // unchecked.
    for (int i : list.Indices(cmd))
        if (i >= 0 && i < item.vertexCount) indices_.push_back(i);
    // Trims to whole triangles, 8 indices to 6, since SDL_RenderGeometry takes indices in threes.
    indices_.resize(indices_.size() / 3 * 3);
    if (tex != nullptr && Wrap(vertices_, indices_, clipV_, clipI_)) {
        // Swapping hands the old lists back as scratch space. Wrap and ClipToOutput clear their
        // outputs before reading the input, so input and output must be different lists.
        vertices_.swap(clipV_);
        indices_.swap(clipI_);
    }
    if (ClipToOutput(vertices_, indices_, static_cast<float>(outputWidth_),
                     static_cast<float>(outputHeight_), clipV_, clipI_)) {
        vertices_.swap(clipV_);
        indices_.swap(clipI_);
    }
    if (indices_.empty()) return;
    const bool fadedOpaque = tex != nullptr && item.tex->opaque && ToByte(cmd.color.a) != 255;
    // A faded opaque texture needs another blend mode for this one draw, so it cannot join a
    // batch. The flush keeps earlier triangles underneath.
    if (software_ || fadedOpaque) {
        Flush();
        if (fadedOpaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        if (fadedOpaque) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        return;
    }
    // On a GPU, consecutive draws of one texture are one call.
    if (tex != batchTex_) Flush();
    batchTex_ = tex;
    const int base = static_cast<int>(batchV_.size());
    batchV_.insert(batchV_.end(), vertices_.begin(), vertices_.end());
    // Each command counts its vertices from 0, so its indices move up by what is already batched:
    // with 12 vertices there, index 2 becomes 14.
    for (int i : indices_)
        batchI_.push_back(base + i);
}

// The first four vertices give the text box; their smallest and largest coordinates are taken, so
// the corner order does not matter. Commands with fewer vertices or no runs draw nothing.
void Renderer::DrawText(const Item& item, const engine::DrawList& list,
                        const engine::Camera* camera) {
    const engine::DrawCommand& cmd = *item.cmd;
    if (item.vertexCount < 4 || cmd.runCount == 0) return;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 4; ++i) {
        const SDL_FPoint p =
            pixels_[static_cast<size_t>(item.firstVertex) + static_cast<size_t>(i)].position;
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // World-space text sizes are world units: scale them by the camera's pixels per unit.
    const float scale = !cmd.screenSpace && camera != nullptr ? camera->pixelsPerUnit() : 1.0f;
    text_.Draw(cmd, list.Runs(cmd), SDL_FRect{x0, y0, x1 - x0, y1 - y0}, scale);
}

// `clear` is the background colour, or null to draw over what is already there. The output size is
// read again for each list, so a resized window is picked up before any position is worked out.
void Renderer::DrawListed(const engine::DrawList& list, const engine::Camera* camera,
                          const SDL_Color* clear) {
    SDL_GetRendererOutputSize(renderer_, &outputWidth_, &outputHeight_);
    Collect(list, camera);
    Cull();
    if (clear != nullptr && !covered_) {
        // The clear is opaque and skipped when a picture covers everything, as it would be painted
        // over in full.
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, clear->r, clear->g, clear->b, 255);
        SDL_RenderClear(renderer_);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // The counters describe this list only; a later list in the same frame starts them afresh.
    lastCount_ = items_.size();
    lastDrawn_ = 0;
    lastScaled_ = 0;
    for (const Item& it : items_) {
        if (!it.visible) continue;
        ++lastDrawn_;
        if (it.cmd->kind == engine::DrawCommand::Kind::Text) {
            // Text is drawn at once, so the batch goes first. The next three routes need no flush:
            // they are chosen only on the software renderer, where DrawGeometry leaves nothing in
            // the batch.
            Flush();
            DrawText(it, list, camera);
        } else if (it.blit) {
            DrawBlit(it);
        } else if (it.rotated) {
            DrawRotated(it);
        } else if (it.fill) {
            DrawFill(it);
        } else {
            DrawGeometry(it, list);
        }
    }
    Flush();
}

// Adds the list on top of the current picture, without clearing. With a null camera only its
// screen-space commands are drawn.
void Renderer::Draw(const engine::DrawList& list, const engine::Camera* camera) {
    DrawListed(list, camera, nullptr);
}

// Draws the main camera's view over its background colour. Without a camera the list is emptied,
// so that no earlier view is drawn again, and the output is simply cleared to black.
void Renderer::DrawWorld() {
    engine::Camera* camera = engine::Camera::main();
    const engine::Color bg = camera != nullptr ? camera->backgroundColor : engine::Color::black();
    const SDL_Color clear{ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255};
    if (camera != nullptr) {
        engine::BuildDrawList(*camera, list_);
    } else {
        list_.Clear();
    }
    DrawListed(list_, camera, &clear);
}

// Reads back what has been rendered so far, so call it after drawing and before SDL_RenderPresent,
// which leaves the back buffer undefined.
bool Renderer::SavePng(const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    // RGBA32 means the bytes R, G, B, A in that order on any machine, which is the layout WritePng
    // expects.
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    std::string error;
    // Without a surface the read is skipped, and SDL's error text is taken before any further call
    // can replace it.
    bool ok = shot != nullptr && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32,
                                                      shot->pixels, shot->pitch) == 0;
    if (!ok) error = SDL_GetError();
    ok = ok && WritePng(path, static_cast<const uint8_t*>(shot->pixels), w, h, shot->pitch, error);
    if (!ok) engine::Log::Error("Screenshot: cannot write '" + path + "': " + error);
    if (shot != nullptr) SDL_FreeSurface(shot);
    return ok;
}

// Call once after each frame's drawing: frame_ is what TurnedTexture measures held angles and last
// use by, so two calls in a frame would make every hold look interrupted.
void Renderer::EndFrame() {
    // Turned textures go before the picture textures they were made from could.
    ++frame_;
    // The sweep runs every 60 frames and drops copies unused for more than 120, so one goes 121 to
    // 180 frames after its last draw.
    if (frame_ % 60 == 0) {
        std::erase_if(turned_, [this](const Turned& t) {
            if (frame_ - t.lastUsed <= 120) return false;
            // The entry holds a bare pointer, so its texture has to be destroyed before the entry
            // is removed.
            SDL_DestroyTexture(t.texture);
            return true;
        });
        std::erase_if(turnSeen_, [this](const TurnSeen& s) { return frame_ - s.lastUsed > 120; });
    }
    images_.EndFrame();
    text_.EndFrame();
}

}  // namespace platform::shared
