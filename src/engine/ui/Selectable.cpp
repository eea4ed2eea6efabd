/*
 * Chooses the target graphic's tint from the control's state and plays the press sound. UpdateLook
 * runs on enabling, on a press change and in LateUpdate, which catches changes made elsewhere,
 * such as in a CanvasGroup.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::Interactable(node());
}

Graphic* Selectable::target() const {
    if (Graphic* g = targetGraphic.get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::SetPressed(bool pressed) {
    pressed_ = pressed;
    UpdateLook();
}

void Selectable::UpdateLook() {
    Graphic* g = target();
    if (g == nullptr) return;
    // disabledColor is for a control that is enabled but may not react; a disabled component falls
    // back to white.
    if (!isActiveAndEnabled())
        g->tint = Color::white();
    else if (!IsInteractable())
        g->tint = disabledColor;
    else
        g->tint = pressed_ ? pressedColor : normalColor;
}

void Selectable::OnEnable() {
    UpdateLook();
}

void Selectable::OnDisable() {
    // Cleared so that the control does not come back looking pressed when it is enabled again.
    pressed_ = false;
    if (Graphic* g = target()) g->tint = Color::white();
}

void Selectable::PlayClickSound() const {
    if (clickSilent) return;
    // The default clip is looked up at press time, so a changed defaultClickSound applies to the
    // next click.
    AudioClip* click = clickSound                  ? clickSound.get()
                       : defaultClickSound.empty() ? nullptr
                                                   : AudioClip::Load(defaultClickSound);
    if (click != nullptr) PlayUnowned(*click, 1.0f, node() != nullptr ? node()->Path() : "");
}

void Selectable::LateUpdate() {
    UpdateLook();
}

void Selectable::VisitFields(FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("interactable", interactable);
    Visit(v, "targetGraphic", targetGraphic);
    v.Field("normalColor", normalColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
    Visit(v, "clickSound", clickSound);
    v.Field("clickSilent", clickSilent);
}

}  // namespace engine
