/*
 * Turns the engine's draw commands into SDL calls. DrawWorld clears the target, builds the list
 * for the main camera and passes it to Draw, which sends each command to DrawText or DrawGeometry.
 * DrawGeometry converts corners to pixels in the shared buffers vertices_ and indices_, tries a
 * plain blit through DrawRectangle, and otherwise wraps, clips and submits triangles. Draw must
 * set outputHeight_ first, because ToPixels flips y with it.
 */
#include "platform/sdl/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"

namespace platform::sdl {

namespace {
// Clamped before the cast, because a Uint8 would wrap: 1.2 gives 306, which would come out as 50
// instead of 255.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}
SDL_Color ToSdl(engine::Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// The colour is taken from a without mixing, which is enough because DrawGeometry gives all
// corners of a command one colour.
SDL_Vertex LerpVertex(const SDL_Vertex& a, const SDL_Vertex& b, float t) {
    SDL_Vertex v = a;
    v.position.x = a.position.x + (b.position.x - a.position.x) * t;
    v.position.y = a.position.y + (b.position.y - a.position.y) * t;
    v.tex_coord.x = a.tex_coord.x + (b.tex_coord.x - a.tex_coord.x) * t;
    v.tex_coord.y = a.tex_coord.y + (b.tex_coord.y - a.tex_coord.y) * t;
    return v;
}

// Keeps the part of a polygon where coordinate `axis` (0/1: uv x/y, 2/3: position x/y) is
// ≥ bound (sign +1) or ≤ bound (sign −1): one Sutherland–Hodgman step.
std::vector<SDL_Vertex> Clip(const std::vector<SDL_Vertex>& poly, int axis, float bound,
                             float sign) {
    std::vector<SDL_Vertex> out;
    auto coord = [axis](const SDL_Vertex& v) {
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
    };
    // Walks the edges in order, with the modulo closing the last one back to the first corner. The
    // order of corners is kept, so a convex polygon stays convex, as AppendFan needs; a polygon
    // wholly outside comes back empty.
    for (size_t i = 0; i < poly.size(); ++i) {
        const SDL_Vertex& a = poly[i];
        const SDL_Vertex& b = poly[(i + 1) % poly.size()];
        // Multiplying by sign makes the kept side non-negative for both directions.
        const float da = (coord(a) - bound) * sign, db = (coord(b) - bound) * sign;
        if (da >= 0) out.push_back(a);
        // The edge crosses the bound, so da and db lie on different sides and the divisor cannot
        // be zero. Keeping ≤ 1 on an edge from 0.5 to 1.5 gives da 0.5, db −0.5 and t 0.5, a new
        // corner at 1.
        if ((da >= 0) != (db >= 0)) out.push_back(LerpVertex(a, b, da / (da - db)));
    }
    return out;
}
}  // namespace

Renderer::Renderer(SDL_Renderer* renderer)
    : renderer_(renderer), images_(renderer), text_(renderer) {}

// Depends on the outputHeight_ that Draw stored: with a height of 600, an engine y of 100 becomes
// 500. Without a camera a world position would pass through unconverted, which is why Draw skips
// such commands.
SDL_FPoint Renderer::ToPixels(engine::Vector2 p, bool screenSpace,
                              const engine::Camera* camera) const {
    engine::Vector2 s = p;
    if (!screenSpace && camera != nullptr) s = camera->WorldToScreenPoint(engine::Vector3(p));
    // Engine screens have their origin bottom-left; SDL's is top-left.
    return {s.x, static_cast<float>(outputHeight_) - s.y};
}

namespace {
/// Appends a convex polygon as a triangle fan (nothing for fewer than three corners).
void AppendFan(const std::vector<SDL_Vertex>& poly, std::vector<SDL_Vertex>& vertices,
               std::vector<int>& indices) {
    if (poly.size() < 3) return;
    // Indices are offset by the vertices already there. Four corners appended after ten others
    // give the triangles 10, 11, 12 and 10, 12, 13.
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), poly.begin(), poly.end());
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
        indices.push_back(base);
        indices.push_back(base + static_cast<int>(k));
        indices.push_back(base + static_cast<int>(k) + 1);
    }
}

// SDL 2.26's software renderer can crash on textured triangles that reach far outside the
// target, so geometry is clipped to the output (with a margin) before it is handed over.
void ClipToOutput(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices, float width,
                  float height) {
    constexpr float kMargin = 2.0f;
    const float x0 = -kMargin, y0 = -kMargin, x1 = width + kMargin, y1 = height + kMargin;
    bool outside = false;
    for (const SDL_Vertex& v : vertices)
        if (v.position.x < x0 || v.position.x > x1 || v.position.y < y0 || v.position.y > y1)
            outside = true;
    // Geometry that fits keeps its shared vertices. Below, every triangle gets corners of its own,
    // so the lists can grow.
    if (!outside) return;
    std::vector<SDL_Vertex> outV;
    std::vector<int> outI;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::vector<SDL_Vertex> poly = {vertices[indices[t]], vertices[indices[t + 1]],
                                        vertices[indices[t + 2]]};
        // Each cut works on the result of the one before and adds at most one corner, so a
        // triangle ends with up to seven. One that lies wholly outside ends empty, and AppendFan
        // drops it.
        poly = Clip(poly, 2, x0, 1);
        poly = Clip(poly, 2, x1, -1);
        poly = Clip(poly, 3, y0, 1);
        poly = Clip(poly, 3, y1, -1);
        AppendFan(poly, outV, outI);
    }
    vertices.swap(outV);
    indices.swap(outI);
}
}  // namespace

void Renderer::WrapUVs(std::vector<SDL_Vertex>& vertices, std::vector<int>& indices) {
    // Tolerance for rounding, so that a coordinate of 1.00001 does not count as reaching into the
    // next tile.
    constexpr float kEps = 1e-4f;
    bool outside = false;
    for (const SDL_Vertex& v : vertices)
        if (v.tex_coord.x < -kEps || v.tex_coord.x > 1 + kEps || v.tex_coord.y < -kEps ||
            v.tex_coord.y > 1 + kEps)
            outside = true;
    if (!outside) return;
    std::vector<SDL_Vertex> outV;
    std::vector<int> outI;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        std::vector<SDL_Vertex> tri = {vertices[indices[t]], vertices[indices[t + 1]],
                                       vertices[indices[t + 2]]};
        float u0 = tri[0].tex_coord.x, u1 = u0, v0 = tri[0].tex_coord.y, v1 = v0;
        for (const SDL_Vertex& v : tri) {
            u0 = std::min(u0, v.tex_coord.x), u1 = std::max(u1, v.tex_coord.x);
            v0 = std::min(v0, v.tex_coord.y), v1 = std::max(v1, v.tex_coord.y);
        }
        // Visits every tile the triangle's bounds touch, so the work grows with the number of
        // repeats. For u from 0 to 2.5 the tiles are 0, 1 and 2; for −0.5 to 0.5 they are −1 and
        // 0.
        for (int i = static_cast<int>(std::floor(u0 + kEps));
             i < static_cast<int>(std::ceil(u1 - kEps)); ++i)
            for (int j = static_cast<int>(std::floor(v0 + kEps));
                 j < static_cast<int>(std::ceil(v1 - kEps)); ++j) {
                // Every tile is cut from the whole triangle, not from what the previous tile left.
                auto poly = Clip(tri, 0, static_cast<float>(i), 1);
                poly = Clip(poly, 0, static_cast<float>(i + 1), -1);
                poly = Clip(poly, 1, static_cast<float>(j), 1);
                poly = Clip(poly, 1, static_cast<float>(j + 1), -1);
                for (SDL_Vertex& v : poly) {
                    // Moves the piece into the base tile: in tile 2, u from 2 to 2.5 becomes 0 to
                    // 0.5. The clamp removes what rounding in the cuts left outside.
                    v.tex_coord.x = std::clamp(v.tex_coord.x - static_cast<float>(i), 0.0f, 1.0f);
                    v.tex_coord.y = std::clamp(v.tex_coord.y - static_cast<float>(j), 0.0f, 1.0f);
                }
                AppendFan(poly, outV, outI);
            }
    }
    vertices.swap(outV);
    indices.swap(outI);
}

// Order matters here: the rectangle test comes before WrapUVs and ClipToOutput, since both may
// rebuild the buffers and the test wants exactly four vertices and six indices.
void Renderer::DrawGeometry(const engine::DrawCommand& cmd, const engine::Camera* camera) {
    if (cmd.vertices.empty() || cmd.indices.empty()) return;
    SDL_Texture* tex = nullptr;
    engine::Color color = cmd.color;
    if (!cmd.image.empty()) {
        tex = images_.Get(cmd.image, cmd.rasterWidth, cmd.rasterHeight);
        if (tex == nullptr) color = {1.0f, 0.0f, 1.0f, cmd.color.a};  // missing picture stand-in
    }
    const SDL_Color c = ToSdl(color);
    // Members rather than locals, so their memory is reused from command to command.
    vertices_.clear();
    for (const engine::DrawVertex& v : cmd.vertices)
        vertices_.push_back({ToPixels(v.position, cmd.screenSpace, camera), c, {v.uv.x, v.uv.y}});
    indices_.clear();
    // WrapUVs and ClipToOutput look vertices up unchecked, so an index out of range has to be
    // dropped before them.
    for (int i : cmd.indices)
        if (i >= 0 && static_cast<size_t>(i) < vertices_.size()) indices_.push_back(i);
    // SDL accepts whole triangles only; seven indices are cut to six.
    indices_.resize(indices_.size() / 3 * 3);
    if (tex != nullptr && DrawRectangle(tex, c)) return;
    if (tex != nullptr) WrapUVs(vertices_, indices_);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer_, &outW, &outH);
    ClipToOutput(vertices_, indices_, static_cast<float>(outW), static_cast<float>(outH));
    // Nothing is left when the shape lies wholly off the target.
    if (indices_.empty()) return;
    SDL_RenderGeometry(renderer_, tex, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
}

bool Renderer::DrawRectangle(SDL_Texture* tex, SDL_Color color) {
    // A picture on a rectangle (every sprite and UI image) goes through the blitter, which
    // clips exactly and samples without the seams of two separately rasterised triangles.
    if (vertices_.size() != 4 || indices_.size() != 6) return false;
    // Relies on this corner order. The indices are counted but not read, so four vertices with six
    // indices must stand for the full quad.
    const SDL_Vertex &bl = vertices_[0], &br = vertices_[1], &tr = vertices_[2], &tl = vertices_[3];
    auto sub = [](SDL_FPoint a, SDL_FPoint b) { return SDL_FPoint{a.x - b.x, a.y - b.y}; };
    const SDL_FPoint ex = sub(br.position, bl.position), ey = sub(tl.position, bl.position);
    const SDL_FPoint ex2 = sub(tr.position, tl.position), ey2 = sub(tr.position, br.position);
    constexpr float kEps = 0.01f;
    // Only a true rectangle: opposite edges equal and the two edges at right angles.
    if (std::fabs(ex.x - ex2.x) > kEps || std::fabs(ex.y - ex2.y) > kEps ||
        std::fabs(ey.x - ey2.x) > kEps || std::fabs(ey.y - ey2.y) > kEps)
        return false;
    const float w = std::hypot(ex.x, ex.y), h = std::hypot(ey.x, ey.y);
    // The dot product divided by w·h is the cosine of the corner, so 0.01 allows about half a
    // degree off square. Sides under a hundredth of a pixel are left to the triangle path.
    if (w < kEps || h < kEps || std::fabs(ex.x * ey.x + ex.y * ey.y) > kEps * w * h) return false;
    // Texture coordinates must run along the edges (u along bl→br, v along bl→tl) inside 0..1.
    for (const SDL_Vertex& v : vertices_)
        if (v.tex_coord.x < -1e-4f || v.tex_coord.x > 1.0001f || v.tex_coord.y < -1e-4f ||
            v.tex_coord.y > 1.0001f)
            return false;
    if (std::fabs(bl.tex_coord.y - br.tex_coord.y) > 1e-4f ||
        std::fabs(bl.tex_coord.x - tl.tex_coord.x) > 1e-4f)
        return false;
    int tw = 0, th = 0;
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    // Sorted because a mirrored picture has its coordinates running backwards; the direction goes
    // into flip below, as a source rectangle cannot have a negative size.
    const float u0 = std::min(bl.tex_coord.x, br.tex_coord.x),
                u1 = std::max(bl.tex_coord.x, br.tex_coord.x);
    const float v0 = std::min(bl.tex_coord.y, tl.tex_coord.y),
                v1 = std::max(bl.tex_coord.y, tl.tex_coord.y);
    // Texture coordinates become texels: u from 0.25 to 0.5 on a 64-pixel-wide texture gives x 16
    // and width 16. At least one texel is kept, so a very thin slice still draws.
    SDL_Rect src{static_cast<int>(std::lround(u0 * static_cast<float>(tw))),
                 static_cast<int>(std::lround(v0 * static_cast<float>(th))),
                 std::max(1, static_cast<int>(std::lround((u1 - u0) * static_cast<float>(tw)))),
                 std::max(1, static_cast<int>(std::lround((v1 - v0) * static_cast<float>(th))))};
    int flip = SDL_FLIP_NONE;
    if (bl.tex_coord.x > br.tex_coord.x) flip |= SDL_FLIP_HORIZONTAL;
    // Screen y runs down: an unflipped picture has v growing from tl (top) to bl.
    if (tl.tex_coord.y > bl.tex_coord.y) flip |= SDL_FLIP_VERTICAL;
    // A mirrored frame (left-handed edges) is a vertical flip of the rotated rectangle.
    if (ex.x * ey.y - ex.y * ey.x > 0) flip ^= SDL_FLIP_VERTICAL;
    const SDL_FPoint centre{(bl.position.x + tr.position.x) * 0.5f,
                            (bl.position.y + tr.position.y) * 0.5f};
    // The rectangle as it lies before rotation; SDL turns it about its centre, because the pivot
    // passed is null.
    const SDL_FRect dst{centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
    // Screen y runs down, so the angle is clockwise, as SDL expects. A sprite mirrored left to
    // right has its bottom edge pointing left: the angle is 180 and the vertical flip is toggled,
    // which together give the horizontal mirror.
    const double angle = std::atan2(ex.y, ex.x) * 180.0 / 3.14159265358979323846;
    SDL_SetTextureColorMod(tex, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(tex, color.a);
    SDL_RenderCopyExF(renderer_, tex, &src, &dst, angle, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
    // The tint is stored in the texture, which the cache hands out again for other commands, so it
    // is set back to white and opaque.
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
    return true;
}

// The first four vertices give the text's box. Their upright bounds are used, so a rotated box
// becomes the larger rectangle around it.
void Renderer::DrawText(const engine::DrawCommand& cmd, const engine::Camera* camera) {
    if (cmd.vertices.size() < 4 || cmd.runs.empty()) return;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i < 4; ++i) {
        SDL_FPoint p = ToPixels(cmd.vertices[i].position, cmd.screenSpace, camera);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // World-space text sizes are world units: scale them by the camera's pixels per unit.
    float scale = 1.0f;
    if (!cmd.screenSpace && camera != nullptr) {
        // Measures one world unit on screen: heights of 300 and 400 give a scale of 100. It is
        // taken at the world's origin and used for text anywhere, so it assumes a view with the
        // same scale throughout.
        engine::Vector3 a = camera->WorldToScreenPoint({0, 0, 0});
        engine::Vector3 b = camera->WorldToScreenPoint({0, 1, 0});
        scale = std::fabs(b.y - a.y);
    }
    text_.Draw(cmd, SDL_FRect{x0, y0, x1 - x0, y1 - y0}, scale);
}

// Commands are drawn in list order, so later ones cover earlier ones.
void Renderer::Draw(const engine::DrawList& list, const engine::Camera* camera) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    outputHeight_ = h;
    // Shapes without a texture blend by the renderer's own mode, which DrawWorld has just switched
    // off.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    lastCount_ = 0;
    for (const engine::DrawCommand& cmd : list.commands) {
        if (!cmd.screenSpace && camera == nullptr) continue;
        if (cmd.kind == engine::DrawCommand::Kind::Text)
            DrawText(cmd, camera);
        else
            DrawGeometry(cmd, camera);
        // Counts commands passed on, including those that turn out to have nothing to draw.
        ++lastCount_;
    }
}

void Renderer::DrawWorld() {
    engine::Camera* camera = engine::Camera::main();
    engine::Color bg = camera != nullptr ? camera->backgroundColor : engine::Color::black();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Alpha is fixed at 255 whatever the camera's colour says, so a saved screenshot has an opaque
    // background.
    SDL_SetRenderDrawColor(renderer_, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
    SDL_RenderClear(renderer_);
    if (camera != nullptr) {
        engine::BuildDrawList(*camera, list_);
    } else {
        // The list is a member and still holds the previous frame's commands, which would
        // otherwise be drawn again.
        list_.Clear();
    }
    Draw(list_, camera);
}

// Reads whatever the target holds now, so it must run after drawing and before a present, which
// leaves the back buffer undefined.
bool Renderer::SavePng(const std::string& path) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    // Each step runs only if the one before succeeded, so a failed allocation is not read into and
    // a failed read writes no file. The surface is freed either way.
    bool ok = shot != nullptr &&
              SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, shot->pixels,
                                   shot->pitch) == 0 &&
              IMG_SavePNG(shot, path.c_str()) == 0;
    if (!ok) engine::Log::Error("Screenshot: cannot write '" + path + "': " + SDL_GetError());
    if (shot != nullptr) SDL_FreeSurface(shot);
    return ok;
}

void Renderer::EndFrame() {
    images_.EndFrame();
    text_.EndFrame();
}

}  // namespace platform::sdl
