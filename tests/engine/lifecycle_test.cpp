/*
 * Checks the order in which the engine calls components, how node transforms follow their parents,
 * and when routines run and stop. Probe components append a line to one shared log for each
 * callback, and the cases compare that log after adding, activating, attaching, destroying or
 * stepping. Time moves only when a case calls Step, so frame numbers and fixed steps can be worked
 * out by hand. The transform cases read positions between changes, and the routine cases record
 * frame numbers in the owner's own list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

// Shared by all the probe types below, so the fixture clears it before each case. Cases also clear
// it midway to leave out the calls made during setup.
std::vector<std::string> calls;

class Probe : public Component {
public:
    explicit Probe(std::string tag = "p") : tag_(std::move(tag)) {}
    void Awake() override { calls.push_back(tag_ + ".Awake"); }
    void OnEnable() override { calls.push_back(tag_ + ".OnEnable"); }
    void Start() override { calls.push_back(tag_ + ".Start"); }
    void Update() override { calls.push_back(tag_ + ".Update"); }
    void FixedUpdate() override { calls.push_back(tag_ + ".FixedUpdate"); }
    void LateUpdate() override { calls.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { calls.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override { calls.push_back(tag_ + ".OnDestroy"); }

private:
    std::string tag_;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
};

TEST_F(LifecycleTest, AddComponentWakesAtOnceAndStartsBeforeFirstUpdate) {
    Node* n = Node::Create("n");
    n->AddComponent<Probe>();
    EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    calls.clear();
    Engine::Instance().Step(0.02f);
    // A step of 0.02 s covers exactly one fixed step, so FixedUpdate appears once, between Start
    // and Update.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveNodeDefersAwakeUntilActivated) {
    Node* n = Node::Create("n");
    n->SetActive(false);
    n->AddComponent<Probe>();
    EXPECT_TRUE(calls.empty());
    n->SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
}

TEST_F(LifecycleTest, DetachedTreeWakesParentsFirstWhenAttached) {
    auto root = Node::CreateDetached("root");
    root->AddComponent<Probe>("root");
    // Adding a child to a detached parent leaves it detached too, so its probe stays silent until
    // the root is attached.
    Node* child = Node::Create("child", root.get());
    child->AddComponent<Probe>("child");
    EXPECT_TRUE(calls.empty());
    // Ownership moves to the engine here. Each node finishes both Awake and OnEnable before its
    // child begins.
    Engine::Instance().AttachRoot(std::move(root), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"root.Awake", "root.OnEnable", "child.Awake",
                                               "child.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtFrameEndAndKillsRefs) {
    Node* n = Node::Create("n");
    Ref<Probe> ref = n->AddComponent<Probe>();
    Ref<Node> nodeRef = n;
    Engine::Instance().Step(0.02f);
    calls.clear();
    Object::Destroy(n);
    EXPECT_TRUE(ref);  // still alive for the rest of the frame
    Engine::Instance().Step(0.02f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(nodeRef);
    // Only the last entry is compared, because other callbacks may run in the same step before the
    // node goes.
    EXPECT_EQ(calls.back(), "p.OnDestroy");
}

TEST_F(LifecycleTest, FixedStepsFollowFrameTime) {
    Node* n = Node::Create("n");
    n->AddComponent<Probe>();
    calls.clear();
    // The fixed step is 0.02 s: 0.05 holds two of them and leaves 0.01, which the 0.01 of the next
    // frame completes to a third.
    Engine::Instance().Step(0.05f);  // two fixed steps, 0.01 s carried over
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.FixedUpdate"), 2);
    calls.clear();
    Engine::Instance().Step(0.01f);  // carried time completes a third step
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.FixedUpdate"), 1);
}

// The engine calls only the passes a type overrides, itself or through a base of its own.
class OnlyLate : public Component {
public:
    void LateUpdate() override { calls.push_back("late"); }
};
class UpdateBase : public Component {
public:
    void Update() override { calls.push_back("base.Update"); }
};
// Overrides nothing itself; it shows that an override inherited from an intermediate base still
// counts.
class FromBase : public UpdateBase {};
class Quiet : public Component {
public:
    void Start() override { calls.push_back("quiet.Start"); }
};

TEST_F(LifecycleTest, OnlyOverriddenPassesAreCalled) {
    EXPECT_EQ(PassesOf<Probe>(), Component::kAllPasses);
    EXPECT_EQ(PassesOf<OnlyLate>(), Component::kLateUpdatePass);
    EXPECT_EQ(PassesOf<FromBase>(), Component::kUpdatePass);
    // Start is not one of the per-frame passes, so the mask is empty, yet Start must still be
    // called.
    EXPECT_EQ(PassesOf<Quiet>(), 0);

    Node* n = Node::Create("n");
    n->AddComponent<OnlyLate>();
    n->AddComponent<FromBase>();
    n->AddComponent<Quiet>();
    // Added without its type known: unregistered, so every pass is called (and is harmless).
    n->AddComponent(std::make_unique<OnlyLate>());
    Engine::Instance().Step(0.02f);
    // Start comes first although Quiet was added third, since starts run before the update passes.
    // The second "late" comes from the component added through a plain pointer.
    EXPECT_EQ(calls, (std::vector<std::string>{"quiet.Start", "base.Update", "late", "late"}));
}

TEST(NodeTest, WorldTransformsFollowEveryChangeAboveThem) {
    // Caches are read in between, so a stale one would show.
    Node* a = Node::Create("a");
    Node* b = Node::Create("b", a);
    Node* c = Node::Create("c", b);
    c->SetLocalPosition({1, 0, 0});
    EXPECT_NEAR(c->position().x, 1, 1e-5);
    a->SetLocalPosition({10, 0, 0});
    EXPECT_NEAR(c->position().x, 11, 1e-5);
    EXPECT_NEAR(b->position().x, 10, 1e-5);
    b->SetLocalRotation(90);
    // The quarter turn of b swings c's offset from (1, 0) to (0, 1), so c lands at (10, 1).
    // Doubling the scale of a then stretches that offset to (0, 2).
    EXPECT_NEAR(c->position().x, 10, 1e-5);
    EXPECT_NEAR(c->position().y, 1, 1e-5);
    a->SetLocalScale({2, 2, 1});
    EXPECT_NEAR(c->position().y, 2, 1e-5);

    // Re-parented with local values kept, under another parent, and back to the root.
    Node* d = Node::Create("d");
    d->SetLocalPosition({0, 100, 0});
    EXPECT_NEAR(d->position().y, 100, 1e-5);
    b->SetParent(d, false);
    EXPECT_NEAR(c->position().x, 0, 1e-5);
    // b keeps its local position (0, 0) and its quarter turn, so c is at (0, 100) + (0, 1).
    EXPECT_NEAR(c->position().y, 101, 1e-5);
    c->SetParent(nullptr, false);
    // As a root, c has its local position (1, 0) as its world position; nothing of b's turn
    // remains.
    EXPECT_NEAR(c->position().x, 1, 1e-5);
    EXPECT_NEAR(c->position().y, 0, 1e-5);

    // A detached tree, read before it is adopted, moves with its new parent.
    auto loose = Node::CreateDetached("loose");
    Node* leaf = Node::Create("leaf", loose.get());
    leaf->SetLocalPosition({0, 1, 0});
    EXPECT_NEAR(leaf->position().y, 1, 1e-5);
    d->Adopt(std::move(loose));
    EXPECT_NEAR(leaf->position().y, 101, 1e-5);
    d->Translate({5, 0, 0});
    EXPECT_NEAR(leaf->position().x, 5, 1e-5);
}

TEST(NodeTest, SetParentKeepsWorldPositionOrLocal) {
    Node* a = Node::Create("a");
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalRotation(90);
    Node* b = Node::Create("b");
    b->SetLocalPosition({10, 5, 1});
    b->SetParent(a, true);
    EXPECT_NEAR(b->position().x, 10, 1e-4);
    EXPECT_NEAR(b->position().y, 5, 1e-4);
    // Seen from a, b is (0, 5) away; undoing a's quarter turn makes that (5, 0). The world
    // rotation stays 0 because the local one takes up the difference.
    EXPECT_NEAR(b->localPosition().x, 5, 1e-4);
    EXPECT_NEAR(b->localPosition().y, 0, 1e-4);
    EXPECT_NEAR(b->rotation(), 0, 1e-4);
    Node* c = Node::Create("c");
    c->SetLocalPosition({1, 0, 0});
    c->SetParent(a, false);
    // With local values kept, c's (1, 0) is turned by a to (0, 1) and added to (10, 0).
    EXPECT_NEAR(c->position().x, 10, 1e-4);
    EXPECT_NEAR(c->position().y, 1, 1e-4);
    EXPECT_EQ(a->Find("b"), b);
    EXPECT_EQ(Node::FindByName("a/c"), c);
}

}  // namespace

namespace {

class RoutineOwner : public engine::Component {
public:
    std::vector<long> marks;
    bool flag = false;
    // Goes through each kind of wait in turn and records the frame number after each, so the list
    // shows when every part resumed. The Until part holds the routine back until the case sets
    // flag.
    engine::Routine Waits() {
        marks.push_back(engine::Time::frameCount);
        co_await engine::NextFrame{};
        marks.push_back(engine::Time::frameCount);
        co_await engine::Seconds{0.05};
        marks.push_back(engine::Time::frameCount);
        // A predicate that owns heap state must survive the suspension. It is named first:
        // a capturing temporary inside a co_await operand is not safe with GCC 12.
        std::string owned = "ready";
        auto ready = [this, owned] { return flag && owned == "ready"; };
        co_await engine::Until{std::move(ready)};
        marks.push_back(engine::Time::frameCount);
        co_await Child();
        marks.push_back(engine::Time::frameCount);
    }
    engine::Routine Child() {
        co_await engine::NextFrame{};
        // Negated so that the child's entry can be told from its parent's in the same frame.
        marks.push_back(-engine::Time::frameCount);
    }
    // Has no end of its own, so a handle that reports it as not running proves it was stopped from
    // outside.
    engine::Routine Forever() {
        while (true)
            co_await engine::NextFrame{};
    }
};

TEST(RoutineTest, StepsRunAtTheRightFramesAndNestedRoutinesReturn) {
    Node* n = Node::Create("n");
    auto* o = n->AddComponent<RoutineOwner>();
    Engine::Instance().Step(0.02f);  // frame 1
    RoutineHandle h = o->StartRoutine(o->Waits());
    EXPECT_EQ(o->marks, (std::vector<long>{1}));  // first step runs inside StartRoutine
    for (int i = 0; i < 5; ++i)
        Engine::Instance().Step(0.02f);  // frames 2..6
    // frame 2: after NextFrame; 0.05 s later at 0.02 s per frame: frame 5
    EXPECT_EQ(o->marks, (std::vector<long>{1, 2, 5}));
    // Set between frames 6 and 7, so frame 7 is the first in which the predicate can hold.
    o->flag = true;
    Engine::Instance().Step(0.02f);  // 7: predicate holds
    Engine::Instance().Step(0.02f);  // 8: child resumes, then the parent at once
    EXPECT_EQ(o->marks, (std::vector<long>{1, 2, 5, 7, -8, 8}));
    EXPECT_FALSE(h.IsRunning());
}

TEST(RoutineTest, StoppedByHandleDisableAndDestroy) {
    Node* n = Node::Create("n");
    auto* o = n->AddComponent<RoutineOwner>();
    RoutineHandle a = o->StartRoutine(o->Forever());
    RoutineHandle b = o->StartRoutine(o->Forever());
    EXPECT_TRUE(a.IsRunning());
    o->StopRoutine(a);
    EXPECT_FALSE(a.IsRunning());
    EXPECT_TRUE(b.IsRunning());
    // Deactivating the node ends the routine that was left running, without a call to StopRoutine.
    n->SetActive(false);
    EXPECT_FALSE(b.IsRunning());
    n->SetActive(true);
    RoutineHandle c = o->StartRoutine(o->Forever());
    Object::Destroy(n);
    Engine::Instance().Step(0.02f);
    EXPECT_FALSE(c.IsRunning());
    // Checked besides the handles, so that no stopped routine stays behind in the scheduler.
    EXPECT_EQ(Engine::Instance().routines().Count(), 0u);
}

TEST(RoutineTest, RefusedOnAnInactiveOwner) {
    Node* n = Node::Create("n");
    auto* o = n->AddComponent<RoutineOwner>();
    n->SetActive(false);
    // A refused start still returns a handle that can be asked; it reports not running, and the
    // reason goes to the log.
    EXPECT_FALSE(o->StartRoutine(o->Forever()).IsRunning());
    EXPECT_TRUE(Log::ContainsError("StartRoutine"));
}

}  // namespace
