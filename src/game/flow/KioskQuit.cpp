/*
 * Times one pointer's hold on the control and asks the application to quit when it has lasted long
 * enough, with the image's opacity following the time held.
 */
#include "game/flow/KioskQuit.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/services/Application.h"
#include "engine/ui/Image.h"

ENGINE_REGISTER_COMPONENT(Core::KioskQuit, "KioskQuit")

namespace Core {

void KioskQuit::Awake() {
    // Outside kiosk mode the back key quits; the corner stays empty.
    if (!engine::Application::kioskMode()) node()->SetActive(false);
    ShowProgress();
}

void KioskQuit::OnPointerDown(engine::PointerEventData& eventData) {
    // The first pointer owns the hold; a second finger neither restarts the clock nor, on lifting,
    // ends it.
    if (held_) return;
    held_ = true;
    pointer_ = eventData.pointerId;
    heldFor_ = 0.0f;
}

void KioskQuit::OnPointerUp(engine::PointerEventData& eventData) {
    if (!held_ || eventData.pointerId != pointer_) return;
    held_ = false;
    heldFor_ = 0.0f;
    ShowProgress();
}

void KioskQuit::OnDisable() {
    // Ends any hold in progress, so it cannot run on once the control is enabled again.
    held_ = false;
    heldFor_ = 0.0f;
}

void KioskQuit::Update() {
    if (!held_) return;
    // Real time: a paused or slowed game must not shorten the hold.
    heldFor_ += engine::Time::unscaledDeltaTime;
    ShowProgress();
    if (heldFor_ < HOLD_SECONDS) return;
    // Cleared before the request, so the next frame does not ask again.
    held_ = false;
    engine::Log::Info("Kiosk mode: quit by the grown-ups' corner");
    engine::Application::QuitByGrownUp();
}

void KioskQuit::ShowProgress() {
    if (auto* image = GetComponent<engine::Image>()) {
        engine::Color c = image->color;
        // Opacity runs from 0.35 at rest through 0.675 after one second to 1 at two.
        c.a = 0.35f + 0.65f * (heldFor_ / HOLD_SECONDS);
        image->color = c;
    }
}

void KioskQuit::DumpState(nlohmann::json& out) const {
    out["held"] = held_;
    out["heldFor"] = heldFor_;
}

}  // namespace Core
