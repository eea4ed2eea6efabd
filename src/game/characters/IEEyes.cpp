/*
 * Runs the hand's start-up first and then replaces the kind which that start-up has set.
 */
#include "game/characters/IEEyes.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IEEyes, "IEEyes")

namespace Core::Enitites::Character {

void IEEyes::Init() {
    IEHand::Init();
    id = ID::CHARACTER_EYES;
}

}  // namespace Core::Enitites::Character
