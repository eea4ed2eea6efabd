// What a plain draggable object needs of a character's hand when it is dragged over it: the
// hand records the object as its nearby one, and the hand's puppet reaches out on the hand's
// side. The hand entity implements this next to `IEntity` (kind CHARACTER_HAND); a hand
// without a puppet ignores the offset.
#pragma once

namespace Core::Enitites {

class IOSimple;

class HandHoverHook {
public:
    virtual ~HandHoverHook() = default;
    /// `nearbyInteractee` := `interactee` (never cleared by the object).
    virtual void SetNearbyInteractee(IOSimple* interactee) = 0;
    /// True for the hand named exactly "Left"; every other hand is a right hand.
    virtual bool IsLeftHand() const = 0;
    /// The puppet's extra arm angle for this hand's side (`leftHandOffset` or
    /// `rightHandOffset`), in degrees.
    virtual void SetPuppetHandOffset(float degrees) = 0;
};

}  // namespace Core::Enitites
