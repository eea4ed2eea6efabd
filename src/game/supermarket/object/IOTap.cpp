/*
 * Taps on these fixtures end in a switch between two child pictures, and the sounds, door
 * movement, shelves, lift or music follow from that switch. OnTap picks the other state and passes
 * it to SetCurrentState, which some fixtures override to add their own effects. currentState is
 * the shared record: IsOpen compares it with open, so both pictures must be set before the first
 * switch. Each Init therefore fills the slots first, then switches to closed. Restoring a kept
 * state takes the same switching path, so its effects come along.
 */
#include "game/supermarket/object/IOTap.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Reflection.h"
#include "game/core/ID.h"
#include "game/supermarket/entity/IECounterMachines.h"
#include "game/supermarket/entity/IELift.h"
#include "game/supermarket/entity/IEShelf.h"
#include "game/supermarket/object/IODrinkingObject.h"

ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOTap, "IOTap")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOLight, "IOLight")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOOpenDoor, "IOOpenDoor")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOSpeakerTap, "IOSpeakerTap")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOTeaMachineTap, "IOTeaMachineTap")
ENGINE_REGISTER_COMPONENT(SuperMarket::Object::IOLiftButton, "IOLiftButton")

namespace SuperMarket::Object {

using Core::ID_Supermarket;
using Core::Enitites::IEntity;
using Core::Enitites::IObject;

// --- the two-state fixture --------------------------------------------------------------------

void IOTap::FixInPlace() {
    // IOTap::Init calls this after the base start-up, so the kind and static flag set here are the
    // ones that stand.
    id = ID_Supermarket::SIMPLETAP;
    isStatic = true;
    onReleaseFilter.AddInteractors({ID_Supermarket::SIMPLE});
}

// Looks at direct children only; the first match wins when two share a name.
engine::Node* IOTap::FindChild(const char* childName) const {
    for (size_t i = 0; i < node()->childCount(); ++i)
        if (node()->GetChild(i)->name == childName) return node()->GetChild(i);
    return nullptr;
}

void IOTap::StandIn(engine::Ref<engine::Node>& slot, const char* field) {
    if (slot) return;
    LogSceneProblem(std::string("no ") + field + " object; it switches without that picture");
    // An empty stand-in keeps the two states apart, so taps still toggle and sound.
    slot = engine::Node::Create(std::string(field) + " (missing)", node());
    slot->SetActive(false);
}

void IOTap::Init() {
    IOSObject::Init();
    FixInPlace();
    if (!open) open = FindChild("open");
    if (!close) close = FindChild("close");
    StandIn(open, "open");
    StandIn(close, "close");
    // Naming open as the shown state makes the next line hide it. Otherwise a scene saved with
    // both pictures active would show them on top of each other.
    currentState = open;
    SetCurrentState(close.get());
}

// Empty references are skipped.
bool IOTap::ChildCovers(engine::Vector2 worldPos) {
    return std::any_of(children.begin(), children.end(), [&](const engine::Ref<IObject>& c) {
        return c && c->IsOverlapPoint(worldPos);
    });
}

// Returning false leaves the fixture unchanged and the tap unclaimed, so placeChanges counts only
// taps that really switched.
bool IOTap::OnTap(engine::Vector2 worldPos, int) {
    if (ChildCovers(worldPos)) return false;
    SetCurrentState(IsOpen() ? close.get() : open.get());
    ++placeChanges;
    return true;
}

void IOTap::KeepState(nlohmann::json& out) const {
    IOSObject::KeepState(out);
    if (KeepsOpen()) out["open"] = IsOpen();
}

// A missing or non-boolean "open" leaves the state from Init, and an equal value causes no switch
// and no sound. With true kept and the fixture closed, the virtual SetCurrentState runs, so a
// fridge door also slides and frees its shelves.
void IOTap::RestoreState(const nlohmann::json& in) {
    IOSObject::RestoreState(in);
    if (!KeepsOpen()) return;
    const auto it = in.find("open");
    if (it != in.end() && it->is_boolean() && it->get<bool>() != IsOpen())
        SetCurrentState(it->get<bool>() ? open.get() : close.get());
}

// Hiding comes before showing, so passing the state already shown leaves it visible. Null shows
// nothing, and IsOpen is then false.
void IOTap::ShowState(engine::Node* state) {
    if (currentState) currentState->SetActive(false);
    currentState = state;
    if (state != nullptr) state->SetActive(true);
}

void IOTap::SetCurrentState(engine::Node* state) {
    // Without state objects the fixture still keeps which state it is in.
    ShowState(state);
    // The null test matters: with open unset, a null state would otherwise compare equal to it and
    // count as open.
    if (state != nullptr && state == open.get()) {
        PlaySound(openClip.get(), true, false);
        return;
    }
    PlaySound(closeClip.get(), true, false);
    // With flag false this also cuts off the open sound if it is still running.
    if (!flag) StopSound();
}

// Attached entities that are not IObjects are not recorded, so they never block a tap.
void IOTap::OnChildAttached(IEntity* child) {
    IOSObject::OnChildAttached(child);
    if (auto* o = dynamic_cast<IObject*>(child)) children.emplace_back(o);
}

// The child is compared as an IEntity, so it needs no cast back, and references that have become
// empty are dropped in the same pass.
void IOTap::OnChildRemoved(IEntity* child) {
    IOSObject::OnChildRemoved(child);
    children.erase(
        std::remove_if(children.begin(), children.end(),
                       [&](const engine::Ref<IObject>& c) { return !c || c.get() == child; }),
        children.end());
}

// currentState and children are left out because Init and the attach calls fill them.
void IOTap::VisitFields(engine::FieldVisitor& v) {
    IOSObject::VisitFields(v);
    engine::Visit(v, "open", open);
    engine::Visit(v, "close", close);
    engine::Visit(v, "openClip", openClip);
    engine::Visit(v, "closeClip", closeClip);
    v.Field("flag", flag);
}

// Written even for fixtures whose KeepsOpen is false, unlike in KeepState.
void IOTap::DumpState(nlohmann::json& out) const {
    IOSObject::DumpState(out);
    out["open"] = IsOpen();
}

// --- light ------------------------------------------------------------------------------------

void IOLight::Init() {
    // Only the fixture's settings are applied here; neither IOTap::Init nor the good's start-up
    // runs.
    FixInPlace();
    pickClip = engine::AudioClip::Load("Audio/light tap");
    if (!LightOn) LightOn = FindChild("LightOn");
    if (!LightOff) LightOff = FindChild("LightOff");
    StandIn(LightOn, "LightOn");
    StandIn(LightOff, "LightOff");
    // Sharing its two pictures as open and close lets the base toggle, keep and restore the light
    // unchanged.
    open = LightOn;
    close = LightOff;
    currentState = LightOn;
    SetCurrentState(LightOff.get());
}

bool IOLight::OnTap(engine::Vector2 worldPos, int pointerId) {
    PlaySound(pickClip.get(), true, false);
    return IOTap::OnTap(worldPos, pointerId);
}

// The base also reads open and close, but Init overwrites both with LightOn and LightOff.
void IOLight::VisitFields(engine::FieldVisitor& v) {
    IOTap::VisitFields(v);
    engine::Visit(v, "LightOn", LightOn);
    engine::Visit(v, "LightOff", LightOff);
}

// --- fridge door ------------------------------------------------------------------------------

void IOOpenDoor::Init() {
    FixInPlace();
    StandIn(open, "open");
    StandIn(close, "close");
    currentState = open;
    SetCurrentState(close.get());
    // Loaded after the first switch, so closing the door at start-up does not play these clips.
    openClip = engine::AudioClip::Load("Audio/fridge door slider open");
    closeClip = engine::AudioClip::Load("Audio/fridge door slider close");
}

void IOOpenDoor::SetCurrentState(engine::Node* state) {
    IOTap::SetCurrentState(state);
    const bool opened = state != nullptr && state == open.get();
    // The position is set outright, not shifted, so repeating a state cannot push the door
    // further.
    node()->SetLocalPosition(opened ? pos1 : pos0);
    if (isActiveAndEnabled())
        StartRoutine(ShelfRoutine(opened));
    else
        SetShelves(opened);
    // Needed after the base switch, which ends in StopSound when flag is false and would leave a
    // closing door silent.
    PlaySound((opened ? openClip : closeClip).get(), true, false);
}

engine::Routine IOOpenDoor::ShelfRoutine(bool enable) {
    co_await engine::NextFrame{};
    SetShelves(enable);
}

// Empty shelf slots are skipped, and a shelf without a body still has the reach of its goods
// switched.
void IOOpenDoor::SetShelves(bool enable) {
    for (auto& shelf : iEShelves)
        if (shelf) {
            if (auto* body = shelf->MainCollider()) body->SetEnabled(enable);
            // Behind the closed door the goods are out of reach, as in the closed lift.
            shelf->SetHeldReachable(enable);
        }
}

void IOOpenDoor::VisitFields(engine::FieldVisitor& v) {
    IOTap::VisitFields(v);
    engine::Visit(v, "iEShelves", iEShelves);
}

// --- speaker ----------------------------------------------------------------------------------

void IOSpeakerTap::Init() {
    // The base start-up already calls this class's SetCurrentState, before thisAudioSource is set,
    // so that method must not depend on it.
    IOTap::Init();
    FindBackground();
    thisAudioSource = EnsureAudioSource();
    if (thisAudioSource) thisAudioSource->loop = true;
    if (!openClip) LogSceneProblem("no openClip tune; switching it on only fades the music");
}

// Once the source is found, later calls return at once; a holder without a source is asked again
// at the next switch.
void IOSpeakerTap::FindBackground() {
    if (backgroundAudioSource) return;
    if (!backgroundGO) backgroundGO = engine::Node::FindWithTag("Player");
    if (backgroundGO) backgroundAudioSource = backgroundGO->GetComponent<engine::AudioSource>();
}

void IOSpeakerTap::SetCurrentState(engine::Node* state) {
    ShowState(state);
    const bool on = state != nullptr && state == open.get();
    float target = 1.0f;
    if (on) {
        PlaySound(openClip.get(), true, true);
        target = 0.0f;
    } else {
        PlaySound(closeClip.get(), true, false);
        if (!flag) StopSound();
    }
    FindBackground();
    // No fade starts when the volume is already at its target, as when the speaker starts off with
    // the music at 1.
    if (backgroundAudioSource && backgroundAudioSource->volume != target && isActiveAndEnabled())
        StartRoutine(Fade(on));
}

engine::Routine IOSpeakerTap::Fade(bool out) {
    // The holder may go away while the fade runs.
    engine::Ref<engine::AudioSource> source = backgroundAudioSource;
    // Fading out sets 1.0, 0.9, 0.8 and so on, each held for 0.2 s, so a whole fade takes about 2
    // s.
    float v = out ? 1.0f : 0.0f;
    while (true) {
        if (!source) co_return;
        source->SetVolume(v);
        co_await engine::Seconds{FADE_STEP_TIME};
        const float next = out ? v - FADE_STEP : v + FADE_STEP;
        // Repeated steps of 0.1 are not exact in floating point, so a step past the end leaves the
        // loop and the exact end volume is set afterwards.
        if (out ? next < 0.0f : next > 1.0f) break;
        v = next;
    }
    if (source) source->SetVolume(out ? 0.0f : 1.0f);
}

// --- drinks machine button --------------------------------------------------------------------

void IOTeaMachineTap::Init() {
    IOTap::Init();
    tapClip = engine::AudioClip::Load("Audio/coffee machine");
    if (!teaMachine) LogSceneProblem("no teaMachine; the button pours into nothing");
}

// The sound is played here because this class's SetCurrentState is silent.
bool IOTeaMachineTap::OnTap(engine::Vector2 worldPos, int) {
    if (ChildCovers(worldPos)) return false;
    SetCurrentState(IsOpen() ? close.get() : open.get());
    PlaySound(tapClip.get(), true, false);
    if (isActiveAndEnabled()) StartRoutine(SwitchBack());
    return true;
}

void IOTeaMachineTap::SetCurrentState(engine::Node* state) {
    ShowState(state);
    if (state == nullptr || state != open.get() || !teaMachine) return;
    // Looked up at each opening, since the vessel in the machine can change. One that is not drank
    // is left as it is.
    auto* vessel = teaMachine->GetComponentInChildren<IODrinkingObject>();
    if (vessel != nullptr && vessel->drank) vessel->PlayAnim0();
}

engine::Routine IOTeaMachineTap::SwitchBack() {
    co_await engine::Seconds{SWITCH_BACK_DELAY};
    // Makes the switch hide the open picture even if another tap has already closed the button.
    currentState = open;
    SetCurrentState(close.get());
}

void IOTeaMachineTap::VisitFields(engine::FieldVisitor& v) {
    IOTap::VisitFields(v);
    engine::Visit(v, "teaMachine", teaMachine);
}

// --- lift button ------------------------------------------------------------------------------

void IOLiftButton::Init() {
    IOTap::Init();
    StandIn(LiftDoorOpen, "LiftDoorOpen");
    StandIn(LiftDoorClosed, "LiftDoorClosed");
    if (!iELift) LogSceneProblem("no iELift; the button opens no lift");
    currentDoor = LiftDoorClosed;
    SetCurrentLiftDoor(LiftDoorClosed.get());
    if (iELift) {
        lift = iELift->GetComponent<Entity::IELift>();
        if (!lift) LogSceneProblem("iELift carries no IELift; its passengers stay touchable");
    }
    // Loaded after the first door switch, so start-up does not play it. Later it sounds for the
    // door both opening and closing.
    openClip = engine::AudioClip::Load("Audio/lift sound");
}

// One flag drives the lift's body, the button's position and the passengers' touch areas, so they
// change together. A null door counts as closed.
void IOLiftButton::SetCurrentLiftDoor(engine::Node* door) {
    if (currentDoor) currentDoor->SetActive(false);
    currentDoor = door;
    if (door != nullptr) door->SetActive(true);
    const bool opened = door != nullptr && door == LiftDoorOpen.get();
    if (iELift)
        if (auto* body = iELift->GetComponent<engine::BoxCollider2D>()) body->SetEnabled(opened);
    PlaySound(openClip.get(), true, false);
    node()->SetLocalPosition(opened ? pos1 : pos0);
    if (lift) lift->SetIObjectCollider(opened);
}

// Button and door each flip from their own state; they stay in step because both start closed and
// change together.
bool IOLiftButton::OnTap(engine::Vector2 worldPos, int) {
    if (ChildCovers(worldPos)) return false;
    IOTap::SetCurrentState(IsOpen() ? close.get() : open.get());
    SetCurrentLiftDoor(IsDoorOpen() ? LiftDoorClosed.get() : LiftDoorOpen.get());
    ++placeChanges;
    return true;
}

// The base adds no "open" here, as KeepsOpen is false; the button's pictures are restored from
// "doorOpen".
void IOLiftButton::KeepState(nlohmann::json& out) const {
    IOTap::KeepState(out);
    out["doorOpen"] = IsDoorOpen();
}

void IOLiftButton::RestoreState(const nlohmann::json& in) {
    IOTap::RestoreState(in);
    const auto it = in.find("doorOpen");
    if (it == in.end() || !it->is_boolean() || it->get<bool>() == IsDoorOpen()) return;
    // As a tap: the button's pictures and the door flip together.
    IOTap::SetCurrentState(it->get<bool>() ? open.get() : close.get());
    SetCurrentLiftDoor(it->get<bool>() ? LiftDoorOpen.get() : LiftDoorClosed.get());
}

// lift and currentDoor are not read as fields because Init derives them.
void IOLiftButton::VisitFields(engine::FieldVisitor& v) {
    IOTap::VisitFields(v);
    engine::Visit(v, "LiftDoorOpen", LiftDoorOpen);
    engine::Visit(v, "LiftDoorClosed", LiftDoorClosed);
    engine::Visit(v, "iELift", iELift);
}

void IOLiftButton::DumpState(nlohmann::json& out) const {
    IOTap::DumpState(out);
    out["doorOpen"] = IsDoorOpen();
}

}  // namespace SuperMarket::Object
