// The contract between what is drawn (sprites, meshes, UI) and who draws it (a backend).
// Drawables describe themselves as commands; backends only rasterise the sorted list.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Camera;

struct DrawVertex {
    Vector2 position;  // world units, or screen pixels for screen-space commands
    Vector2 uv;        // 0..1 over the whole picture, v = 0 at the picture's top
};

/// One styled run of rich text ("<b>", "<size=N%>", "<color=#RRGGBB>", "<br>" resolved).
struct TextRun {
    std::string text;
    bool bold = false;
    float sizeFactor = 1.0f;
    Color color;
    bool lineBreakBefore = false;
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A picture's resource path, interned for the run: commands and backend caches carry this
/// small id instead of copying the text. Ids are made and read on the main thread only.
class ImageId {
public:
    ImageId() = default;
    /// Interns the path ("" is the empty id); only a path never seen before allocates.
    ImageId(const std::string& path);  // NOLINT(google-explicit-constructor): paths read as ids
    ImageId(const char* path);         // NOLINT(google-explicit-constructor)
    int value() const { return value_; }
    bool empty() const { return value_ == 0; }
    void clear() { value_ = 0; }
    const std::string& path() const;
    friend bool operator==(ImageId a, ImageId b) { return a.value_ == b.value_; }
    friend bool operator==(ImageId a, const std::string& p) { return a.path() == p; }
    friend bool operator==(ImageId a, const char* p) { return a.path() == p; }

private:
    int value_ = 0;
};
std::ostream& operator<<(std::ostream& out, ImageId id);

struct DrawCommand {
    enum class Kind { Quad, Mesh, Text };
    Kind kind = Kind::Quad;
    /// World units seen through the camera, or screen pixels (origin bottom-left) for overlays.
    bool screenSpace = false;

    /// The picture ("Art/Goods/apple"); empty draws a solid colour.
    ImageId image;
    /// Pixels of the picture the command wants on screen; backends rasterise vector art at this
    /// size so it is drawn one texture pixel per screen pixel.
    int rasterWidth = 0;
    int rasterHeight = 0;
    Color color;

    /// Quad and Mesh: triangles, as ranges of the list's vertices and indices (indices count
    /// from the command's first vertex). A quad is 4 vertices, 6 indices.
    int firstVertex = 0, vertexCount = 0;
    int firstIndex = 0, indexCount = 0;

    /// Text: the list's runs [firstRun, firstRun + runCount), laid out inside the first four
    /// vertices' box (screen space), at `fontSize` pixels.
    int firstRun = 0, runCount = 0;
    float fontSize = 14.0f;
    TextAlign align = TextAlign::UpperLeft;
    float lineSpacing = 1.0f;

    // Sort keys: sorting group, then sorting order, then larger z first, then hierarchy order.
    // Screen-space commands are drawn after all world commands, in their own order.
    int sortingGroupOrder = 0;
    int sortingOrder = 0;
    float z = 0.0f;
    long hierarchyOrder = 0;
    /// Who emitted it (instance id), for dumps and debugging.
    int sourceId = 0;
    /// Position in the order of emission: the last sort key, so sorting is stable.
    int sequence = 0;
};

/// One frame's commands. The geometry and the text runs live in pools of the list that keep
/// their memory from frame to frame, so a steady frame allocates nothing.
class DrawList {
public:
    std::vector<DrawCommand> commands;

    void Clear();
    DrawCommand& Add();
    /// Gives `cmd` a quad (bl, br, tr, tl corners) with uv over `uv` (x,y = min corner; v
    /// downwards).
    void SetQuad(DrawCommand& cmd, Vector2 bl, Vector2 br, Vector2 tr, Vector2 tl,
                 Rect uv = {0, 0, 1, 1});
    /// Room for `count` vertices / indices of `cmd` (once per command; returns the first).
    DrawVertex* AddVertices(DrawCommand& cmd, int count);
    int* AddIndices(DrawCommand& cmd, int count);
    /// Appends one text run to `cmd` (its runs must be added one after another); the run's
    /// storage is reused from earlier frames.
    TextRun& AddRun(DrawCommand& cmd);

    std::span<const DrawVertex> Vertices(const DrawCommand& cmd) const {
        return {vertices_.data() + cmd.firstVertex, static_cast<size_t>(cmd.vertexCount)};
    }
    std::span<const int> Indices(const DrawCommand& cmd) const {
        return {indices_.data() + cmd.firstIndex, static_cast<size_t>(cmd.indexCount)};
    }
    std::span<const TextRun> Runs(const DrawCommand& cmd) const {
        return {runs_.data() + cmd.firstRun, static_cast<size_t>(cmd.runCount)};
    }

    /// Sorts by the engine's draw order (stable: emission order breaks ties).
    void Sort();

private:
    std::vector<DrawVertex> vertices_;
    std::vector<int> indices_;
    std::vector<TextRun> runs_;  // never shrunk: the strings keep their capacity
    size_t runsUsed_ = 0;
};

/// Implemented by every component that draws. `Collect` is called once per frame per camera
/// with the list to append to; `hierarchyOrder` is the node's position in a pre-order walk.
class IDrawable {
public:
    virtual ~IDrawable() = default;
    virtual void CollectDraw(const Camera& camera, long hierarchyOrder, DrawList& out) = 0;
};

/// Walks the world in hierarchy order and gathers the commands of every active drawable,
/// sorted and ready for a backend.
void BuildDrawList(const Camera& camera, DrawList& out);

/// Picture sizes come from the backend that can decode them (SVG header, PNG header).
class IImageInfo {
public:
    virtual ~IImageInfo() = default;
    /// Natural size in pixels of a picture by resource path; false when it cannot be read.
    virtual bool ImageSize(const std::string& resourcePath, int& width, int& height) = 0;
    /// Drops what is kept of a picture (its file's bytes, its textures): one shown once, such
    /// as a photo, must not stay in memory for the rest of the run. A later draw reads it again.
    virtual void Forget(const std::string& resourcePath) { (void)resourcePath; }
};
void SetImageInfo(IImageInfo* info);
IImageInfo* GetImageInfo();

}  // namespace engine
