// Base of the controls: whether they react, the colour tint of their target graphic for the
// normal, pressed and disabled looks, and the sound a press makes: the control's own
// `clickSound`, else the application's default, unless it is `clickSilent` (its action makes a
// sound of its own).
#pragma once

#include <string>

#include "engine/audio/Audio.h"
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
    /// This control's click sound; unset: `defaultClickSound`.
    Ref<AudioClip> clickSound;
    /// No click sound at all.
    bool clickSilent = false;
    /// The resource path of the click every control makes unless it says otherwise; set by the
    /// application ("" for none).
    static inline std::string defaultClickSound;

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
    /// The press's sound, unowned: a press that changes the scene must not cut it off.
    void PlayClickSound() const;
    void UpdateLook();

private:
    bool pressed_ = false;
};

}  // namespace engine
