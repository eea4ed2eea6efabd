/*
 * Holds editable mesh geometry and turns it into one draw command per renderer. MeshRenderer finds
 * the MeshFilter on its own node each time it needs it, so edits to vertices or uvs show in the
 * next list built. CollectDraw validates the geometry, transforms it to world space, copies it
 * into the list's pools and estimates the resolution the picture needs. Nothing is cached between
 * frames except the flag that limits error logging.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"

namespace engine {

void MeshFilter::SetQuad(float width, float height) {
    const float hw = width * 0.5f, hh = height * 0.5f;
    vertices = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    // The corners run bottom-left, bottom-right, top-right, top-left, and v grows downwards, so
    // the bottom edge has v = 1.
    uv = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    triangles = {0, 1, 2, 0, 2, 3};
}

void MeshFilter::ScrollUV(Vector2 delta) {
    for (Vector2& t : uv)
        t += delta;
}

// Empty uvs are allowed, but a partly filled list is not, because CollectDraw reads one uv per
// vertex. Index checks matter because triangles can come from loaded fields.
bool MeshFilter::IsValid() const {
    if (triangles.size() % 3 != 0) return false;
    if (!uv.empty() && uv.size() != vertices.size()) return false;
    for (int i : triangles)
        if (i < 0 || static_cast<size_t>(i) >= vertices.size()) return false;
    return true;
}

void MeshFilter::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("vertices", vertices);
    // The field protocol has no list of 2D vectors; uvs travel as 3D ones with z = 0.
    std::vector<Vector3> uv3(uv.begin(), uv.end());
    v.Field("uv", uv3);
    // A visitor may read or write, so the list is copied back afterwards; without this, loaded uvs
    // would be lost with the temporary.
    uv.assign(uv3.begin(), uv3.end());
    v.Field("triangles", triangles);
}

Bounds MeshRenderer::bounds() const {
    Node* n = node();
    if (n == nullptr) return {};
    MeshFilter* f = n->GetComponent<MeshFilter>();
    if (f == nullptr || f->vertices.empty()) return Bounds(n->position(), Vector3::zero());
    const Affine2D& m = n->localToWorldMatrix();
    // Starts from a real vertex, because an empty box at the origin would stretch the result to
    // include (0, 0).
    Bounds b(m.MultiplyPoint(f->vertices[0]), Vector3::zero());
    for (const Vector3& p : f->vertices)
        b.Encapsulate(m.MultiplyPoint(p));
    // The transform is 2D, so depth comes from the node and the box is flattened.
    b.center.z = n->position().z;
    b.extents.z = 0.0f;
    return b;
}

void MeshRenderer::CollectDraw(const Camera& camera, long hierarchyOrder, DrawList& out) {
    Node* n = node();
    MeshFilter* f = n != nullptr ? n->GetComponent<MeshFilter>() : nullptr;
    if (f == nullptr || f->triangles.empty()) return;
    if (!f->IsValid()) {
        // Logs once per renderer instead of every frame; the flag is not cleared when the mesh
        // becomes valid again.
        if (!reportedInvalid_)
            Log::Error("MeshRenderer on '" + n->Path() +
                       "': triangles or uvs do not match the vertices; not drawn");
        reportedInvalid_ = true;
        return;
    }
    const Affine2D& m = n->localToWorldMatrix();
    DrawCommand& cmd = out.Add();
    cmd.kind = DrawCommand::Kind::Mesh;
    cmd.image = image;
    cmd.color = color;
    // This pointer survives the later AddIndices call, which grows a different pool.
    DrawVertex* vertices = out.AddVertices(cmd, static_cast<int>(f->vertices.size()));
    // Inverted extremes, so the first vertex replaces both ends whatever its value.
    Vector2 uvMin{1e9f, 1e9f}, uvMax{-1e9f, -1e9f};
    Vector2 sMin{1e9f, 1e9f}, sMax{-1e9f, -1e9f};
    for (size_t i = 0; i < f->vertices.size(); ++i) {
        Vector2 w = m.MultiplyPoint(f->vertices[i]);
        Vector2 t = f->uv.empty() ? Vector2{} : f->uv[i];
        vertices[i] = {w, t};
        uvMin = Vector2::Min(uvMin, t);
        uvMax = Vector2::Max(uvMax, t);
        Vector2 s = camera.WorldToScreenPoint(Vector3(w));
        sMin = Vector2::Min(sMin, s);
        sMax = Vector2::Max(sMax, s);
    }
    std::copy(f->triangles.begin(), f->triangles.end(),
              out.AddIndices(cmd, static_cast<int>(f->triangles.size())));
    // Pixels of the whole picture on screen: the screen extent divided by the uv extent.
    const float du = std::max(uvMax.x - uvMin.x, 1e-3f), dv = std::max(uvMax.y - uvMin.y, 1e-3f);
    // A quad 300 pixels wide whose uvs run 0..3 shows the picture three times, so 300 / 3 = 100
    // pixels are enough. The 1e-3 floor on the uv extent prevents division by zero, and at least
    // one pixel is requested.
    cmd.rasterWidth = std::max(1, static_cast<int>(std::ceil((sMax.x - sMin.x) / du)));
    cmd.rasterHeight = std::max(1, static_cast<int>(std::ceil((sMax.y - sMin.y) / dv)));
    // Takes the same group order as sprites do, so meshes and sprites sort together.
    cmd.sortingGroupOrder = SpriteRenderer::SortingGroupOrderOf(n);
    cmd.sortingOrder = sortingOrder;
    cmd.z = n->position().z;
    cmd.hierarchyOrder = hierarchyOrder;
    cmd.sourceId = GetInstanceID();
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("image", image);
    v.Field("color", color);
    v.Field("sortingOrder", sortingOrder);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::MeshFilter, "MeshFilter")
ENGINE_REGISTER_COMPONENT(engine::MeshRenderer, "MeshRenderer")
