// A hand variant of kind CHARACTER_EYES: it behaves as a hand in every other respect.
#pragma once

#include "game/characters/IEHand.h"

namespace Core::Enitites::Character {

class IEEyes : public IEHand {
public:
    /// The hand's start-up, then kind CHARACTER_EYES.
    void Init() override;
};

}  // namespace Core::Enitites::Character
