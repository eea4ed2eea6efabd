/*
 * Sets up a draggable character, keeps its pose and passes the frame update on to the entities in
 * its hierarchy. Init fills the references the other methods rely on: the two pose nodes, the
 * state manager and the child list that IUpdate walks. Picking up, a chair's acceptance and a
 * restored record all ask for a pose as a state index through the state manager, while
 * CopyStateFrom turns a state's node name into visible and hidden nodes.
 */
#include "game/characters/IOCharacter.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/characters/IECharacterEyes.h"
#include "game/characters/IEHand.h"
#include "game/characters/IEHead.h"
#include "game/characters/IEMouth.h"
#include "game/core/ID.h"
#include "game/library/TransformExtension.h"
#include "game/plugin/Stub.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IOCharacter, "IOCharacter")

namespace Core::Enitites::Character {

using engine::Node;
using Library::Extensions::TransformExtension;
using StateManagement::IState;
using StateManagement::StateManager;

const std::vector<std::string> IOCharacter::SIT_STATE_PATH = {"Body", "Torso", "Sit State"};
const std::vector<std::string> IOCharacter::STAND_STATE_PATH = {"Body", "Torso", "Stand State"};

// A part that is not found is left out, so callers get a list without null entries.
std::vector<IEntity*> IOCharacter::BodyParts() {
    std::vector<IEntity*> parts;
    for (IEHand* hand : GetComponentsInChildren<IEHand>())
        parts.push_back(hand);
    if (IEntity* head = GetComponentInChildren<IEHead>()) parts.push_back(head);
    if (IEntity* eyes = GetComponentInChildren<IECharacterEyes>()) parts.push_back(eyes);
    if (IEntity* mouth = GetComponentInChildren<IECharacterMouth>()) parts.push_back(mouth);
    return parts;
}

void IOCharacter::Init() {
    id = ID::CHARACTER;
    // Both poses are looked up before SetState below, because CopyStateFrom skips a pose it has no
    // reference to.
    sitState = TransformExtension::FindByHierarchy(node(), SIT_STATE_PATH);
    standState = TransformExtension::FindByHierarchy(node(), STAND_STATE_PATH);
    stateManager = GetComponent<StateManager>();
    // A character always switches poses through a manager; one left out of the scene is added.
    if (!stateManager) stateManager = node()->AddComponent<StateManager>();
    childrenIE = std::make_unique<std::map<int, engine::Ref<IEntity>>>();
    onReleaseFilter.AddInteractors({ID::GROUND, ID::WALL, ID::PALETTE, ID::CHAIR,
                                    ID_Supermarket::ELEVATOR, ID_Supermarket::LIFT});
    stateManager->SetState(STATE_DEFAULT);
    // Emptied first, so that a second Init rebuilds the list instead of updating each part twice a
    // frame.
    childEntities.clear();
    for (IEntity* e : GetComponentsInChildren<IEntity>(false))
        childEntities.emplace_back(e);
    pickClip = engine::AudioClip::Load("Audio/character pick up");
}

void IOCharacter::IUpdate() {
    IObject::IUpdate();
    // By index and without a copy: a steady frame allocates nothing, and a part destroyed by
    // another part's update stays a dead handle until the list is rebuilt.
    for (size_t i = 0; i < childEntities.size(); ++i)
        if (IEntity* e = childEntities[i].get()) e->IEUpdate();
}

void IOCharacter::OnRegistered() {
    IObject::OnRegistered();
    // SetISystem finds the room from the part's own place in the hierarchy and returns early when
    // it is unchanged, so a repeat does nothing.
    for (IEntity* part : BodyParts())
        part->SetISystem();
}

void IOCharacter::OnSelected() {
    IObject::OnSelected();
    if (stateManager) stateManager->SetState(STATE_DEFAULT);
    PlayPickSound();
    OrvPlugin::Stub::LogEvent(node()->name + " Selected");
}

bool IOCharacter::OnHandleInteractor(IEntity* interactor) {
    // Tested before the receiver is asked, since OnHandleInteractee may already act on the
    // character when it accepts.
    if (Parent() != nullptr && Parent()->id == ID::PALETTE) return false;
    if (!interactor->OnHandleInteractee(this)) return false;
    if (interactor->id == ID::CHAIR && stateManager) stateManager->SetState(STATE_SIT);
    return true;
}

void IOCharacter::KeepState(nlohmann::json& out) const {
    IObject::KeepState(out);
    if (stateManager) out["state"] = stateManager->currentStateIndex;
}

void IOCharacter::RestoreState(const nlohmann::json& in) {
    IObject::RestoreState(in);
    // A record without "state" counts as 0. GetStates returns three names, so 0 to 2 pass, while a
    // stored 3 or -1 leaves the pose as it is.
    const int state = in.value("state", STATE_DEFAULT);
    if (stateManager && state >= 0 && state < static_cast<int>(GetStates().size()))
        stateManager->SetState(state);
}

// The order is binding: positions must agree with STATE_DEFAULT (0) and STATE_SIT (1), and
// KeepState stores the index, so a name inserted in front would change the meaning of kept
// records.
std::vector<std::string> IOCharacter::GetStates() {
    return {"Default", "Sitting", "Sleeping"};
}

std::string IOCharacter::GetStateType() {
    return "IOCharacterState";
}

void IOCharacter::CopyStateTo(IState*) {}

void IOCharacter::CopyStateFrom(IState* newState) {
    if (newState == nullptr) return;
    const std::string& name = newState->node()->name;
    if (name == "Default") {
        if (standState) standState->SetActive(true);
        if (sitState) sitState->SetActive(false);
    } else if (name == "Sitting") {
        if (sitState) sitState->SetActive(true);
        if (standState) standState->SetActive(false);
    }
}

// Writes the name of the state's node, where KeepState writes the index.
void IOCharacter::DumpState(nlohmann::json& out) const {
    IObject::DumpState(out);
    out["state"] = stateManager && stateManager->currentState
                       ? stateManager->currentState->node()->name
                       : std::string();
}

}  // namespace Core::Enitites::Character
