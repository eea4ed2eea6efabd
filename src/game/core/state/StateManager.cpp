/*
 * Keeps one component per named state on inactive child nodes and copies configurations between
 * them and the delegate on the same node. GetState is the common path: it finds the delegate if
 * needed, then finds or builds the holder, and SetState, CopyState and Init go through it. Holders
 * are matched by state name, so one already present under "States" is reused with its stored
 * values.
 */
#include "game/core/state/StateManager.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"

ENGINE_REGISTER_COMPONENT(Core::StateManagement::StateManager, "StateManager")

namespace Core::StateManagement {

using engine::Node;

const std::string& StateManager::UID() {
    if (uid.empty()) uid = node()->name + std::to_string(GetInstanceID());
    return uid;
}

bool StateManager::Ready() {
    if (target == nullptr) Init();
    return true;
}

std::vector<std::string> StateManager::StateNames() const {
    return target != nullptr ? target->GetStates() : std::vector<std::string>{};
}

void StateManager::Init() {
    target = node()->GetComponent<StateManagerDelegate>();
    if (target == nullptr) return;
    const size_t count = target->GetStates().size();
    // The target is set before this point, so the GetState calls below do not run Init again.
    IStates.assign(count, nullptr);
    for (size_t i = 0; i < count; ++i)
        IStates[i] = GetState(static_cast<int>(i));
}

IState* StateManager::GetState(int index) {
    if (target == nullptr) Init();
    if (target == nullptr) return nullptr;
    const std::vector<std::string> names = StateNames();
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return nullptr;

    Node* states = node()->Find("States");
    if (states == nullptr) {
        states = Node::Create("States", node());
        states->SetLocalPosition(engine::Vector3(0.0f, 0.0f, 0.0f));
        states->SetActive(false);
    }
    const std::string& name = names[index];
    Node* holder = states->Find(name);
    if (holder == nullptr) {
        holder = Node::Create(name, states);
        holder->SetLocalPosition(node()->localPosition());
        holder->SetActive(false);
        auto created = engine::ComponentRegistry::Create(target->GetStateType());
        if (created == nullptr) {
            engine::Log::Error("StateManager: unknown state type " + target->GetStateType());
        } else if (auto* state = dynamic_cast<IState*>(holder->AddComponent(std::move(created)))) {
            // Only a newly built holder is initialised; doing this for a found one could overwrite
            // what it stores.
            state->Init();
        }
    }
    IState* state = holder->GetComponent<IState>();
    if (IStates.size() < names.size()) IStates.resize(names.size());
    IStates[index] = state;
    return state;
}

void StateManager::SetState(int index) {
    IState* state = GetState(index);
    // The test is on the holder, not the index: currentState starts null, so a first SetState(0)
    // still copies although currentStateIndex is already 0.
    if (state != nullptr && state != currentState.get()) {
        target->CopyStateFrom(state);
        currentState = state;
        currentStateIndex = index;
    }
}

void StateManager::CopyState(int index) {
    if (IState* state = GetState(index)) target->CopyStateTo(state);
}

// With the list {0, 2, 3}, state 2 leads to 3, state 3 wraps round to 0, and state 1, which is not
// listed, leads to 0.
int StateManager::ToggleStates(const std::vector<int>& toggleStates) {
    if (toggleStates.empty()) return currentStateIndex;
    int next = toggleStates[0];
    for (size_t i = 0; i < toggleStates.size(); ++i)
        if (toggleStates[i] == currentStateIndex)
            next = toggleStates[(i + 1) % toggleStates.size()];
    SetState(next);
    return next;
}

void StateManager::VisitFields(engine::FieldVisitor& v) {
    Component::VisitFields(v);
    v.Field("uid", uid);
}

}  // namespace Core::StateManagement
