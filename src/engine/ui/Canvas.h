// A UI root: a screen overlay (or a rectangle placed in the world) that draws the graphics
// below it. Overlay canvases draw after the whole world, lower sortingOrder first, then in
// hierarchy order; within a canvas, graphics draw in hierarchy order.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class Graphic;

class Camera;

/// What a graphic needs to know to emit its commands.
struct UIDrawContext {
    const Camera* camera = nullptr;
    /// Overlay canvas: commands in screen pixels. World canvas: world units.
    bool worldSpace = false;
    int sortingOrder = 0;
    float z = 0.0f;
    long hierarchyOrder = 0;
    /// Product of the CanvasGroup alphas above the graphic.
    float alpha = 1.0f;
};

class Canvas : public Component, public IDrawable {
public:
    /// ScreenSpaceCamera draws like an overlay (the game has one camera and no 3D UI).
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
    /// How ScaleWithScreenSize follows the screen: Expand takes the smaller of the two scales,
    /// so the whole reference rectangle always fits (a wide or tall screen only adds room at
    /// its sides); MatchWidthOrHeight blends the two by `matchWidthOrHeight`.
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1 };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution = {1280.0f, 720.0f};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    /// With MatchWidthOrHeight: 0 matches the width, 1 the height, between blends them
    /// (logarithmically).
    float matchWidthOrHeight = 0.0f;
    /// Pixels per canvas unit in ConstantPixelSize mode.
    float constantScaleFactor = 1.0f;
    /// The least width and height on screen, in pixels, of every control (a Button, a Toggle)
    /// on this overlay canvas, however small the canvas scale makes it (0: none).
    float minControlPixels = 0.0f;

    /// Pixels per canvas unit for overlays (1 for world-space canvases, whose node scales them).
    float scaleFactor() const;
    bool isRootCanvas() const;
    bool isOverlay() const { return renderMode != RenderMode::WorldSpace; }

    /// Active, enabled root canvases in hierarchy order, with their hierarchy order numbers.
    struct Entry {
        Canvas* canvas;
        long hierarchyOrder;
    };
    static const std::vector<Entry>& RootCanvases();
    /// Lays out every active layout group below the canvases, parents before children.
    static void UpdateLayouts();
    /// Topmost raycast-target graphic under the screen point, or null: overlay canvases by
    /// sortingOrder (highest first; later canvases above earlier ones), then world canvases;
    /// within a canvas later graphics (later siblings, children) above earlier ones.
    static Graphic* RaycastUI(Vector2 screenPoint);

    /// The first root canvas of the walk emits all UI for the pass, so that overlays can be
    /// ordered by sortingOrder across canvases; the others emit nothing.
    void CollectDraw(const Camera& camera, long hierarchyOrder, DrawList& out) override;
    /// Emits this canvas's graphics in hierarchy order.
    void Emit(DrawList& out, const Camera* camera, long hierarchyOrder) const;

    void VisitFields(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    ~Canvas() override;
};

}  // namespace engine
