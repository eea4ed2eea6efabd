// What a state manager's target offers: its state names, the state component type, and
// copying a stored state in and out.
#pragma once

#include <string>
#include <vector>

namespace Core::StateManagement {

class IState;

class StateManagerDelegate {
public:
    virtual ~StateManagerDelegate() = default;
    /// State names in index order; index 0 is the default state.
    virtual std::vector<std::string> GetStates() = 0;
    /// The registered component type name of the state holders (an IState subtype).
    virtual std::string GetStateType() = 0;
    /// Take on the stored state.
    virtual void CopyStateFrom(IState* state) = 0;
    /// Store the present configuration into the state.
    virtual void CopyStateTo(IState* state) = 0;
};

}  // namespace Core::StateManagement
