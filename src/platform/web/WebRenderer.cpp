/*
 * Draws the engine's draw list with WebGL2 in as few draw calls as its order allows. DrawWorld
 * turns each command into vertices and indices, and neighbours with the same texture share a
 * batch; Flush then uploads everything and draws the batches. WebImages and WebText supply the
 * textures, made by the page's script on first use and kept in caches. EndFrame advances the
 * caches' frame counters and drops what has long been unused. Colours are premultiplied by alpha
 * from the textures through to the blend function.
 */
#include "platform/web/WebRenderer.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/scene/DataRoot.h"
#include "engine/scene/Resources.h"
#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {
constexpr int kMaxTextureSide = 4096;
// Ages are in frames and checked at each 60th, so an unused picture goes after 301 to 360 frames
// and a text after 121 to 180.
constexpr long kEvictPicturesAfter = 300;
constexpr long kEvictTextAfter = 120;

/// The raster scale a picture gets for a wanted one: up in steps of 1/8 up to 2, then 1/4, so
/// a pulsing sprite reuses a few textures.
float ScaleStep(float wanted) {
    // The small subtraction keeps a value that rounding left a hair above a step from jumping to
    // the next: 1.0 stays 1.0, while 1.3 becomes 1.375 and 2.3 becomes 2.5.
    wanted = std::max(wanted, 1.0f / 8.0f);
    if (wanted <= 2.0f) return std::ceil(wanted * 8.0f - 1e-4f) / 8.0f;
    return std::ceil(wanted * 4.0f - 1e-4f) / 4.0f;
}

// Leaves the new texture bound, which the upload calls after it rely on, as they write into the
// bound texture. The minifying filter must be set because the default one expects mipmaps, and
// none are made here. Repeat wrapping lets coordinates beyond 0 to 1 tile the picture.
GLuint NewTexture() {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    return t;
}

// Deletes the GL texture together with its entry, so no entry is left naming a deleted texture. A
// texture of 0, which WebText stores for a failed text, is ignored by glDeleteTextures.
template <class Map>
void Evict(Map& map, long frame, long after) {
    for (auto it = map.begin(); it != map.end();) {
        if (frame - it->second.lastUsed > after) {
            glDeleteTextures(1, &it->second.texture);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

// Maps pixels to clip space: on an 800 × 600 screen, (400, 300) becomes (0, 0). The colour is
// premultiplied here to match the textures, so red at half alpha leaves as (0.5, 0, 0, 0.5).
const char* kVertexShader = R"(#version 300 es
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    // Engine screen pixels have their origin bottom-left, like clip space.
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = vec4(aColor.rgb * aColor.a, aColor.a);
})";

const char* kFragmentShader = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 outColor;
void main() {
    // Textures hold premultiplied colour; solid fills use a white texel.
    outColor = texture(uTexture, vUv) * vColor;
})";

// Gives 0 on failure, after logging the driver's message (cut to fit the buffer) and deleting the
// shader.
GLuint Compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        engine::Log::Error(std::string("WebGL: shader does not compile: ") + log);
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

WebImages::~WebImages() {
    for (auto& [key, e] : textures_)
        glDeleteTextures(1, &e.texture);
}

void WebImages::ReportOnce(const std::string& key, const std::string& message) {
    if (reported_.insert(key).second) engine::Log::Error(message);
}

WebImages::Info& WebImages::Lookup(const std::string& resourcePath) {
    auto it = infos_.find(resourcePath);
    if (it != infos_.end()) return it->second;
    // Entered before the file is searched for, so a failure is remembered too and a missing
    // picture does not cost a search in each frame.
    Info& info = infos_[resourcePath];
    info.file = engine::ResolveImageFile(resourcePath);
    if (info.file.empty()) {
        ReportOnce(resourcePath, "Image: picture '" + resourcePath + "' not found under " +
                                     engine::Resources::ResourcesRoot());
        return info;
    }
    info.svg = engine::EndsWith(info.file, ".svg");
    int w = 0, h = 0;
    // The page is asked only when the engine cannot read a size from the file itself.
    info.ok = engine::Sprite::ReadPictureSize(info.file, w, h) ||
              wm_picture_size(info.file.c_str(), &w, &h) != 0;
    if (!info.ok) {
        ReportOnce(resourcePath, "Image: cannot read picture '" + info.file + "'");
        return info;
    }
    info.width = w;
    info.height = h;
    return info;
}

bool WebImages::ImageSize(const std::string& resourcePath, int& width, int& height) {
    Info& info = Lookup(resourcePath);
    if (!info.ok) return false;
    width = info.width;
    height = info.height;
    return true;
}

// Gives the texture for a picture, or 0 when it has none. An SVG is rasterised near the size it is
// drawn at: one of 100 × 50 wanted at 130 × 65 needs a scale of 1.3, gets 1.375 and becomes a 138
// × 69 texture. Other pictures keep their natural size, up to kMaxTextureSide, and have one
// texture for all drawn sizes.
GLuint WebImages::Get(const std::string& resourcePath, int rasterWidth, int rasterHeight) {
    Info& info = Lookup(resourcePath);
    if (!info.ok) return 0;
    float scale = 1.0f;
    if (info.svg) {
        const float wanted =
            std::max(static_cast<float>(rasterWidth) / static_cast<float>(info.width),
                     static_cast<float>(rasterHeight) / static_cast<float>(info.height));
        const float maxScale = static_cast<float>(kMaxTextureSide) /
                               static_cast<float>(std::max(info.width, info.height));
        scale = std::min(ScaleStep(wanted), ScaleStep(maxScale));
    }
    // Scales are multiples of 1/8, so eight times the scale is a whole number and an exact key:
    // 1.375 gives 11. An SVG gets at least 1, which leaves 0 for other pictures.
    const int step = info.svg ? static_cast<int>(std::lround(scale * 8.0f)) : 0;
    auto key = std::make_pair(resourcePath, step);
    auto it = textures_.find(key);
    if (it == textures_.end()) {
        // The clamp is needed although the scale is limited above, because that limit is itself
        // rounded up: a side of 100 allows 40.96, which becomes 41 and would give 4100 pixels.
        const int w =
            std::clamp(static_cast<int>(std::ceil(static_cast<float>(info.width) * scale)), 1,
                       kMaxTextureSide);
        const int h =
            std::clamp(static_cast<int>(std::ceil(static_cast<float>(info.height) * scale)), 1,
                       kMaxTextureSide);
        GLuint t = NewTexture();
        if (wm_picture_upload(info.file.c_str(), w, h) == 0) {
            glDeleteTextures(1, &t);
            ReportOnce(resourcePath, "Image: the page did not decode picture '" + info.file + "'");
            // Marks the picture as unusable, so later calls return 0 at the top without another
            // upload.
            info.ok = false;
            return 0;
        }
        it = textures_.emplace(key, Entry{t, frame_}).first;
    }
    // Refreshed on each request; a picture that is still drawn does not grow old enough for Evict.
    it->second.lastUsed = frame_;
    return it->second.texture;
}

void WebImages::EndFrame() {
    ++frame_;
    if (frame_ % 60 == 0) Evict(textures_, frame_, kEvictPicturesAfter);
}

// ---------------------------------------------------------------------------------------------

WebText::WebText() {
    engine::SetTextMeasurer(this);
}

WebText::~WebText() {
    // The engine holds a plain pointer to this object, so it is withdrawn, unless another measurer
    // has taken its place.
    if (engine::GetTextMeasurer() == this) engine::SetTextMeasurer(nullptr);
    for (auto& [k, g] : glyphs_)
        glDeleteTextures(1, &g.texture);
}

bool WebText::HasFont() {
    // The page is asked on each call, so a font that becomes ready later is noticed; only the
    // error is limited to once.
    if (wm_font_ready() != 0) return true;
    if (!reported_) {
        reported_ = true;
        engine::Log::Error("Text: the page loaded no font; text is not drawn");
    }
    return false;
}

float WebText::Width(const std::string& text, bool bold, int pixelSize) {
    // Layout asks for the same words every frame; the browser's measuring is not free.
    auto key = std::make_tuple(text, bold, pixelSize);
    auto it = widths_.find(key);
    if (it != widths_.end()) return it->second;
    // Text that keeps changing, such as a counter, would grow the cache without end. Emptying it
    // costs only measuring again.
    if (widths_.size() > 4096) widths_.clear();
    // Whole pixels, as the desktop's font renderer reports them.
    const float w = std::round(static_cast<float>(wm_text_width(text.c_str(), bold, pixelSize)));
    widths_.emplace(key, w);
    return w;
}

float WebText::Ascent(bool bold, int pixelSize) {
    return static_cast<float>(wm_font_ascent(bold, pixelSize));
}

float WebText::LineSkip(bool bold, int pixelSize) {
    return static_cast<float>(wm_font_line_skip(bold, pixelSize));
}

engine::Vector2 WebText::Measure(const std::vector<engine::TextRun>& runs, float fontSize,
                                 float lineSpacing, float maxWidth) {
    return engine::MeasureText(runs, fontSize, lineSpacing, maxWidth, *this);
}

// Gives the texture of one piece of text and its size in pixels. The picture is white and gets its
// colour from the vertices, so the key needs no colour and one texture serves all tints.
GLuint WebText::Glyphs(const std::string& text, bool bold, int pixelSize, int& w, int& h) {
    auto key = std::make_tuple(text, bold, pixelSize);
    auto it = glyphs_.find(key);
    if (it == glyphs_.end()) {
        Cached c;
        c.texture = NewTexture();
        if (wm_text_upload(text.c_str(), bold, std::clamp(pixelSize, 1, 512), &c.w, &c.h) == 0) {
            glDeleteTextures(1, &c.texture);
            // A failure is cached as texture 0, so the upload is not tried again in each frame;
            // AddText skips such pieces.
            c.texture = 0;
        }
        it = glyphs_.emplace(key, c).first;
    }
    it->second.lastUsed = frame_;
    w = it->second.w;
    h = it->second.h;
    return it->second.texture;
}

void WebText::EndFrame() {
    ++frame_;
    if (frame_ % 60 == 0) Evict(glyphs_, frame_, kEvictTextAfter);
}

// ---------------------------------------------------------------------------------------------

WebRenderer::WebRenderer() {
    GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    // Returning early leaves program_ unset; DrawWorld tests it and then only clears the canvas.
    if (vs == 0 || fs == 0) return;
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Locations take effect at linking, so they are bound before it. They must match the attribute
    // numbers enabled below.
    glBindAttribLocation(p, 0, "aPosition");
    glBindAttribLocation(p, 1, "aUv");
    glBindAttribLocation(p, 2, "aColor");
    glLinkProgram(p);
    // The linked program keeps what it needs; the shader objects themselves can go.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        engine::Log::Error("WebGL: the shader program does not link");
        glDeleteProgram(p);
        return;
    }
    program_ = p;
    screenLoc_ = glGetUniformLocation(p, "uScreen");
    glUseProgram(p);
    glUniform1i(glGetUniformLocation(p, "uTexture"), 0);

    glGenVertexArrays(1, &vao_);
    // The vertex array records the index buffer and the attribute layout, so it is bound first.
    // Each attribute also takes the array buffer bound at the time of its call, so vbo_ must be
    // bound before the pointers are set.
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    // Position, texture coordinates and colour are floats within one Vertex; a change to that
    // struct's layout must be repeated in these calls and in the places that fill vertices_.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));

    const unsigned char texel[4] = {255, 255, 255, 255};
    // Lets solid fills go through the same shader as pictures: white times the vertex colour is
    // the colour itself.
    white_ = NewTexture();
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    engine::SetImageInfo(&images_);
}

WebRenderer::~WebRenderer() {
    if (engine::GetImageInfo() == &images_) engine::SetImageInfo(nullptr);
    if (white_ != 0) glDeleteTextures(1, &white_);
    if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
    if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    if (program_ != 0) glDeleteProgram(program_);
}

engine::Vector2 WebRenderer::ToScreen(engine::Vector2 p, bool screenSpace,
                                      const engine::Camera* camera) const {
    if (screenSpace || camera == nullptr) return p;
    engine::Vector3 s = camera->WorldToScreenPoint(engine::Vector3(p));
    return {s.x, s.y};
}

// Opens a new batch when the texture differs from the last one's. Only neighbours are merged,
// because blending depends on the order: textures A, A, B, A make three batches. It must run
// before the indices are added, since a batch starts at the current end of indices_ and the caller
// raises its count.
void WebRenderer::Use(GLuint texture) {
    if (texture == 0) texture = white_;
    if (batches_.empty() || batches_.back().texture != texture)
        batches_.push_back({texture, indices_.size(), 0});
}

void WebRenderer::AddGeometry(const engine::DrawCommand& cmd, const engine::Camera* camera) {
    const auto verts = list_.Vertices(cmd);
    const auto idx = list_.Indices(cmd);
    if (verts.empty() || idx.size() < 3) return;
    GLuint tex = 0;
    engine::Color c = cmd.color;
    if (!cmd.image.empty()) {
        tex = images_.Get(cmd.image.path(), cmd.rasterWidth, cmd.rasterHeight);
        if (tex == 0) c = {1.0f, 0.0f, 1.0f, cmd.color.a};  // missing picture stand-in
    }
    Use(tex);
    // Indices in a command count from its own first vertex; adding `base` moves them to its place
    // in the shared array.
    const auto base = static_cast<unsigned>(vertices_.size());
    for (const engine::DrawVertex& v : verts) {
        engine::Vector2 s = ToScreen(v.position, cmd.screenSpace, camera);
        vertices_.push_back({s.x, s.y, v.uv.x, v.uv.y, c.r, c.g, c.b, c.a});
    }
    // Left-over indices that make no full triangle are dropped: 8 become 6.
    const size_t whole = idx.size() / 3 * 3;
    for (size_t t = 0; t < whole; t += 3) {
        bool inside = true;
        for (size_t k = 0; k < 3; ++k)
            inside = inside && idx[t + k] >= 0 && static_cast<size_t>(idx[t + k]) < verts.size();
        // One index out of range drops its whole triangle, so the draw call does not read past the
        // uploaded vertices and the rest stay grouped in threes.
        if (!inside) continue;
        for (size_t k = 0; k < 3; ++k)
            indices_.push_back(base + static_cast<unsigned>(idx[t + k]));
        batches_.back().count += 3;
    }
}

void WebRenderer::AddQuad(GLuint texture, float x0, float y0, float x1, float y1, engine::Color c) {
    Use(texture);
    const auto base = static_cast<unsigned>(vertices_.size());
    // y0 is the top edge (v = 0), y1 the bottom, in engine pixels (y up).
    vertices_.push_back({x0, y1, 0, 1, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y1, 1, 1, c.r, c.g, c.b, c.a});
    vertices_.push_back({x1, y0, 1, 0, c.r, c.g, c.b, c.a});
    vertices_.push_back({x0, y0, 0, 0, c.r, c.g, c.b, c.a});
    // The corners were added as bottom left, bottom right, top right and top left; the two
    // triangles share the diagonal from the first to the third.
    for (unsigned i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices_.push_back(base + i);
    batches_.back().count += 6;
}

// Lays the runs out in the box around the command's first four vertices and draws one quad per
// piece. The box is taken after conversion to the screen, so layout works in pixels for
// world-space text too.
void WebRenderer::AddText(const engine::DrawCommand& cmd, const engine::Camera* camera) {
    const auto verts = list_.Vertices(cmd);
    const auto runs = list_.Runs(cmd);
    if (verts.size() < 4 || runs.empty()) return;
    // Starts inside out, so that the first corner replaces all four limits.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t i = 0; i < 4; ++i) {
        engine::Vector2 p = ToScreen(verts[i].position, cmd.screenSpace, camera);
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // World-space text sizes are world units: scale them by the camera's pixels per unit.
    const float scale = !cmd.screenSpace && camera != nullptr ? camera->pixelsPerUnit() : 1.0f;
    float height = 0;
    auto pieces = engine::LayoutText(runs, cmd.fontSize * scale, cmd.lineSpacing, cmd.align,
                                     x1 - x0, y1 - y0, height, text_);
    for (const engine::TextPiece& p : pieces) {
        int w = 0, h = 0;
        GLuint tex = text_.Glyphs(p.text, p.bold, p.pixelSize, w, h);
        if (tex == 0) continue;
        // The run's colour is tinted by the command's, alpha included, so fading the command fades
        // all its pieces.
        const engine::Color c{p.color.r * cmd.color.r, p.color.g * cmd.color.g,
                              p.color.b * cmd.color.b, p.color.a * cmd.color.a};
        // Layout offsets run down from the box's top edge.
        const float left = std::round(x0 + p.x), top = std::round(y1 - p.y);
        // The quad has the texture's own size and starts at a rounded corner, so texels fall on
        // whole pixels and linear filtering does not blur the letters. With the box top at 500, an
        // offset of 20 and a height of 30, it spans 480 down to 450.
        AddQuad(tex, left, top, left + static_cast<float>(w), top - static_cast<float>(h), c);
    }
}

// Relies on DrawWorld having bound the vertex array and both buffers. The buffer contents are
// replaced as a whole, so nothing from the previous draw remains.
void WebRenderer::Flush() {
    if (indices_.empty()) return;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)),
                 vertices_.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices_.size() * sizeof(unsigned)), indices_.data(),
                 GL_STREAM_DRAW);
    for (const Batch& b : batches_) {
        // A batch stays empty when all triangles of its commands were dropped.
        if (b.count == 0) continue;
        glBindTexture(GL_TEXTURE_2D, b.texture);
        // The last argument is an offset in bytes, not an index: a batch starting at index 6
        // begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(b.first * sizeof(unsigned)));
        ++lastDrawCalls_;
    }
}

// Collects all geometry first and draws it afterwards, because fetching a texture may create and
// upload one in between.
void WebRenderer::DrawWorld(int width, int height) {
    lastDrawCalls_ = 0;
    glViewport(0, 0, width, height);
    engine::Camera* camera = engine::Camera::main();
    engine::Color bg = camera != nullptr ? camera->backgroundColor : engine::Color::black();
    glClearColor(bg.r, bg.g, bg.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Tested after the clear, so the background colour appears even without a usable program.
    if (program_ == 0) return;
    if (camera != nullptr)
        engine::BuildDrawList(*camera, list_);
    else
        list_.Clear();
    vertices_.clear();
    indices_.clear();
    batches_.clear();
    for (const engine::DrawCommand& cmd : list_.commands) {
        if (!cmd.screenSpace && camera == nullptr) continue;
        if (cmd.kind == engine::DrawCommand::Kind::Text)
            AddText(cmd, camera);
        else
            AddGeometry(cmd, camera);
    }
    // Picture and text uploads above bind their own textures; state is set afresh here.
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glUniform2f(screenLoc_, static_cast<float>(width), static_cast<float>(height));
    // Unit 0 is the one the constructor assigned to uTexture.
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    // The source is not multiplied by alpha again, as its colour already holds it; doing so would
    // darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    Flush();
}

// Reads whatever the framebuffer holds at that moment, so it must directly follow DrawWorld at the
// same size.
bool WebRenderer::SavePng(const std::string& path, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows start at the bottom; PNG rows at the top. The frame is opaque.
    std::vector<unsigned char> flipped(pixels.size());
    // Copies rows in reverse: with a height of 3, row 0 goes to 2, row 1 stays and row 2 goes to
    // 0.
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<size_t>(y)), row,
                    flipped.begin() +
                        static_cast<std::ptrdiff_t>(row * static_cast<size_t>(height - 1 - y)));
    // Alpha is the fourth byte of each pixel, so the loop visits 3, 7, 11 and so on.
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    if (stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row)) ==
        0) {
        engine::Log::Error("Screenshot: cannot write '" + path + "'");
        return false;
    }
    return true;
}

void WebRenderer::EndFrame() {
    // Each cache counts its own frames, so both must be called once per frame for the eviction
    // ages to hold.
    images_.EndFrame();
    text_.EndFrame();
}

}  // namespace platform::web
