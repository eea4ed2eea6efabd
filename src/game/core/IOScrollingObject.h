// The invisible object behind everything in a room that takes every pointer no object takes:
// dragging empty space scrolls the camera, a release flings it and it glides to rest inside
// the room's limits, a dragged object near the screen edge pushes the view, parallax layers
// shift with the camera, and a tap on empty space hides the palette.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Object.h"
#include "game/core/IObject.h"

namespace Core::Enitites {

class IOScrollingObject : public IObject {
public:
    /// Parallax reference depth.
    static constexpr float D = 100.0f;
    /// Target step per frame (and per drag event) while edge scrolling.
    static constexpr float AUTO_SCROLL_STEP = 0.15f;
    /// Multiple of the last drag step added on release.
    static constexpr float FLING = 5.0f;
    /// Share of the remaining distance the camera closes per frame without a finger.
    static constexpr float GLIDE = 0.1f;

    float autoScrollThreshold = 0.4f;
    bool lockX = false;
    bool lockY = true;
    int pointerId = EMPTY;
    int autoScrollPointerId = EMPTY;
    engine::Vector3 lastTouch;
    engine::Vector3 currentTouch;
    engine::Vector3 draggedDistance;
    engine::Vector3 targetPosition;
    engine::Vector3 newCamPosition;
    float leftLimit = 0.0f;
    float rightLimit = 0.0f;
    float leftLimitSoft = 0.0f;
    float rightLimitSoft = 0.0f;
    std::vector<engine::Vector3> originalPositions;
    std::vector<engine::Ref<engine::Node>> parallaxTransforms;

    void Init() override;
    void OnRegistered() override {}
    void OnUnRegistered() override {}
    void IUpdate() override;
    IObject* OnPointerDown(engine::Vector2 worldPoint, int id) override;
    IObject* OnPointerDrag(engine::Vector2 worldPoint, int id) override;
    IObject* OnPointerUp(engine::Vector2 worldPoint, int id) override;
    bool OnTap(engine::Vector2 worldPoint, int id) override;
    bool OnObstructInteractee(IObject* interactee) override;
    /// Edge scrolling: moves the target when `viewportNormalized` (viewport position minus
    /// (0.5, 0.5)) is near an edge on an unlocked axis.
    virtual bool AutoScroll(engine::Vector2 viewportNormalized, int id);

    void ParallaxUpdate();
    void AutoScrollUpdate();
    void SetTargetPosition(engine::Vector2 newTarget);
    /// The hard and soft limits from the body and the room's current view width (start-up, and
    /// again whenever the screen changes shape).
    void UpdateLimits();

    void DumpState(nlohmann::json& out) const override;

private:
    static float ClampLimits(float x, float lo, float hi);
};

}  // namespace Core::Enitites
