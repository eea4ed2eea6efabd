/*
 * Gives the object kind FRUIT and adds nothing to its release filter.
 */
#include "game/world/IOFruit.h"

#include "engine/core/Reflection.h"
#include "game/core/ID.h"

ENGINE_REGISTER_COMPONENT(Core::Enitites::IOFruit, "IOFruit")

namespace Core::Enitites {

void IOFruit::Init() {
    id = ID::FRUIT;
}

}  // namespace Core::Enitites
