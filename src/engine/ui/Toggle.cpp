/*
 * Keeps an on/off state, shows it by enabling the graphic and keeps the toggle group informed. A
 * click goes through SetIsOn to SetIsOnWithoutNotify, which updates graphic and group before
 * listeners hear of the change. Enabling registers with the group and disabling unregisters.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/Reflection.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    ApplyGraphic();
    if (value && group_ && isActiveAndEnabled()) group_->NotifyToggleOn(this);
}

void Toggle::SetIsOn(bool value) {
    if (isOn_ == value) return;
    SetIsOnWithoutNotify(value);
    onValueChanged.Invoke(value);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (group_.get() == g) return;
    if (ToggleGroup* old = group_.get()) old->UnregisterToggle(this);
    group_ = g;
    // An inactive toggle is not registered here; OnEnable does that later.
    if (g != nullptr && isActiveAndEnabled()) {
        g->RegisterToggle(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::ApplyGraphic() {
    if (Graphic* g = graphic.get()) g->SetEnabled(isOn_);
}

void Toggle::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) SetPressed(true);
}

void Toggle::OnPointerUp(PointerEventData&) {
    // No IsInteractable test here: a control that stopped reacting during the press must still
    // lose its pressed state.
    SetPressed(false);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!IsInteractable()) return;
    // Stops a click from turning off the toggle that is on; SetIsOn(false) from code skips this
    // test.
    if (isOn_ && group_ && !group_->allowSwitchOff) return;
    PlayClickSound();
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.get()) {
        g->RegisterToggle(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
    ApplyGraphic();
}

void Toggle::OnDisable() {
    Selectable::OnDisable();
    if (ToggleGroup* g = group_.get()) g->UnregisterToggle(this);
}

void Toggle::VisitFields(FieldVisitor& v) {
    Selectable::VisitFields(v);
    v.Field("isOn", isOn_);
    Visit(v, "graphic", graphic);
    Visit(v, "group", group_);
    onValueChanged.VisitFields(v, "onValueChanged");
}

}  // namespace engine

ENGINE_REGISTER_COMPONENT(engine::Toggle, "Toggle")
