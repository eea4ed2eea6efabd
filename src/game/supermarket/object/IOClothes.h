// Clothes a character wears at its neck, as it wears a hat on its head: a scarf, a bow tie, a
// cape. Each says where it sits on the neck and whether it hangs in front or behind the body.
#pragma once

#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IOClothes : public IOSObject {
public:
    /// Where the worn piece's pivot sits, from the neck's line (a cape hangs lower than a scarf).
    float wornY = 0.0f;
    /// Local depth from the neck's: positive puts it behind the body (a cape's back).
    float wornZ = 0.0f;
    /// Drawing order while worn: above the face (25) for a scarf or a bow tie, below the body
    /// (0) for a cape.
    int wornSortingOrder = 25;

    /// The good's start-up, kind CLOTHES.
    void Init() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// The good's pick-up, then drawing order 0 even for a container.
    void OnSelected() override;
};

}  // namespace SuperMarket::Object
