/*
 * Registers the stored body state as a component under its name.
 */
#include "game/characters/IOCharacterState.h"

#include "engine/core/Reflection.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::Character::IOCharacterState, "IOCharacterState")
