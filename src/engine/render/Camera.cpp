/*
 * Keeps one process-wide list of enabled cameras and converts points between screen pixels,
 * viewport fractions and world units. OnEnable appends to the list, OnDisable and the destructor
 * remove from it, and main() and allCameras() choose from it. World and screen meet in the
 * viewport step, where the node's position and viewSize() come in. The window size is read afresh
 * on every call, so results follow a resize without any update call.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Screen.h"

ENGINE_REGISTER_COMPONENT(engine::Camera, "Camera")

namespace engine {

namespace {
// Enabled cameras in the order they were enabled. Cameras leave on OnDisable (an engine reset
// disables everything it tears down), so the list never holds a dead camera.
std::vector<Camera*>& Enabled() {
    // Allocated once and not deleted, so a camera destroyed during static teardown can still take
    // itself off a live list.
    static std::vector<Camera*>* cameras = new std::vector<Camera*>();
    return *cameras;
}

// Does nothing for an unlisted camera, and the others keep their order, which main() relies on.
void Forget(Camera* c) {
    auto& v = Enabled();
    v.erase(std::remove(v.begin(), v.end(), c), v.end());
}

float SafeDiv(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}
}  // namespace

Camera::~Camera() {
    Forget(this);
}

void Camera::OnEnable() {
    // Removing first prevents a double entry; a camera enabled again goes to the end.
    Forget(this);
    Enabled().push_back(this);
}

void Camera::OnDisable() {
    Forget(this);
}

Camera* Camera::main() {
    const auto& v = Enabled();
    for (Camera* c : v)
        if (c->node() != nullptr && c->node()->tag == "MainCamera") return c;
    return v.empty() ? nullptr : v.front();
}

// This is the live list: enabling or disabling a camera while looping over it invalidates the
// iterators. Use allCameras() for a copy.
const std::vector<Camera*>& Camera::enabledCameras() {
    return Enabled();
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out = Enabled();
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

float Camera::aspect() const {
    // A zero-sized window (minimised) keeps a square view rather than dividing by zero.
    if (Screen::width <= 0 || Screen::height <= 0) return 1.0f;
    return static_cast<float>(Screen::width) / static_cast<float>(Screen::height);
}

Vector2 Camera::viewSize() const {
    const float h = 2.0f * orthographicSize;
    return {h * aspect(), h};
}

float Camera::pixelsPerUnit() const {
    // Probed through the conversion the drawing itself uses, so the two agree to the last bit.
    return std::fabs(WorldToScreenPoint({0, 1, 0}).y - WorldToScreenPoint({0, 0, 0}).y);
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    return {SafeDiv(screen.x, static_cast<float>(Screen::width)),
            SafeDiv(screen.y, static_cast<float>(Screen::height)), screen.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    return {viewport.x * static_cast<float>(Screen::width),
            viewport.y * static_cast<float>(Screen::height), viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const Vector3 eye = node() != nullptr ? node()->position() : Vector3{};
    const Vector2 view = viewSize();
    return {eye.x + (viewport.x - 0.5f) * view.x, eye.y + (viewport.y - 0.5f) * view.y,
            eye.z + viewport.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 eye = node() != nullptr ? node()->position() : Vector3{};
    const Vector2 view = viewSize();
    return {SafeDiv(world.x - eye.x, view.x) + 0.5f, SafeDiv(world.y - eye.y, view.y) + 0.5f,
            world.z - eye.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Rect Camera::worldRect() const {
    const Vector3 eye = node() != nullptr ? node()->position() : Vector3{};
    const Vector2 view = viewSize();
    return {eye.x - view.x * 0.5f, eye.y - view.y * 0.5f, view.x, view.y};
}

void Camera::DumpState(nlohmann::json& out) const {
    const Rect r = worldRect();
    out["view"] = {{"min", {r.x, r.y}}, {"max", {r.xMax(), r.yMax()}}};
    out["orthographicSize"] = orthographicSize;
}

void Camera::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("orthographicSize", orthographicSize);
    v.Field("backgroundColor", backgroundColor);
    v.Field("depth", depth);
}

}  // namespace engine
