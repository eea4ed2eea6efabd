#include "game/core/state/IState.h"

#include "engine/Reflection.h"

ENGINE_REGISTER_COMPONENT(Core::StateManagement::IState, "IState")
