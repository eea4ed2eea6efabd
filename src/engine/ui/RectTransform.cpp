/*
 * Turns anchors, pivots and offsets into a rectangle and a matrix by recursing from a node up to
 * its root canvas and composing the transforms on the way back down. The rect, corner, hit-test
 * and screen-box queries all start from that one result. Nothing is cached, so each query walks
 * the ancestors again and sees changes to them at once. World-space geometry needs a further step
 * through a camera to reach pixels, while overlay geometry is in pixels already.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

namespace engine {

namespace {

Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

// The walk goes on to the top instead of stopping at the first hit, so the outermost canvas wins
// and a nested one is laid out like an ordinary node.
Canvas* RootCanvasOf(const Node* node) {
    Canvas* found = nullptr;
    for (const Node* n = node; n != nullptr; n = n->parent())
        if (Canvas* c = n->GetComponent<Canvas>()) found = c;
    return found;
}

UIGeometry RootGeometry(const Canvas* canvas) {
    UIGeometry g;
    g.canvas = const_cast<Canvas*>(canvas);
    const Node* n = canvas->node();
    const RectTransform* rt = n->GetComponent<RectTransform>();
    const Vector2 pivot = rt != nullptr ? rt->pivot : Vector2{0.5f, 0.5f};
    if (canvas->renderMode == Canvas::RenderMode::WorldSpace) {
        // A world-space root has no parent rectangle to measure against, so its size delta is
        // taken as the full size and its anchors are ignored.
        const Vector2 size = rt != nullptr ? rt->sizeDelta : Vector2{100.0f, 100.0f};
        g.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        g.toTarget = n->localToWorldMatrix();
        g.worldSpace = true;
        return g;
    }
    // Overlay: the canvas covers the screen; one canvas unit is scaleFactor pixels.
    const float sf = canvas->scaleFactor();
    const float w = static_cast<float>(std::max(Screen::width, 0));
    const float h = static_cast<float>(std::max(Screen::height, 0));
    const Vector2 size = {w / sf, h / sf};
    g.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    // The pivot lands at its own fraction of the screen, which puts the rect's lower-left corner
    // on pixel 0. For a width of 1920, scale 2 and pivot 0.5, the rect starts at -480 and the
    // translation is 960, so 960 - 2 * 480 = 0.
    g.toTarget = Affine2D::TRS({pivot.x * w, pivot.y * h, 0.0f}, 0.0f, {sf, sf, 1.0f});
    return g;
}

}  // namespace

// The recursion ends at a null node, which stands for the whole screen with no canvas, or at the
// root canvas. Each level below reads its parent's rect and matrix from g before replacing them
// with its own.
UIGeometry RectTransform::Resolve(const Node* node) {
    if (node == nullptr) {
        UIGeometry g;
        g.rect = {0.0f, 0.0f, static_cast<float>(Screen::width),
                  static_cast<float>(Screen::height)};
        return g;
    }
    if (Canvas* c = node->GetComponent<Canvas>(); c != nullptr && RootCanvasOf(node) == c)
        return RootGeometry(c);

    UIGeometry g = Resolve(node->parent());
    const Rect p = g.rect;
    const RectTransform* rt = node->GetComponent<RectTransform>();
    const Vector2 aMin = rt != nullptr ? rt->anchorMin : Vector2{0.0f, 0.0f};
    const Vector2 aMax = rt != nullptr ? rt->anchorMax : Vector2{1.0f, 1.0f};
    const Vector2 piv = rt != nullptr ? rt->pivot : Vector2{0.5f, 0.5f};
    const Vector2 pos = rt != nullptr ? rt->anchoredPosition : Vector2{};
    const Vector2 delta = rt != nullptr ? rt->sizeDelta : Vector2{};

    const Vector2 pSize = {p.width, p.height};
    const Vector2 pMin = {p.x, p.y};
    // Anchors are fractions of the parent rect. In a parent running from -200 to 200, anchors 0
    // and 1 with delta -20 give a width of 380, and with pivot 0.5 and no offset the pivot sits at
    // 0.
    const Vector2 lo = pMin + Mul(pSize, aMin);
    const Vector2 hi = pMin + Mul(pSize, aMax);
    const Vector2 anchorSize = hi - lo;
    Vector2 size = anchorSize + delta;
    const Vector2 pivotPos = lo + Mul(anchorSize, piv) + pos;
    if (!g.worldSpace && g.canvas != nullptr) {
        // A small screen (a phone held upright) shrinks the canvas; a control must still be big
        // enough for a child's finger. It grows about its pivot, measured in the pixels of the
        // parent's scale, so its own scale (a press, a pulse) still shows.
        Vector2 least = rt != nullptr ? rt->minScreenSize : Vector2{};
        if (node->GetComponent<Selectable>() != nullptr) {
            least.x = std::max(least.x, g.canvas->minControlPixels);
            least.y = std::max(least.y, g.canvas->minControlPixels);
        }
        // At this point the matrix is still the parent's, and the lengths of its columns are
        // pixels per unit along each axis, whatever the rotation. At 0.5 pixels per unit, a least
        // size of 60 pixels needs 120 units. The threshold below keeps a collapsed scale from
        // being divided by.
        const float sx = std::hypot(g.toTarget.a, g.toTarget.b);
        const float sy = std::hypot(g.toTarget.c, g.toTarget.d);
        if (least.x > 0.0f && sx > 1e-6f) size.x = std::max(size.x, least.x / sx);
        if (least.y > 0.0f && sy > 1e-6f) size.y = std::max(size.y, least.y / sy);
    }

    // The rect is stored relative to the pivot, so the pivot is the origin of local space and the
    // node's rotation and scale act about it. Only the resolved size may have grown; the size
    // delta stays as it was set.
    g.rect = {-piv.x * size.x, -piv.y * size.y, size.x, size.y};
    const Affine2D local = Affine2D::TRS({pivotPos.x, pivotPos.y, node->localPosition().z},
                                         node->localRotation(), node->localScale());
    // The parent goes on the left: a point is first placed by the node's own transform, then by
    // its ancestors'.
    g.toTarget = g.toTarget * local;
    return g;
}

Affine2D RectTransform::TargetToScreen(const UIGeometry& g, const Camera* camera) {
    if (!g.worldSpace) return {};
    if (camera == nullptr) camera = Camera::main();
    // Without a camera, world units pass through unchanged as if they were pixels.
    if (camera == nullptr) return {};
    // An orthographic camera that never turns is an affine map; probe it at three points.
    const Vector3 o = camera->WorldToScreenPoint({0, 0, 0});
    // The differences from the projected origin are the matrix columns: if the origin maps to
    // (400, 300) and (1, 0) maps to (450, 300), a is 50, b is 0 and the translation is (400, 300).
    const Vector3 x = camera->WorldToScreenPoint({1, 0, 0});
    const Vector3 y = camera->WorldToScreenPoint({0, 1, 0});
    Affine2D m;
    m.a = x.x - o.x;
    m.b = x.y - o.y;
    m.c = y.x - o.x;
    m.d = y.y - o.y;
    m.tx = o.x;
    m.ty = o.y;
    return m;
}

void RectTransform::ScreenCorners(const UIGeometry& g, const Rect& r, Vector2 out[4],
                                  const Camera* camera) {
    const Affine2D m = TargetToScreen(g, camera) * g.toTarget;
    const Vector2 local[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (int i = 0; i < 4; ++i)
        out[i] = m.MultiplyPoint(Vector3(local[i]));
}

Rect RectTransform::rect() const {
    return Resolve(node()).rect;
}

void RectTransform::GetScreenCorners(Vector2 out[4]) const {
    const UIGeometry g = Resolve(node());
    ScreenCorners(g, g.rect, out);
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    const UIGeometry g = Resolve(node());
    const Rect r = g.rect;
    const Vector2 local[4] = {{r.x, r.y}, {r.xMax(), r.y}, {r.xMax(), r.yMax()}, {r.x, r.yMax()}};
    for (int i = 0; i < 4; ++i)
        out[i] = g.toTarget.MultiplyPoint(Vector3(local[i]));
}

// For a turned rect this box is larger than the rect itself, so hit tests go through local space
// instead.
Rect RectTransform::GetScreenRect() const {
    Vector2 c[4];
    GetScreenCorners(c);
    Vector2 lo = c[0], hi = c[0];
    for (int i = 1; i < 4; ++i) {
        lo = Vector2::Min(lo, c[i]);
        hi = Vector2::Max(hi, c[i]);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const {
    const UIGeometry g = Resolve(node());
    const Affine2D m = TargetToScreen(g) * g.toTarget;
    // A zero scale on the node or an ancestor flattens the matrix and leaves it without an
    // inverse; the output argument is then not written.
    if (std::fabs(m.a * m.d - m.b * m.c) < 1e-12f) return false;
    local = m.Inverse().MultiplyPoint(Vector3(screenPoint));
    return true;
}

bool RectTransform::ContainsScreenPoint(Vector2 screenPoint) const {
    Vector2 l;
    if (!ScreenPointToLocalPoint(screenPoint, l)) return false;
    const Rect r = rect();
    // All four edges count as inside, so two rects that share an edge both contain a point on it.
    return l.x >= r.x && l.x <= r.xMax() && l.y >= r.y && l.y <= r.yMax();
}

// Lower-left corner of the rect measured from the lower-left corner of the anchors' rectangle,
// computed without resolving the parent. Growth to a minimum screen size is not included.
Vector2 RectTransform::offsetMin() const {
    return anchoredPosition - Vector2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition +
           Vector2{sizeDelta.x * (1.0f - pivot.x), sizeDelta.y * (1.0f - pivot.y)};
}

// Moves the lower-left corner while the upper-right one stays put, by shifting the pivot along
// with the size. With delta 100, pivot 0.5 and position 0, going from -50 to -30 gives delta 80
// and position 10, so the upper offset is still 50.
void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 d = v - offsetMin();
    sizeDelta -= d;
    anchoredPosition += Vector2{d.x * (1.0f - pivot.x), d.y * (1.0f - pivot.y)};
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 d = v - offsetMax();
    sizeDelta += d;
    anchoredPosition += Vector2{d.x * pivot.x, d.y * pivot.y};
}

void RectTransform::SetStretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    anchoredPosition = {};
    sizeDelta = {};
}

// Subtracts the part of the size that the anchors already supply: 300 in a parent of 400 with
// anchors 0 and 1 stores -100. The parent is measured at the time of the call, so with spread
// anchors the size changes again when the parent does.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    const Node* parent = node() != nullptr ? node()->parent() : nullptr;
    const Rect p = Resolve(parent).rect;
    if (axis == 0)
        sizeDelta.x = size - p.width * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - p.height * (anchorMax.y - anchorMin.y);
}

Canvas* RectTransform::canvas() const {
    return RootCanvasOf(node());
}

void RectTransform::DumpState(nlohmann::json& out) const {
    const Rect r = GetScreenRect();
    out["screenRect"] = {{"min", {r.x, r.y}}, {"max", {r.xMax(), r.yMax()}}};
}

void RectTransform::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("anchorMin", anchorMin);
    v.Field("anchorMax", anchorMax);
    v.Field("pivot", pivot);
    v.Field("anchoredPosition", anchoredPosition);
    v.Field("sizeDelta", sizeDelta);
    v.Field("minScreenSize", minScreenSize);
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::RectTransform, "RectTransform")
