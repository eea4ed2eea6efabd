// The contract between what is drawn (sprites, meshes, UI) and who draws it (a backend).
// Drawables describe themselves as commands; backends only rasterise the sorted list.
#pragma once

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

struct DrawCommand {
    enum class Kind { Quad, Mesh, Text };
    Kind kind = Kind::Quad;
    /// World units seen through the camera, or screen pixels (origin bottom-left) for overlays.
    bool screenSpace = false;

    /// Resource path of the picture ("Art/Goods/apple"); empty draws a solid colour.
    std::string image;
    /// Pixels of the picture the command wants on screen; backends rasterise vector art at this
    /// size (rounded up to a cache step) so it stays sharp.
    int rasterWidth = 0;
    int rasterHeight = 0;
    Color color;

    /// Quad and Mesh: triangles (indices into vertices). A quad is 4 vertices, 6 indices.
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;

    /// Text: runs laid out inside `vertices[0..3]`'s box (screen space), at `fontSize` pixels.
    std::vector<TextRun> runs;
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

    /// Fills a quad (bl, br, tr, tl corners) with uv over `uv` (x,y = min corner; v downwards).
    void SetQuad(Vector2 bl, Vector2 br, Vector2 tr, Vector2 tl, Rect uv = {0, 0, 1, 1});
};

class DrawList {
public:
    std::vector<DrawCommand> commands;
    void Clear() { commands.clear(); }
    DrawCommand& Add() { return commands.emplace_back(); }
    /// Stable sort by the engine's draw order.
    void Sort();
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
};
void SetImageInfo(IImageInfo* info);
IImageInfo* GetImageInfo();

}  // namespace engine
