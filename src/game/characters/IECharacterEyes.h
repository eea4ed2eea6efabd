// A character's eyes as a place for glasses: one pair at a time, always centred on the eyes,
// drawn above the face.
#pragma once

#include "game/supermarket/entity/IEShelf.h"

namespace Core::Enitites::Character {

class IECharacterEyes : public SuperMarket::Entity::IEShelf {
public:
    static constexpr int WORN_SORTING_ORDER = 25;

    /// The shelf's start-up, then a placement band of zero width (glasses sit centred).
    void Init() override;
    /// Takes glasses (kind EYEGLASS) while the eyes wear none, wherever over the eyes they
    /// were released.
    bool OnHandleInteractee(IObject* interactee) override;
    /// However the glasses came (worn, or put back by the rooms' keeper), they are drawn above
    /// the face.
    void OnChildAttached(IEntity* child) override;
};

}  // namespace Core::Enitites::Character
