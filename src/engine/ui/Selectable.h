// Base of the controls: whether they react, and the colour tint of their target graphic for the
// normal, pressed and disabled looks.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Graphic;

class Selectable : public Component {
public:
    bool interactable = true;
    /// The graphic that shows the look; the first Graphic on the node when unset.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::white();
    Color pressedColor = {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 1.0f};
    Color disabledColor = {200.0f / 255.0f, 200.0f / 255.0f, 200.0f / 255.0f, 0.5f};

    /// Interactable, active and enabled, and no CanvasGroup above forbids it.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    Graphic* target() const;

    void OnEnable() override;
    void OnDisable() override;
    /// Keeps the look in step with `interactable`, which code may change at any time.
    void LateUpdate() override;
    void VisitFields(FieldVisitor& v) override;

protected:
    void SetPressed(bool pressed);
    void UpdateLook();

private:
    bool pressed_ = false;
};

}  // namespace engine
