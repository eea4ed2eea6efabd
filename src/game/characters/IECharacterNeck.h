// A character's neck as a place for clothes: one piece at a time, centred, at the height and
// depth the piece asks for, drawn above the face or behind the body as it asks.
#pragma once

#include "game/supermarket/entity/IEShelf.h"

namespace Core::Enitites::Character {

class IECharacterNeck : public SuperMarket::Entity::IEShelf {
public:
    /// The shelf's start-up, then a placement band of zero width (clothes sit centred).
    void Init() override;
    /// Takes clothes (kind CLOTHES) while the neck wears none, wherever over it they were
    /// released.
    bool OnHandleInteractee(IObject* interactee) override;
    /// However the clothes came (worn, or put back by the rooms' keeper), they get their worn
    /// drawing order.
    void OnChildAttached(IEntity* child) override;

protected:
    /// The neck's line plus the piece's own `wornY`.
    float PlacementY(IObject* interactee) override;
    /// Parent, centred glide onto the line at the piece's depth, accept sound.
    void HandleInteractee(IObject* interactee) override;
};

}  // namespace Core::Enitites::Character
