// A supermarket good that a character's mouth can eat: it may be released onto a mouth, and a
// mouth it is dragged over opens.
#pragma once

#include "game/supermarket/object/IOSObject.h"

namespace SuperMarket::Object {

class IOEatable : public IOSObject {
public:
    /// The good's start-up, plus CHARACTER_MOUTH in the filter.
    void Init() override;
    /// Over a supermarket mouth: tells it, so it opens. The result is the plain object's (true
    /// only for a hand), so a mouth never becomes the hover target.
    bool OnHover(Core::Enitites::IEntity* interactor) override;
};

/// Tells a supermarket mouth (kind CHARACTER_MOUTH with the mouth hook) that `iObj` hovers
/// over it; anything else is left alone.
void TellMouth(Core::Enitites::IEntity* interactor, Core::Enitites::IObject* iObj);

}  // namespace SuperMarket::Object
