// A stored state of a state manager's target, kept on an inactive holder node.
#pragma once

#include "engine/core/Component.h"

namespace Core::StateManagement {

class IState : public engine::Component {
public:
    /// Called once when the manager creates the state's holder.
    virtual void Init() {}
};

}  // namespace Core::StateManagement
