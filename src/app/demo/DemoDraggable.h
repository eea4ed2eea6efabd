// The engine demo's draggable picture: it follows the pointer that took it, lifted in front,
// and settles back to its depth when let go.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/input/PointerHandlers.h"

namespace app {

class DemoDraggable : public engine::Component,
                      public engine::IPointerDownHandler,
                      public engine::IDragHandler,
                      public engine::IPointerUpHandler {
public:
    /// z while held: in front of everything in the demo.
    float liftedZ = -40.0f;

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnDrag(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;
    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    engine::Vector2 grabOffset_;
    float restZ_ = 0.0f;
    bool held_ = false;
};

}  // namespace app
