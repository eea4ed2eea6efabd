// Draws the engine's draw list with WebGL2: one shader, premultiplied alpha, repeating
// textures. Pictures and text are rasterised by the browser (wobblemart_web.js) into textures
// at the size the screen needs.
#pragma once

#include <GLES3/gl3.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/render/DrawList.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Text.h"

namespace engine {
class Camera;
}

namespace platform::web {

/// Pictures as textures: SVG rasterised at the wanted size rounded up to a scale step, other
/// pictures once; pictures made or fetched at run time are decoded by the browser first (drawn
/// from the frame after), and dynamic pictures are uploaded again whenever their pixels
/// change. Also the engine's source of natural picture sizes.
class WebImages final : public engine::IImageInfo {
public:
    WebImages() = default;
    ~WebImages() override;
    WebImages(const WebImages&) = delete;
    WebImages& operator=(const WebImages&) = delete;

    /// 0 (after one error line per picture) when missing or undecodable; 0 with `pending`
    /// set when nothing is to be drawn yet (the browser still decodes it, or a dynamic
    /// picture is gone).
    GLuint Get(const std::string& resourcePath, int rasterWidth, int rasterHeight, bool& pending);
    bool ImageSize(const std::string& resourcePath, int& width, int& height) override;
    void EndFrame();
    size_t textureCount() const { return textures_.size(); }
    void BeginDraw() { waiting_ = false; }
    /// Whether a picture of the last draw was still being decoded.
    bool waiting() const { return waiting_; }

private:
    struct Info {
        std::string file;
        int width = 0, height = 0;
        bool svg = false, ok = false;
        bool pending = false;  // a run-time picture the browser is decoding
    };
    struct Dynamic {
        GLuint texture = 0;
        uint64_t version = 0;
    };
    struct Entry {
        GLuint texture = 0;
        long lastUsed = 0;
    };
    Info& Lookup(const std::string& resourcePath);
    /// Follows a run-time picture's decoding; its size once decoded.
    void Poll(const std::string& resourcePath, Info& info);
    GLuint GetDynamic(const std::string& path);
    void ReportOnce(const std::string& key, const std::string& message);

    std::map<std::string, Info> infos_;
    std::map<std::string, Dynamic> dynamic_;
    bool waiting_ = false;
    std::map<std::pair<std::string, int>, Entry> textures_;  // (path, scale in 1/8 steps)
    std::set<std::string> reported_;
    long frame_ = 0;
};

/// Text with the font the loader installed, laid out by the engine's shared layout; also the
/// UI's text measurer while it lives.
class WebText final : public engine::ITextMeasurer, public engine::IFontMetrics {
public:
    WebText();
    ~WebText() override;
    WebText(const WebText&) = delete;
    WebText& operator=(const WebText&) = delete;

    engine::Vector2 Measure(const std::vector<engine::TextRun>& runs, float fontSize,
                            float lineSpacing, float maxWidth) override;
    bool HasFont() override;
    float Width(const std::string& text, bool bold, int pixelSize) override;
    float Ascent(bool bold, int pixelSize) override;
    float LineSkip(bool bold, int pixelSize) override;

    /// The texture of one laid-out piece (white, to be tinted); 0 when it cannot be made.
    GLuint Glyphs(const std::string& text, bool bold, int pixelSize, int& w, int& h);
    void EndFrame();

private:
    struct Cached {
        GLuint texture = 0;
        int w = 0, h = 0;
        long lastUsed = 0;
    };
    std::map<std::tuple<std::string, bool, int>, Cached> glyphs_;
    std::map<std::tuple<std::string, bool, int>, float> widths_;
    bool reported_ = false;
    long frame_ = 0;
};

class WebRenderer {
public:
    WebRenderer();
    ~WebRenderer();
    WebRenderer(const WebRenderer&) = delete;
    WebRenderer& operator=(const WebRenderer&) = delete;

    /// False when the shader could not be built (logged).
    bool ok() const { return program_ != 0; }
    /// Clears to the main camera's background and draws its view and the overlays into the
    /// canvas's back buffer, `width` × `height` pixels.
    void DrawWorld(int width, int height);
    /// Reads the back buffer and writes it as a PNG; false (logged) on failure.
    bool SavePng(const std::string& path, int width, int height);
    void EndFrame();

    WebImages& images() { return images_; }
    WebText& text() { return text_; }
    size_t lastDrawCalls() const { return lastDrawCalls_; }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    void AddGeometry(const engine::DrawCommand& cmd, const engine::Camera* camera);
    void AddText(const engine::DrawCommand& cmd, const engine::Camera* camera);
    void AddQuad(GLuint texture, float x0, float y0, float x1, float y1, engine::Color c);
    /// Starts a new draw call when the texture changes.
    void Use(GLuint texture);
    void Flush();
    engine::Vector2 ToScreen(engine::Vector2 p, bool screenSpace,
                             const engine::Camera* camera) const;

    WebImages images_;
    WebText text_;
    engine::DrawList list_;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
    GLint screenLoc_ = -1;
    std::vector<Vertex> vertices_;
    std::vector<unsigned> indices_;
    struct Batch {
        GLuint texture;
        size_t first, count;
    };
    std::vector<Batch> batches_;
    size_t lastDrawCalls_ = 0;
};

}  // namespace platform::web
