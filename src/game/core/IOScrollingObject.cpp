/*
 * Steers the room's camera through targetPosition: drags, flings and edge scrolling move the
 * target, and IUpdate brings the camera to it each frame. pointerId decides the mode. While a
 * pointer holds the room the camera goes straight to the target; with EMPTY the target is clamped
 * and the camera glides. Parallax layers are placed last because they read the camera's new
 * position. Init has to run first, since it sets the body, the limits and the layers' home
 * positions.
 */
#include "game/core/IOScrollingObject.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "engine/physics/BoxCollider2D.h"
#include "game/core/IInputSystem.h"
#include "game/core/InteractiveSystem.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOScrollingObject, "IOScrollingObject")

namespace Core::Enitites {

using engine::Vector2;
using engine::Vector3;

float IOScrollingObject::ClampLimits(float x, float lo, float hi) {
    // A room narrower than the view gives crossed limits: the camera then rests at their middle.
    if (lo > hi) return (lo + hi) / 2.0f;
    return std::fmin(std::fmax(x, lo), hi);
}

void IOScrollingObject::Init() {
    isStatic = true;
    const Vector2 cam = iSystem->CameraPosition();
    targetPosition = Vector3(cam.x, cam.y, 0.0f);
    // The body takes the room's box before the limits are computed, because those are read from
    // the body's edges.
    if (auto* roomBox = iSystem->GetComponent<engine::BoxCollider2D>()) {
        MainCollider()->SetOffset(roomBox->offset());
        MainCollider()->SetSize(roomBox->size());
    }
    UpdateLimits();
    // The two lists are parallel, matched by index, and are emptied so that a repeated Init does
    // not enter a layer twice.
    originalPositions.clear();
    parallaxTransforms.clear();
    for (engine::Node* n : engine::Node::FindAllWithTag("Parallax")) {
        if (!n->activeInHierarchy()) continue;
        parallaxTransforms.emplace_back(n);
        originalPositions.push_back(n->position());
    }
}

// The limits are for the camera's centre, hence half a view in from each edge. A body from 0 to 8
// with a view 10 wide gives 5 and 3, which are crossed, and ClampLimits then returns 4.
void IOScrollingObject::UpdateLimits() {
    if (!iSystem) return;
    const float halfView = iSystem->cameraSize.x / 2.0f;
    leftLimit = leftLimitSoft = Left() + halfView;
    rightLimit = rightLimitSoft = Right() - halfView;
}

void IOScrollingObject::IUpdate() {
    if (!iSystem) return;
    // Edge scrolling comes before the clamp so that its step is limited in the same frame. During
    // a drag the target may pass the limits; the camera itself is still clamped below.
    if (pointerId == EMPTY) {
        AutoScrollUpdate();
        targetPosition.x = ClampLimits(targetPosition.x, leftLimitSoft, rightLimitSoft);
    }
    const float c = iSystem->CameraPosition().x;
    // Gliding from 0 to a target of 10, the camera reaches 1 after one frame and 1.9 after the
    // next.
    const float t = pointerId == EMPTY ? GLIDE : 1.0f;
    float x = c + (targetPosition.x - c) * t;
    x = ClampLimits(x, leftLimit, rightLimit);
    newCamPosition.x = x;
    iSystem->CameraPositionX(x);
    ParallaxUpdate();
}

// The first pointer owns the drag until it goes up. Further pointers are accepted but change
// nothing.
IObject* IOScrollingObject::OnPointerDown(Vector2 worldPoint, int id) {
    if (pointerId == EMPTY) {
        pointerId = id;
        lastTouch = Vector3(worldPoint.x, worldPoint.y, 0.0f);
        draggedDistance = Vector3();
        // Restarting the target at the camera cancels what is left of an earlier glide.
        if (engine::Camera* cam = iSystem ? iSystem->Camera() : nullptr)
            targetPosition = cam->node()->localPosition();
    }
    return this;
}

IObject* IOScrollingObject::OnPointerDrag(Vector2 worldPoint, int id) {
    if (id == pointerId) {
        currentTouch = Vector3(worldPoint.x, worldPoint.y, 0.0f);
        // Last minus current moves the camera against the finger: from x = 5 to 4 the step is +1,
        // and lastTouch becomes 4 + 1 = 5.
        Vector3 d = lastTouch - currentTouch;
        if (lockX) d.x = 0.0f;
        if (lockY) d.y = 0.0f;
        d.z = 0.0f;
        draggedDistance = d;
        targetPosition += d;
        // The camera moves by d this frame, so the next step is measured from the same point
        // of the room.
        lastTouch = currentTouch + d;
    }
    return this;
}

IObject* IOScrollingObject::OnPointerUp(Vector2, int id) {
    if (id == pointerId) {
        offset = Vector2();
        lastTouch = Vector3();
        pointerId = EMPTY;
        // A last step of 0.2 puts the target 1.0 further on; with pointerId now EMPTY, IUpdate
        // clamps it and glides there.
        targetPosition += draggedDistance * FLING;
        OnReleased();
    }
    return this;
}

// Accepts the tap whether or not a palette was showing.
bool IOScrollingObject::OnTap(Vector2, int) {
    if (iSystem && iSystem->palette && iSystem->palette->IsShowing())
        iSystem->palette->TogglePalette(true);
    return true;
}

bool IOScrollingObject::OnObstructInteractee(IObject*) {
    return false;
}

bool IOScrollingObject::AutoScroll(Vector2 v, int id) {
    const bool xNear = !lockX && std::fabs(v.x) >= autoScrollThreshold;
    const bool yNear = !lockY && std::fabs(v.y) >= autoScrollThreshold;
    if (!xNear && !yNear) return false;
    if (!lockX) targetPosition.x += (v.x >= 0.0f ? 1.0f : -1.0f) * AUTO_SCROLL_STEP;
    if (!lockY) targetPosition.y += (v.y >= 0.0f ? 1.0f : -1.0f) * AUTO_SCROLL_STEP;
    autoScrollPointerId = id;
    return true;
}

// Keeps the view moving while the pointer rests near the edge and sends no events, by testing its
// last recorded screen position again each frame.
void IOScrollingObject::AutoScrollUpdate() {
    if (autoScrollPointerId == EMPTY || !iSystem || !iSystem->iInputSystem) return;
    Systems::IInputSystem& input = *iSystem->iInputSystem;
    IObject* h = input.GetPointerEventListener(autoScrollPointerId);
    if (h == nullptr) return;
    const engine::PointerEventData* data = input.GetPointerEventData(autoScrollPointerId);
    engine::Camera* cam = iSystem->Camera();
    if (data == nullptr || cam == nullptr) {
        // The slot now holds another pointer's record: edge scrolling for this one ends.
        autoScrollPointerId = EMPTY;
        return;
    }
    const Vector3 vp =
        cam->ScreenToViewportPoint(Vector3(data->position.x, data->position.y, 0.0f));
    const Vector2 v(vp.x - 0.5f, vp.y - 0.5f);
    const int id = autoScrollPointerId;
    if (AutoScroll(v, id)) {
        // The camera moves under a resting pointer, so its world point changes; the drag sent here
        // keeps the held object under it.
        const Vector3 w = cam->ViewportToWorldPoint(Vector3(v.x + 0.5f, v.y + 0.5f, 0.0f));
        h->OnPointerDrag(Vector2(w.x, w.y), id);
    } else {
        autoScrollPointerId = EMPTY;
    }
}

// Each position is computed from the layer's home, so errors do not build up. With the camera at
// 10 and a home x of 2, depth 0 stays at 2, depth 50 lands at 6 and depth 100 moves with the
// camera at 10.
void IOScrollingObject::ParallaxUpdate() {
    engine::Camera* cam = iSystem ? iSystem->Camera() : nullptr;
    if (cam == nullptr) return;
    const float c = cam->node()->position().x;
    for (size_t i = 0; i < parallaxTransforms.size(); ++i) {
        engine::Node* n = parallaxTransforms[i].get();
        if (n == nullptr) continue;
        const Vector3 o = originalPositions[i];
        n->SetPosition(Vector3(c - (c - o.x) * (D - o.z) / D, o.y, o.z));
    }
}

// The camera does not jump: later updates clamp this target and glide towards it, unless a pointer
// is dragging the room.
void IOScrollingObject::SetTargetPosition(Vector2 newTarget) {
    targetPosition = Vector3(newTarget.x, newTarget.y, 0.0f);
}

void IOScrollingObject::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    out["pointerId"] = pointerId;
    out["targetX"] = targetPosition.x;
}

}  // namespace Core::Enitites
