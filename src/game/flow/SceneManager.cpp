/*
 * Switches the play scene between rooms by deactivating the current room's node and activating the
 * next one's. Start-up, the static entry point and the named UI action all end in `SwitchTo`,
 * which closes the palette, swaps the nodes, mutes entity sounds briefly and hands the palette to
 * the new room. `Awake` must run first, since the static entry point does nothing until the
 * instance is set. Room switches, `StopAudio` and app pause each use their own sound hold.
 */
#include "game/flow/SceneManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/scene/Scenes.h"
#include "engine/ui/UIActions.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/GameManager.h"
#include "game/world/IEPalette.h"

namespace Core {

using Enitites::IEPalette;
using Systems::InteractiveSystem;

SceneManager* SceneManager::Instance() {
    return instance.get();
}

void SceneManager::Reset() {
    instance = nullptr;
}

void SceneManager::Awake() {
    instance = this;
    engine::Time::targetFrameRate = 60;
    // Found before the first `SetScene` below, because `SwitchTo` hands the room to the palette
    // only if it is already set.
    for (IEPalette* p : GetComponentsInChildren<IEPalette>(false)) {
        palette = p;
        break;
    }
    // `SwitchTo` deactivates only the previous room, and at first there is none, so every room is
    // turned off here.
    for (auto& room : iSystems)
        if (room) room->node()->SetActive(false);
    if (!iSystems.empty()) SetScene(iSystems[0].get());
}

void SceneManager::Start() {
    // Does nothing if the first room is still current from `Awake`.
    if (!iSystems.empty()) SetScene(iSystems[0].get());
    if (GameManager* gm = GameManager::Instance()) gm->ShowBackButton(true);
    if (backgroundMusic) {
        auto* source = node()->AddComponent<engine::AudioSource>();
        source->clip = backgroundMusic;
        source->loop = true;
        source->music = true;
        source->Play();
    }
}

void SceneManager::OnDestroy() {
    // Clears the pointer only if it is still this object, so a manager that has since taken over
    // stays registered.
    if (instance.get() == this) instance = nullptr;
}

void SceneManager::SetScene(InteractiveSystem* iSystem) {
    SceneManager* m = Instance();
    if (m == nullptr || iSystem == nullptr) return;
    m->SwitchTo(iSystem);
}

void SceneManager::SwitchTo(InteractiveSystem* iSystem) {
    if (currentISystem.get() == iSystem) return;
    if (palette && palette->GetISystem() != nullptr && palette->isShowing)
        palette->TogglePalette(false);
    if (currentISystem) currentISystem->node()->SetActive(false);
    // The hold is taken before the new room is activated, so entity sounds its activation would
    // start are already gated.
    StartRoutine(DisableSound(0.5f));
    currentISystem = iSystem;
    iSystem->node()->SetActive(true);
    if (palette) palette->SwitchISystem(iSystem);
}

engine::Routine SceneManager::DisableSound(float seconds) {
    // The hold lives in the routine's frame, so finishing or being stopped releases it. With 0.5
    // seconds at 60 frames per second it lasts about 30 frames.
    SoundHold hold(SoundHoldReason::RoomSwitch);
    while (seconds > 0.0f) {
        co_await engine::NextFrame{};
        seconds -= engine::Time::deltaTime;
    }
}

void SceneManager::StartCameraRoutine(engine::Vector2 point) {
    StartRoutine(CameraRoutine(point));
}

engine::Routine SceneManager::CameraRoutine(engine::Vector2 point) {
    co_await engine::NextFrame{};
    // Read after the wait, so a room switch in between moves the new room's camera.
    InteractiveSystem* room = currentISystem.get();
    if (room == nullptr) co_return;
    room->CameraPositionX(point.x);
    if (auto* scrolling = room->ScrollingListner()) scrolling->SetTargetPosition(point);
}

void SceneManager::StopAudio() {
    if (!stopped_.held()) stopped_.Take();
}
void SceneManager::ResumeAudio() {
    if (stopped_.held()) stopped_.Release();
}

void SceneManager::OnApplicationPause(bool paused) {
    // Acts only on a change, so a repeated pause or resume notice neither takes nor releases the
    // hold twice.
    if (paused != paused_.held()) paused ? paused_.Take() : paused_.Release();
}

void SceneManager::BackButton() {
    engine::Scenes::LoadSceneAsync("StartScene");
}

void SceneManager::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    engine::Visit(v, "backgroundMusic", backgroundMusic);
    engine::Visit(v, "iSystems", iSystems);
}

void SceneManager::DumpState(nlohmann::json& out) const {
    out["soundEnabled"] = static_cast<bool>(soundEnabled);
    out["currentISystem"] = currentISystem ? currentISystem->node()->Path() : "";
}

}  // namespace Core

ENGINE_REGISTER_COMPONENT(Core::SceneManager, "SceneManager")

namespace {
[[maybe_unused]] const bool backButtonBound = [] {
    engine::UIActions::Register("SceneManager", "BackButton",
                                [](engine::Component* c, const std::string&) {
                                    if (auto* m = dynamic_cast<Core::SceneManager*>(c))
                                        m->BackButton();
                                });
    // "SceneManager.SetScene(Upper Floor)": the room of that name becomes the active one, as a
    // lift ride would make it (scene bindings, scripted runs).
    engine::UIActions::Register(
        "SceneManager", "SetScene", [](engine::Component* c, const std::string& roomName) {
            auto* m = dynamic_cast<Core::SceneManager*>(c);
            if (m == nullptr) return;
            // The first room with a matching name wins; an unknown name leaves the active room as
            // it is and logs an error.
            for (auto& room : m->iSystems)
                if (room && room->node()->name == roomName) {
                    Core::SceneManager::SetScene(room.get());
                    return;
                }
            engine::Log::Error("SceneManager.SetScene: no room named \"" + roomName + "\"");
        });
    return true;
}();
}  // namespace
