/*
 * Lets a pointer drag a node in world space. Pressing stores the gap between node and pointer
 * together with the node's depth, each drag adds that gap back, and release restores the depth.
 * Drags and releases without a press are ignored.
 */
#include "app/demo/DemoDraggable.h"

#include <nlohmann/json.hpp>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"

namespace app {

namespace {
engine::Vector2 WorldOf(const engine::PointerEventData& e) {
    engine::Camera* cam = engine::Camera::main();
    if (cam == nullptr) return e.position;
    engine::Vector3 w = cam->ScreenToWorldPoint({e.position.x, e.position.y, 0});
    return {w.x, w.y};
}
}  // namespace

void DemoDraggable::OnPointerDown(engine::PointerEventData& e) {
    engine::Vector3 p = node()->position();
    engine::Vector2 w = WorldOf(e);
    // Keeping the gap stops the node jumping to the pointer: x 3 grabbed at 2.5 gives 0.5, so a
    // pointer at 4 puts it at 4.5.
    grabOffset_ = engine::Vector2{p.x, p.y} - w;
    restZ_ = p.z;
    held_ = true;
    node()->SetPosition({p.x, p.y, liftedZ});
}

void DemoDraggable::OnDrag(engine::PointerEventData& e) {
    if (!held_) return;
    engine::Vector2 w = WorldOf(e) + grabOffset_;
    node()->SetPosition({w.x, w.y, liftedZ});
}

void DemoDraggable::OnPointerUp(engine::PointerEventData& e) {
    if (!held_) return;
    // Takes in the release position; must run before held_ is cleared, or OnDrag would return
    // early.
    OnDrag(e);
    held_ = false;
    engine::Vector3 p = node()->position();
    node()->SetPosition({p.x, p.y, restZ_});
}

void DemoDraggable::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("liftedZ", liftedZ);
}

void DemoDraggable::DumpState(nlohmann::json& out) const {
    out["held"] = held_;
}

}  // namespace app

ENGINE_REGISTER_COMPONENT(app::DemoDraggable, "DemoDraggable")
