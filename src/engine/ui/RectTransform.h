// The rectangle of a UI node inside its parent's rectangle: anchors, pivot, anchored position
// and size delta, in canvas units. Positions of UI nodes come from here (the node's local
// position is not used); the node's local scale and rotation apply about the pivot.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Canvas;
class Camera;
class Node;

/// Where a UI node's rectangle ends up: its local rect (around the pivot) and the matrix from
/// that local space to the render target (screen pixels for overlay canvases, world units for
/// world-space canvases).
struct UIGeometry {
    Rect rect;
    Affine2D toTarget;
    Canvas* canvas = nullptr;  // the root canvas; null when the node is under none
    bool worldSpace = false;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin = {0.5f, 0.5f};
    Vector2 anchorMax = {0.5f, 0.5f};
    Vector2 pivot = {0.5f, 0.5f};
    /// Pivot relative to the anchor reference point (the anchors' rectangle at the pivot).
    Vector2 anchoredPosition;
    /// Size minus the anchors' rectangle size (the full size for point anchors).
    Vector2 sizeDelta = {100.0f, 100.0f};
    /// The least size on screen, in pixels, on an overlay canvas (0: none): on a screen that
    /// shrinks the canvas the rect grows about its pivot to keep it.
    Vector2 minScreenSize;

    /// In the node's own canvas units, relative to the pivot.
    Rect rect() const;
    /// Axis box in screen pixels (origin bottom-left), through the parent rects, the canvas
    /// scale and the node scales (and the main camera for world-space canvases).
    Rect GetScreenRect() const;
    /// Corners bl, br, tr, tl in screen pixels.
    void GetScreenCorners(Vector2 out[4]) const;
    /// Corners bl, br, tr, tl in the render target (pixels, or world units for world canvases).
    void GetWorldCorners(Vector3 out[4]) const;
    bool ContainsScreenPoint(Vector2 screenPoint) const;
    /// Screen pixels → this rect's local space (pivot origin); false when degenerate.
    bool ScreenPointToLocalPoint(Vector2 screenPoint, Vector2& local) const;

    Vector2 offsetMin() const;
    Vector2 offsetMax() const;
    void SetOffsetMin(Vector2 v);
    void SetOffsetMax(Vector2 v);
    /// Stretches to fill the parent rect (anchors 0..1, zero offsets).
    void SetStretch();
    /// axis 0 = horizontal, 1 = vertical.
    void SetSizeWithCurrentAnchors(int axis, float size);

    /// The root canvas above (or on) this node, or null.
    Canvas* canvas() const;

    /// Geometry of any node below a canvas. A node without a RectTransform passes its parent's
    /// rect through (stretched) with its own scale and rotation; a node under no canvas is laid
    /// out inside the screen at scale 1.
    static UIGeometry Resolve(const Node* node);
    /// Render target → screen pixels (identity for overlays; the camera for world canvases).
    static Affine2D TargetToScreen(const UIGeometry& g, const Camera* camera = nullptr);
    /// Corners of `r` (local) in screen pixels.
    static void ScreenCorners(const UIGeometry& g, const Rect& r, Vector2 out[4],
                              const Camera* camera = nullptr);

    void VisitFields(FieldVisitor& v) override;
    /// The screen rectangle (pixels, origin bottom-left), so checks can see what lies on screen.
    void DumpState(nlohmann::json& out) const override;
};

}  // namespace engine
