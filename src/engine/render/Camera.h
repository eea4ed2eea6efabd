// Orthographic camera looking down +z from its node. Converts between screen pixels (origin
// bottom-left), viewport (0..1) and world units. The camera node's world position is the centre
// of the view; its rotation and scale are ignored (the game never turns its cameras).
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Camera : public Component {
public:
    /// Half the view height in world units.
    float orthographicSize = 5.0f;
    /// Always true: only orthographic projection is supported.
    bool orthographic = true;
    Color backgroundColor = {0.5f, 0.75f, 0.9f, 1.0f};
    /// Cameras draw lowest depth first.
    float depth = 0.0f;

    /// The enabled camera tagged "MainCamera", else the first enabled camera; null if none.
    static Camera* main();
    /// Enabled cameras, lowest depth first (ties in the order they were enabled).
    static std::vector<Camera*> allCameras();
    /// The enabled cameras in the order they were enabled (no copy, no sort).
    static const std::vector<Camera*>& enabledCameras();

    /// Screen width ÷ height.
    float aspect() const;
    /// View width and height in world units.
    /// Screen pixels per world unit: what world-space sizes (text, rasterised art) scale by.
    float pixelsPerUnit() const;
    Vector2 viewSize() const;

    // z: screen and viewport z is the distance in front of the camera (world z − camera z).
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    /// World rectangle the camera sees.
    Rect worldRect() const;

    void VisitFields(FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;
    void OnEnable() override;
    void OnDisable() override;
    ~Camera() override;
};

}  // namespace engine
