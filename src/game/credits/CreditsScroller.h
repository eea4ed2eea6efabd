// Turns finger drags over the credits screen into moves of the credits text, one to one.
// One pointer at a time: others are ignored while one is tracked.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/PointerHandlers.h"

namespace engine {
class BoxCollider2D;
class Camera;
}  // namespace engine

class Credits;

namespace Playvale::UI {

class CreditsScroller : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IDragHandler,
                        public engine::IPointerUpHandler {
public:
    static constexpr int EMPTY = -999;
    /// Catches every pointer on the screen.
    static constexpr float AREA = 100.0f;

    engine::Ref<::Credits> credits;
    engine::Ref<engine::BoxCollider2D> collider2D;
    engine::Ref<engine::Camera> camera;
    int pId = EMPTY;
    /// World y of the tracked pointer at its last event.
    float start = 0.0f;

    void Awake() override;
    void Start() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    float WorldY(const engine::PointerEventData& eventData) const;
};

}  // namespace Playvale::UI
