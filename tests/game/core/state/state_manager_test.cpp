/*
 * Drives a StateManager through a node that carries both the manager and its delegate, then reads
 * what the two left behind. The delegate supplies three state names and the component type of a
 * state, and counts the copies made from a state; the state counts its Init calls. Holder nodes,
 * indices and those two counters are the evidence the tests compare.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "game/core/state/StateManager.h"

using namespace Core::StateManagement;
using engine::Node;

namespace {

class ProbeState : public IState {
public:
    int inits = 0;
    void Init() override { ++inits; }
};
ENGINE_REGISTER_COMPONENT(ProbeState, "ProbeState")

class Target : public engine::Component, public StateManagerDelegate {
public:
    int copiesFrom = 0;
    std::vector<std::string> GetStates() override { return {"Stand", "Sit", "Sleep"}; }
    std::string GetStateType() override { return "ProbeState"; }
    void CopyStateFrom(IState*) override { ++copiesFrom; }
    void CopyStateTo(IState*) override {}
};

// Members are initialised in declaration order: the node first, then the delegate, then the
// manager, so the delegate is already on the node when the manager is added.
struct Fixture {
    Node* n = Node::Create("Monster");
    Target* target = n->AddComponent<Target>();
    StateManager* manager = n->AddComponent<StateManager>();
};

}  // namespace

TEST(StateManager, CreatesInactiveHoldersUnderStates) {
    Fixture f;
    EXPECT_TRUE(f.manager->Ready());
    Node* states = f.n->Find("States");
    ASSERT_NE(states, nullptr);
    EXPECT_FALSE(states->activeSelf());
    ASSERT_EQ(states->childCount(), 3u);
    EXPECT_EQ(states->GetChild(1)->name, "Sit");
    EXPECT_FALSE(states->GetChild(1)->activeSelf());
    auto* sit = dynamic_cast<ProbeState*>(f.manager->GetState(1));
    ASSERT_NE(sit, nullptr);
    EXPECT_EQ(sit->inits, 1);
}

TEST(StateManager, SetStateToCurrentDoesNotCopyAgain) {
    Fixture f;
    f.manager->SetState(1);
    f.manager->SetState(1);
    EXPECT_EQ(f.target->copiesFrom, 1);
    EXPECT_EQ(f.manager->currentStateIndex, 1);
}

TEST(StateManager, ToggleStatesTakesTheSuccessorOfTheLastMatch) {
    Fixture f;
    f.manager->SetState(2);
    // The current 2 is matched last at position 2, whose successor wraps round to position 0,
    // again 2. Nothing changes, so there is no second copy; taking the first match would give 0.
    EXPECT_EQ(f.manager->ToggleStates({2, 0, 2}), 2);
    EXPECT_EQ(f.target->copiesFrom, 1);
    EXPECT_EQ(f.manager->ToggleStates({0, 1}), 0);  // current not in list: first entry
    EXPECT_EQ(f.manager->ToggleStates({0, 1}), 1);
}

TEST(StateManager, UsesHoldersAlreadyInTheScene) {
    Node* n = Node::Create("Monster");
    Node* states = Node::Create("States", n);
    Node* sit = Node::Create("Sit", states);
    auto* existing = sit->AddComponent<ProbeState>();
    n->AddComponent<Target>();
    auto* manager = n->AddComponent<StateManager>();
    EXPECT_EQ(manager->GetState(1), existing);
    // An adopted state is not initialised again.
    EXPECT_EQ(existing->inits, 0);
    EXPECT_EQ(states->childCount(), 3u);  // only the two missing ones were made
}

TEST(StateManager, UidIsStable) {
    Fixture f;
    const std::string first = f.manager->UID();
    EXPECT_EQ(first, "Monster" + std::to_string(f.manager->GetInstanceID()));
    EXPECT_EQ(f.manager->UID(), first);
}
