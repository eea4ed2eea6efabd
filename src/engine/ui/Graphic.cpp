/*
 * Gives UI graphics their hit test, final colour and quad command. Drawing takes the corners of a
 * local rect through the transform to the canvas's target space, while hit testing takes a screen
 * point the opposite way, back into local space. Both work from the same resolved geometry, so a
 * turned or scaled graphic is hit where it is drawn.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/ui/Canvas.h"

namespace engine {

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

bool Graphic::HitTest(Vector2 screenPoint) const {
    const UIGeometry g = geometry();
    const Affine2D m = RectTransform::TargetToScreen(g) * g.toTarget;
    // A rect squashed to nothing on an axis has a zero determinant and no inverse, so it counts as
    // not hit.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return false;
    // In local space the rect is axis-aligned whatever its rotation, so plain bounds are enough;
    // points on the edges count as inside.
    const Vector2 l = m.Inverse().MultiplyPoint(Vector3(screenPoint));
    const Rect& r = g.rect;
    return l.x >= r.x && l.x <= r.xMax() && l.y >= r.y && l.y <= r.yMax();
}

Color Graphic::DrawColor(const UIDrawContext& ctx) const {
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * ctx.alpha};
}

DrawCommand& Graphic::EmitQuad(const UIDrawContext& ctx, const UIGeometry& g, const Rect& r,
                               const std::string& image, Rect uv, Color c, DrawList& out) const {
    const Vector2 local[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    Vector2 v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = g.toTarget.MultiplyPoint(Vector3(local[i]));
    DrawCommand& cmd = out.Add();
    cmd.kind = DrawCommand::Kind::Quad;
    cmd.screenSpace = !ctx.worldSpace;
    out.SetQuad(cmd, v[0], v[1], v[2], v[3], uv);
    cmd.image = image;
    cmd.color = c;
    // Pixel size of the whole picture on screen, so vector art is rasterised sharp.
    Vector2 s[4];
    RectTransform::ScreenCorners(g, r, s, ctx.camera);
    // Corners 0 to 1 span the width and 0 to 3 the height. Dividing by the uv share gives the size
    // of the whole picture: 100 pixels showing a uv width of 0.25 need it 400 wide. The lower
    // bound avoids dividing by zero.
    const float pw = Vector2::Distance(s[0], s[1]) / std::max(uv.width, 1e-6f);
    const float ph = Vector2::Distance(s[0], s[3]) / std::max(uv.height, 1e-6f);
    cmd.rasterWidth = std::max(1, static_cast<int>(std::ceil(pw)));
    cmd.rasterHeight = std::max(1, static_cast<int>(std::ceil(ph)));
    cmd.sortingOrder = ctx.sortingOrder;
    cmd.z = ctx.z;
    cmd.hierarchyOrder = ctx.hierarchyOrder;
    cmd.sourceId = GetInstanceID();
    return cmd;
}

void Graphic::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("color", color);
    v.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
