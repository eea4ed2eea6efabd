// Meshes with editable texture coordinates (a conveyor belt scrolls its uvs) and the renderer
// that draws them in the world.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

/// The geometry: local-space vertices, one uv per vertex (0..1 over the picture, v downwards;
/// values outside 0..1 repeat the picture) and triangles as index triples.
class MeshFilter : public Component {
public:
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    std::vector<int> triangles;

    /// A w × h rectangle centred on the node with uvs over the whole picture.
    void SetQuad(float width, float height);
    /// Shifts every uv by `delta` (texture scrolling).
    void ScrollUV(Vector2 delta);
    /// False (with one error line) when indices or uvs do not match the vertices.
    bool IsValid() const;

    void VisitFields(FieldVisitor& v) override;
};

class MeshRenderer : public Component, public IDrawable {
public:
    /// Resource path of the picture; empty draws the mesh in `color` alone.
    std::string image;
    Color color = Color::white();
    int sortingOrder = 0;

    /// World box of the mesh; empty box at the node without a valid mesh.
    Bounds bounds() const;

    void CollectDraw(const Camera& camera, long hierarchyOrder, DrawList& out) override;
    void VisitFields(FieldVisitor& v) override;

private:
    mutable bool reportedInvalid_ = false;
};

}  // namespace engine
