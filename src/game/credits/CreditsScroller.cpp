/*
 * Follows one pointer from press to release and passes its vertical movement to the credits in
 * world units. The press stores the pointer's id and height, each drag hands on the difference
 * since the last event, and the release frees the slot for another pointer.
 */
#include "game/credits/CreditsScroller.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "game/credits/Credits.h"

namespace Playvale::UI {

void CreditsScroller::Awake() {
    auto* box = node()->GetComponent<engine::BoxCollider2D>();
    if (box == nullptr) box = node()->AddComponent<engine::BoxCollider2D>();
    collider2D = box;
}

void CreditsScroller::Start() {
    if (collider2D) collider2D->SetSize({AREA, AREA});
    camera = engine::Camera::main();
}

float CreditsScroller::WorldY(const engine::PointerEventData& eventData) const {
    // Without a camera each height is 0, so the drags come out as no movement.
    if (!camera) return 0.0f;
    return camera->ScreenToWorldPoint({eventData.position.x, eventData.position.y, 0.0f}).y;
}

void CreditsScroller::OnPointerDown(engine::PointerEventData& eventData) {
    if (pId != EMPTY) return;
    pId = eventData.pointerId;
    start = WorldY(eventData);
}

void CreditsScroller::OnDrag(engine::PointerEventData& eventData) {
    if (eventData.pointerId != pId) return;
    const float y = WorldY(eventData);
    if (credits) credits->OnDrag(y - start);
    // Moving the reference makes each drag relative: heights 1.0, 1.2 and 1.5 move the text by
    // 0.2, then 0.3, not by 0.2 and 0.5.
    start = y;
}

void CreditsScroller::OnPointerUp(engine::PointerEventData& eventData) {
    if (eventData.pointerId == pId) pId = EMPTY;
}

void CreditsScroller::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "credits", credits);
}

}  // namespace Playvale::UI

ENGINE_REGISTER_COMPONENT(Playvale::UI::CreditsScroller, "Playvale.UI.CreditsScroller")
