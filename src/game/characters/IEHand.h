// One of a character's two hands: it holds one object. While an object is dragged over it the
// arm reaches out; an object released there snaps into the hand's slot and the arm changes from
// its empty to its holding picture.
#pragma once

#include "engine/audio/Audio.h"
#include "engine/core/Object.h"
#include "engine/render/Sprite.h"
#include "game/core/IEntity.h"
#include "game/world/HandHoverHook.h"

namespace engine {
class Node;
}

namespace Core::Enitites {
class IObject;
class IOSimple;
}  // namespace Core::Enitites

namespace Core::Enitites::Character {

class Puppet;

class IEHand : public IEntity, public HandHoverHook {
public:
    /// Sorting order of the slot's group when the editor gave the slot none.
    static constexpr int SLOT_SORTING_ORDER = 25;
    /// Sorting order of a held object's picture within the slot's group.
    static constexpr int HELD_SORTING_ORDER = 30;

    /// Played when an object lands in the hand; "Audio/drop" when the editor set none.
    engine::Ref<engine::AudioClip> releasedClip;
    /// The hand's own children "Empty State" and "Holding State".
    engine::Ref<engine::Node> idleHand;
    engine::Ref<engine::Node> holdingHand;
    /// The object held; the hand is occupied exactly while this is set.
    engine::Ref<IObject> holdingObject;
    engine::Ref<Puppet> puppet;
    /// True for a hand named exactly "Left"; every other hand is a right hand.
    bool isLeftHand = false;
    /// The last object that hovered over the hand; never cleared.
    engine::Ref<IOSimple> nearbyInteractee;
    /// Where a held object sits: the first descendant "Slot", else one made under the
    /// holding-state arm.
    engine::Ref<engine::Node> holdingSlot;
    /// Draws the held object above the arm.
    engine::Ref<engine::SortingGroup> sortingGroup;

    /// Kind CHARACTER_HAND; finds the arm states, the puppet and the slot.
    void Init() override;
    /// Re-asserts the holding arm while occupied; ends the reach once the nearby object no
    /// longer overlaps the hand.
    void IEUpdate() override;
    /// Takes the object into the slot unless the hand already holds one.
    bool OnHandleInteractee(IObject* interactee) override;
    /// The nearby object and the reach of this side, as a hovering simple object does.
    bool OnNearbyInteractee(IOSimple* interactee);
    /// An object child becomes the held object; the holding arm is shown.
    void OnChildAttached(IEntity* child) override;
    /// The held object leaving restores the empty arm.
    void OnChildRemoved(IEntity* child) override;
    /// An object placed in the hand in the scene joins (or leaves) the hand's room with it.
    void OnRegistered() override;
    void OnUnRegistered() override;

    // HandHoverHook.
    void SetNearbyInteractee(IOSimple* interactee) override;
    bool IsLeftHand() const override { return isLeftHand; }
    void SetPuppetHandOffset(float degrees) override;

    void VisitFields(engine::FieldVisitor& v) override;
    void DumpState(nlohmann::json& out) const override;

private:
    void ShowHolding(bool holding);
    /// The object placed below the hand in the scene, if any.
    IObject* PlacedObject() const;
};

}  // namespace Core::Enitites::Character
