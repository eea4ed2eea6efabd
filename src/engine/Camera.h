// Orthographic camera looking down +z from its node. Converts between screen pixels (origin
// bottom-left), viewport (0..1) and world units.
#pragma once

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

class Camera : public Component {
public:
    /// Half the view height in world units.
    float orthographicSize = 5.0f;
    bool orthographic = true;
    Color backgroundColor = {0.5f, 0.75f, 0.9f, 1.0f};
    /// Cameras draw lowest depth first; the highest-depth enabled camera is `main`.
    float depth = 0.0f;

    /// The enabled camera tagged "MainCamera", else the first enabled camera; null if none.
    static Camera* main();
    static std::vector<Camera*> allCameras();

    float aspect() const;
    /// View width and height in world units.
    Vector2 viewSize() const;

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    /// World rectangle the camera sees.
    Rect worldRect() const;

    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
