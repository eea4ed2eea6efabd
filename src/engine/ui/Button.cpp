/*
 * Turns pointer events into a held look and a click, with Press as the single path to onClick.
 */
#include "engine/ui/Button.h"

#include "engine/core/Reflection.h"

namespace engine {

void Button::Press() {
    if (!IsInteractable()) return;
    PlayClickSound();
    onClick.Invoke();
}

void Button::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) SetPressed(true);
}

// Not gated by IsInteractable, so a button disabled while held still drops its pressed look.
void Button::OnPointerUp(PointerEventData&) {
    SetPressed(false);
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

void Button::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    onClick.VisitFields(v, "onClick");
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Button, "Button")
