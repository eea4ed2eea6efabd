// A stored body state of a character ("Default", "Sitting", "Sleeping"): only its holder's
// name matters.
#pragma once

#include "game/core/state/IState.h"

namespace Core::Enitites::Character {

class IOCharacterState : public StateManagement::IState {
public:
    void Init() override {}
};

}  // namespace Core::Enitites::Character
