// An on/off control: a click flips it (a grouped toggle that is on stays on unless the group
// allows switching off); its optional graphic shows only while it is on.
#pragma once

#include "engine/core/Object.h"
#include "engine/input/PointerHandlers.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    /// Shown while on (its component is enabled), hidden while off.
    Ref<Graphic> graphic;
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    /// Changes the value, updates the graphic and the group, and fires onValueChanged on change.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* group);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;

    void OnEnable() override;
    void OnDisable() override;
    void VisitFields(FieldVisitor& v) override;

private:
    void ApplyGraphic();
    bool isOn_ = true;
    Ref<ToggleGroup> group_;
};

}  // namespace engine
