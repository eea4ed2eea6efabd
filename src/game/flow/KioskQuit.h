// The grown-ups' way out of a kiosk: a small control in a corner of the start screen, there only
// in kiosk mode, that quits once it has been held down for two seconds. A child's tap, or a
// press let go sooner, does nothing; the control grows more opaque while it is held.
#pragma once

#include "engine/core/Component.h"
#include "engine/input/PointerHandlers.h"

namespace Core {

class KioskQuit : public engine::Component,
                  public engine::IPointerDownHandler,
                  public engine::IPointerUpHandler {
public:
    static constexpr float HOLD_SECONDS = 2.0f;

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void ShowProgress();
    int pointer_ = -1000;  // the pointer holding it; none when not held
    bool held_ = false;
    float heldFor_ = 0.0f;
};

}  // namespace Core
