/*
 * Makes the base state component creatable by its registered name.
 */
#include "game/core/state/IState.h"

#include "engine/core/Reflection.h"

ENGINE_REGISTER_COMPONENT(Core::StateManagement::IState, "IState")
