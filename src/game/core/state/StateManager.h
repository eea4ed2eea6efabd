// Switches the delegate component on its node between named states. One inactive holder node
// per state lives under the child "States", carrying a component of the delegate's state type.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/core/state/IState.h"
#include "game/core/state/StateManagerDelegate.h"

namespace Core::StateManagement {

class StateManager : public engine::Component {
public:
    std::string uid;
    engine::Ref<IState> currentState;
    int currentStateIndex = 0;
    /// The state holders by index.
    std::vector<engine::Ref<IState>> IStates;

    /// `uid`, or (made once and stored) the node's name followed by the manager's instance id.
    const std::string& UID();
    /// Sets the manager up if needed; always true.
    bool Ready();
    StateManagerDelegate* Target() const { return target; }
    std::vector<std::string> StateNames() const;

    /// Switches to the state; nothing when it is already current.
    void SetState(int index);
    /// The holder of the state, created when missing.
    IState* GetState(int index);
    /// Stores the target's present configuration into that state.
    void CopyState(int index);
    /// Steps to the entry after the (last) occurrence of the current state in the list, or to
    /// the first entry; returns the index switched to.
    int ToggleStates(const std::vector<int>& toggleStates);

    void VisitFields(engine::FieldVisitor& v) override;

private:
    void Init();

    StateManagerDelegate* target = nullptr;
};

}  // namespace Core::StateManagement
