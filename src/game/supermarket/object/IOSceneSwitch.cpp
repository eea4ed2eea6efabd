/*
 * Moves parcels from one room to another. A switch makes the target room current, then reparents
 * each surviving parcel, places it at the spawn point, binds it to the new room and releases it.
 * The lift variant first closes an open door and waits, and after the trip it resets the
 * background volume, the speakers and the camera. A floor button writes its own target and spawn
 * point into the lift before asking it to go. A sending flag covers the wait, so a second request
 * cannot start another trip meanwhile.
 */
#include "game/supermarket/object/IOSceneSwitch.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/SceneManager.h"
#include "game/plugin/Stub.h"
#include "game/supermarket/entity/IELift.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOSceneSwitch, "IOSceneSwitch")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOSceneSwitch_D, "IOSceneSwitch_D")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOLiftFloorButton, "IOLiftFloorButton")

namespace Core::Enitites {

using engine::Vector3;

void IOSceneSwitch::Init() {
    isStatic = true;
    parcels.clear();
}

void IOSceneSwitch::SendParcel(IObject* parcel) {
    if (parcel == nullptr) return;
    // Placed twice (settled, then nudged) it still travels once.
    if (std::any_of(parcels.begin(), parcels.end(),
                    [&](const auto& p) { return p.get() == parcel; }))
        return;
    parcels.emplace_back(parcel);
}

void IOSceneSwitch::RemoveParcel(IObject* parcel) {
    // Also drops entries whose object has been destroyed, whichever parcel is being removed.
    std::erase_if(parcels, [&](const auto& p) { return !p || p.get() == parcel; });
}

bool IOSceneSwitch::OnTap(engine::Vector2, int) {
    if (!switchOnTap) return false;
    Switch();
    // The tap counts as handled even when a missing target or spawn point stopped the switch.
    return true;
}

bool IOSceneSwitch::CanSwitch() const {
    // The room is tested first, so when both are missing only the room is reported.
    const char* missing = !targetScene  ? "no target room (targetScene)"
                          : !spawnPoint ? "no spawn point (spawnPoint)"
                                        : nullptr;
    if (missing == nullptr) return true;
    engine::Log::Error(node()->Path() + ": " + missing + "; the switch does nothing");
    return false;
}

void IOSceneSwitch::Switch() {
    if (!CanSwitch()) return;
    OrvPlugin::Stub::LogEvent("Switch Scene", {"Scene", targetScene->node()->name});
    CarryParcels(false);
    if (showSpawnPoint)
        if (SceneManager* manager = SceneManager::Instance()) {
            // The camera is given an x within the target room, not a world x: in an unrotated,
            // unscaled room at x = 20, a spawn point at world x = 30 gives 10.
            const float x = targetScene->node()->InverseTransformPoint(spawnPoint->position()).x;
            manager->StartCameraRoutine(engine::Vector2(x, 0.0f));
        }
}

void IOSceneSwitch::CarryParcels(bool liftWay) {
    Systems::InteractiveSystem* target = targetScene.get();
    SceneManager::SetScene(target);
    const Vector3 spawn = spawnPoint->position();
    // The list is emptied first: a parcel leaving its carrier below takes itself off it.
    std::vector<engine::Ref<IObject>> travelling = std::move(parcels);
    parcels.clear();
    for (const auto& ref : travelling) {
        IObject* parcel = ref.get();
        if (parcel == nullptr || parcel->node() == nullptr) continue;  // destroyed on the way
        // Out of the lift or off the escalator for good: the carrier left behind must not
        // keep it (a later door closing would make it untouchable in the new room).
        if (parcel->Parent() != nullptr) parcel->SetParent(nullptr, nullptr);
        parcel->node()->SetParent(target->node(), true);
        // Only x and y come from the spawn point: one at (4, -1, 7) puts the parcel at (4, -1, 0).
        const Vector3 at(spawn.x, spawn.y, 0.0f);
        if (liftWay) {
            // A closed lift door may have switched the touch area off, and the parcel could then
            // not be picked up in the new room.
            if (engine::BoxCollider2D* touch = parcel->TouchCollider()) touch->SetEnabled(true);
            parcel->node()->SetPosition(at);
        } else {
            parcel->OnPositionUpdate(at);
        }
        // Comes before the release, so that the parcel already belongs to the new room when it
        // settles.
        SetISystemRecursisvely(parcel);
        parcel->OnReleased();
    }
}

void IOSceneSwitch::SetISystemRecursisvely(IEntity* iEntity) {
    if (iEntity == nullptr || iEntity->node() == nullptr) return;
    // Walks the whole subtree, so goods carried inside a parcel change rooms along with it.
    for (IEntity* e : iEntity->node()->GetComponentsInChildren<IEntity>(true))
        e->SetISystem();
}

void IOSceneSwitch::VisitFields(engine::FieldVisitor& v) {
    IObject::VisitFields(v);
    engine::Visit(v, "targetScene", targetScene);
    engine::Visit(v, "spawnPoint", spawnPoint);
    v.Field("switchOnTap", switchOnTap);
    v.Field("showSpawnPoint", showSpawnPoint);
}

void IOSceneSwitch::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    auto& list = out["parcels"] = nlohmann::json::array();
    for (const auto& p : parcels)
        if (p) list.push_back(p->node()->Path());
    out["targetScene"] = targetScene ? targetScene->node()->Path() : std::string();
}

}  // namespace Core::Enitites

namespace SuperMarket::Object {

using Core::Enitites::IEntity;
using Core::Enitites::IObject;
using Core::Systems::InteractiveSystem;

void IOSceneSwitch_D::Init() {
    IOSceneSwitch::Init();
    backgroundGO = engine::Node::FindWithTag("Player");
    // If nothing is found now, SwitchDownRight looks again after a trip.
    if (backgroundGO) backgroundAudioSource = backgroundGO->GetComponent<engine::AudioSource>();
    FindSpeakers();
    currentScene = GetComponentInParent<InteractiveSystem>(true);
    if (!liftButton)
        engine::Log::Error(node()->Path() +
                           ": no liftButton; the lift goes with its door as it is");
}

void IOSceneSwitch_D::FindSpeakers() {
    // The list is rebuilt from nothing, so repeated calls do not enter a speaker twice.
    speakerTaps.clear();
    for (engine::Node* root : engine::Engine::Instance().Roots())
        for (IOSpeakerTap* s : root->GetComponentsInChildren<IOSpeakerTap>(true))
            speakerTaps.emplace_back(s);
}

void IOSceneSwitch_D::CheckBeforeSceneSwitch() {
    if (sending_ || !CanSwitch()) return;
    // The door is closed first only if it is open and this switch can run a routine; otherwise the
    // lift leaves at once.
    if (liftButton && liftButton->IsDoorOpen() && isActiveAndEnabled()) {
        // Set before the routine starts, so another request during the wait returns at the check
        // above.
        sending_ = true;
        StartRoutine(Closing());
        return;
    }
    SwitchDownRight();
}

engine::Routine IOSceneSwitch_D::Closing() {
    // The qualified call runs the IOTap version even if the lift button overrides it; the door is
    // therefore set separately on the next line.
    liftButton->IOTap::SetCurrentState(liftButton->close.get());
    liftButton->SetCurrentLiftDoor(liftButton->LiftDoorClosed.get());
    co_await engine::Seconds{CLOSING_WAIT};
    SwitchDownRight();
}

void IOSceneSwitch_D::OnDisable() {
    IOSceneSwitch::OnDisable();
    // If the switch is disabled during the wait, a flag left set would turn down every later
    // request.
    sending_ = false;
}

void IOSceneSwitch_D::SwitchDownRight() {
    // Cleared ahead of the check, so a trip that fails it does not block the next one. The check
    // is repeated because the target or spawn point may have gone during the wait.
    sending_ = false;
    if (!CanSwitch()) return;
    Switch();
    if (!backgroundAudioSource) {
        if (!backgroundGO) backgroundGO = engine::Node::FindWithTag("Player");
        if (backgroundGO) backgroundAudioSource = backgroundGO->GetComponent<engine::AudioSource>();
    }
    if (backgroundAudioSource) backgroundAudioSource->SetVolume(1.0f);
    // Looked up again: a speaker added to the scene since start-up is switched off as well.
    FindSpeakers();
    for (const auto& s : speakerTaps)
        if (IOSpeakerTap* speaker = s.get()) speaker->SetCurrentState(speaker->close.get());
    // The lift hands on the camera offset of its own room, whereas the plain switch aims at the
    // spawn point.
    if (currentScene)
        if (engine::Camera* cam = currentScene->Camera()) x = cam->node()->localPosition().x;
    if (Core::SceneManager* manager = Core::SceneManager::Instance())
        manager->StartCameraRoutine(engine::Vector2(x, 0.0f));
}

void IOSceneSwitch_D::Switch() {
    if (!CanSwitch()) return;
    CarryParcels(true);
}

void IOSceneSwitch_D::SetISystemRecursisvely(IEntity* iEntity) {
    IOSceneSwitch::SetISystemRecursisvely(iEntity);
    if (iEntity == nullptr || iEntity->node() == nullptr) return;
    // The search starts at each entity's node and goes down, so one good can be reached several
    // times; clearing the flag again changes nothing.
    for (IEntity* e : iEntity->node()->GetComponentsInChildren<IEntity>(true))
        if (auto* o = e->node()->GetComponentInChildren<IObject>(true)) o->onRelease = false;
}

void IOSceneSwitch_D::VisitFields(engine::FieldVisitor& v) {
    IOSceneSwitch::VisitFields(v);
    engine::Visit(v, "liftButton", liftButton);
}

// --- floor button -----------------------------------------------------------------------------

void IOLiftFloorButton::Init() {
    IOTap::Init();
    tapClip = engine::AudioClip::Load("Audio/button");
    if (!sceneSwitch) LogSceneProblem("no sceneSwitch; the button sends no lift");
}

void IOLiftFloorButton::OnRegistered() {
    IOTap::OnRegistered();
    // A tap leaves the button in its open state and does not undo it, so registering again is what
    // puts it back.
    if (close) ShowState(close.get());
}

bool IOLiftFloorButton::OnTap(engine::Vector2 worldPos, int) {
    if (ChildCovers(worldPos)) return false;
    // While a trip is pending the tap is swallowed without picture or sound, and the destination
    // below stays untouched, so a second button cannot redirect a lift that is already closing.
    if (!sceneSwitch || sceneSwitch->IsSending()) return true;
    ShowState(open.get());
    PlaySound(tapClip.get(), true, false);
    // Both must be written before the request, because the lift checks and uses its own fields,
    // not the button's.
    sceneSwitch->targetScene = targetScene;
    sceneSwitch->spawnPoint = spawnPoint;
    sceneSwitch->CheckBeforeSceneSwitch();
    return true;
}

void IOLiftFloorButton::VisitFields(engine::FieldVisitor& v) {
    IOTap::VisitFields(v);
    engine::Visit(v, "sceneSwitch", sceneSwitch);
    engine::Visit(v, "targetScene", targetScene);
    engine::Visit(v, "spawnPoint", spawnPoint);
}

}  // namespace SuperMarket::Object
