// A clickable control: a click fires when a pointer goes up over the button after going down on
// it (and did not turn into a drag); the target graphic is tinted while the button is held.
#pragma once

#include "engine/input/PointerHandlers.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine {

class Button : public Selectable,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
public:
    UIEvent<> onClick;

    /// A click (a pointer's, the keyboard's or the automation's "click"): when interactable,
    /// the click sound, then onClick.
    void Press();

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
