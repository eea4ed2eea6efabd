// What edible goods and drinking vessels need of a character's mouth while they are dragged
// over it: the supermarket mouth implements this next to its entity (kind CHARACTER_MOUTH) and
// opens, and for a full vessel drinks it.
#pragma once

namespace Core::Enitites {
class IObject;
}

namespace SuperMarket::Object {

class MouthHoverHook {
public:
    virtual ~MouthHoverHook() = default;
    /// `iObj` (food or a vessel) is dragged over the mouth.
    virtual void OnMouthHover(Core::Enitites::IObject* iObj) = 0;
};

}  // namespace SuperMarket::Object
