/*
 * Holds one object in a slot and keeps the arm pictures in step with it. Init resolves the child
 * nodes, puppet and slot that the other methods rely on, so it has to run first. A release goes
 * through OnHandleInteractee, while the attach and remove notifications switch the hand's own two
 * states. IEUpdate carries the holding state over to the puppet and lowers the arm once nothing
 * hovers. holdingObject is the shared state that decides whether the hand is free.
 */
#include "game/characters/IEHand.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/characters/Puppet.h"
#include "game/core/ID.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/library/TransformExtension.h"
#include "game/world/IOSimple.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IEHand, "IEHand")

namespace Core::Enitites::Character {

using engine::Node;
using Library::Extensions::TransformExtension;

namespace {
// Looks one level down only and returns the first match, so an equally named node deeper in the
// arm is not picked up.
Node* DirectChild(Node* parent, const char* name) {
    for (size_t i = 0; i < parent->childCount(); ++i)
        if (parent->GetChild(i)->name == name) return parent->GetChild(i);
    return nullptr;
}
void Show(const engine::Ref<Node>& n, bool visible) {
    // An unset node is skipped, which lets a hand without its state children still hold objects.
    if (n) n->SetActive(visible);
}
}  // namespace

void IEHand::Init() {
    id = ID::CHARACTER_HAND;
    idleHand = DirectChild(node(), "Empty State");
    holdingHand = DirectChild(node(), "Holding State");
    if (!idleHand || !holdingHand)
        engine::Log::Error("IEHand " + node()->Path() +
                           ": no \"Empty State\" or \"Holding State\" child; the arm keeps its "
                           "picture when the hand takes something");
    if (!releasedClip) releasedClip = engine::AudioClip::Load("Audio/drop");
    isLeftHand = node()->name == "Left";
    puppet = GetComponentInParent<Puppet>(true);
    holdingSlot = TransformExtension::FindDeepChild(node(), "Slot");
    if (!holdingSlot) {
        // Without a slot the object sits at the holding picture's origin, over the forearm.
        Node* under = holdingHand ? holdingHand.get() : node();
        holdingSlot = Node::Create("Slot", under);
        engine::Log::Info("IEHand " + node()->Path() + ": no \"Slot\"; one is made under " +
                          under->Path());
    }
    if (!sortingGroup) sortingGroup = holdingSlot->GetComponent<engine::SortingGroup>();
    // Only a group created here gets SLOT_SORTING_ORDER; one set in the editor or found on the
    // slot keeps its own order.
    if (!sortingGroup) {
        sortingGroup = holdingSlot->AddComponent<engine::SortingGroup>();
        sortingGroup->sortingOrder = SLOT_SORTING_ORDER;
    }
}

void IEHand::IEUpdate() {
    // Repeated on each update while something is held, so a puppet arm switched back elsewhere is
    // corrected at the next one.
    if (holdingObject && puppet) {
        Show(isLeftHand ? puppet->leftHand : puppet->rightHand, false);
        Show(isLeftHand ? puppet->leftHandHolding : puppet->rightHandHolding, true);
    }
    // The reach set by a hover lasts only while the boxes overlap. nearbyInteractee stays set
    // afterwards, so the overlap test, not the pointer, ends the reach.
    if (!nearbyInteractee || !IsOverlapAABB(nearbyInteractee.get())) SetPuppetHandOffset(0.0f);
}

bool IEHand::OnHandleInteractee(IObject* interactee) {
    // The refusal comes before any change, so a rejected object keeps its parent, position and
    // drawing order.
    if (holdingObject) return false;
    interactee->SetParent(this, holdingSlot.get());
    // The target is the zero vector because the object has just been parented to the slot, which
    // makes the slot's origin the resting place.
    interactee->MoveTo(engine::Vector3::zero(), std::nullopt, true);
    if (auto* sprite = interactee->GetComponent<engine::SpriteRenderer>())
        sprite->sortingOrder = HELD_SORTING_ORDER;
    holdingObject = interactee;
    PlaySound(releasedClip.get(), true, false);
    return true;
}

bool IEHand::OnNearbyInteractee(IOSimple* interactee) {
    SetNearbyInteractee(interactee);
    SetPuppetHandOffset(isLeftHand ? IOSimple::LEFT_HAND_OFFSET : IOSimple::RIGHT_HAND_OFFSET);
    return true;
}

void IEHand::OnChildAttached(IEntity* child) {
    holdingObject = dynamic_cast<IObject*>(child);
    if (holdingObject) ShowHolding(true);
}

void IEHand::OnChildRemoved(IEntity* child) {
    // Another child leaving must not empty the hand, so only the held object's own departure
    // clears it and restores the idle picture.
    if (!holdingObject || holdingObject.get() != child) return;
    holdingObject.reset();
    ShowHolding(false);
}

void IEHand::ShowHolding(bool holding) {
    Show(idleHand, !holding);
    Show(holdingHand, holding);
}

IObject* IEHand::PlacedObject() const {
    // The first object below the hand's own node (the hand is not an object itself).
    for (size_t i = 0; i < node()->childCount(); ++i)
        if (auto* o = node()->GetChild(i)->GetComponentInChildren<IObject>(true)) return o;
    return nullptr;
}

void IEHand::OnRegistered() {
    // Passes the hand's own system on to the object found below it; OnUnRegistered hands that
    // object null instead.
    if (IObject* placed = PlacedObject()) placed->SetISystem(GetISystem());
}

void IEHand::OnUnRegistered() {
    if (IObject* placed = PlacedObject()) placed->SetISystem(nullptr);
}

void IEHand::SetNearbyInteractee(IOSimple* interactee) {
    nearbyInteractee = interactee;
}

void IEHand::SetPuppetHandOffset(float degrees) {
    if (!puppet) return;
    (isLeftHand ? puppet->leftHandOffset : puppet->rightHandOffset) = degrees;
}

void IEHand::VisitFields(engine::FieldVisitor& v) {
    IEntity::VisitFields(v);
    engine::Visit(v, "releasedClip", releasedClip);
    engine::Visit(v, "sortingGroup", sortingGroup);
}

void IEHand::DumpState(nlohmann::json& out) const {
    IEntity::DumpState(out);
    out["isLeftHand"] = isLeftHand;
    out["holding"] = holdingObject ? holdingObject->node()->name : std::string();
}

}  // namespace Core::Enitites::Character
