// The top of a character's head: one hat at a time, placed on the head's line like a shelf
// places a good, and drawn above the face.
#pragma once

#include "game/supermarket/entity/IEShelf.h"

namespace Core::Enitites::Character {

class IEHead : public SuperMarket::Entity::IEShelf {
public:
    /// Drawing order of a worn hat's picture.
    static constexpr int WORN_SORTING_ORDER = 25;
    /// A hat keeps its drop position within ±5 % of the head's width.
    static constexpr float HEAD_PLACEMENT_RANGE = 0.1f;

    /// The shelf's start-up, then the narrow placement band.
    void Init() override;
    /// Takes a hat that may go on a head (kind HAT, `canGoOnHead`) while the head wears none,
    /// wherever over the head it was released.
    bool OnHandleInteractee(IObject* interactee) override;
    /// However the hat came (worn, or put back by the rooms' keeper), it is drawn above the face.
    void OnChildAttached(IEntity* child) override;
};

/// Shared by the head and the eyes: a worn thing is placed with the shelf's placement and then
/// drawn above the face.
void RaiseWorn(IObject* worn, int sortingOrder);

}  // namespace Core::Enitites::Character
