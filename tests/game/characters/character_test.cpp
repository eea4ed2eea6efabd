// Characters: poses on chairs and pick-up, refusal while in the palette, body-part
// registration, and the puppet's arm swing and blinking.
#include "game/characters/CharacterFixture.h"
#include "game/support/RoomFixture.h"

#include "engine/core/Time.h"
#include "game/world/IOChair.h"

using namespace testing_room;
using namespace testing_characters;

namespace {

class CharacterTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Step();  // the room's first frame is done: characters made from here on stay put
        engine::Time::deltaTime = 0.02f;
    }
    IOCharacter* Make(const std::string& name, Vector3 pos, Rig rig = {}) {
        return AddCharacter(roomNode, name, pos, rig);
    }
    static bool Sitting(IOCharacter* c) {
        return Shown(c->node(), "Body/Torso/Sit State") &&
               !Shown(c->node(), "Body/Torso/Stand State");
    }
    static bool Standing(IOCharacter* c) {
        return !Shown(c->node(), "Body/Torso/Sit State") &&
               Shown(c->node(), "Body/Torso/Stand State");
    }
};

TEST_F(CharacterTest, OnlyAnAcceptingChairSeatsTheCharacter) {
    struct Case {
        int kind;
        bool accept;
        bool sits;
    };
    const Case cases[] = {
        {ID::CHAIR, true, true},
        {ID::CHAIR, false, false},            // refused: lands on the floor, standing
        {ID_Supermarket::LIFT, true, false},  // taken by something else: pose kept
        {ID::GROUNDSURFACE, true, false},     // not in the character's filter: never offered
    };
    for (const Case& k : cases) {
        std::vector<std::string> offers;
        auto* c = Make("Blue", {0, -2, 10});
        auto* r = MakeReceiver("Receiver", {0, -1, 5}, {2, 2}, k.kind, &offers);
        r->accept = k.accept;
        c->OnReleased();
        EXPECT_EQ(Sitting(c), k.sits) << k.kind;
        EXPECT_EQ(Standing(c), !k.sits) << k.kind;
        EXPECT_EQ(offers.size(), k.kind == ID::GROUNDSURFACE ? 0u : 1u) << k.kind;
        c->node()->SetActive(false);
        r->node()->SetActive(false);
    }
}

TEST_F(CharacterTest, StaysSeatedUntilPickedUpAndStandsAtOnce) {
    auto* c = Make("Blue", {0, -2, 10});
    auto* chair = MakeReceiver("Chair", {0, -1, 5}, {2, 2}, ID::CHAIR);
    c->OnReleased();
    ASSERT_TRUE(Sitting(c));
    // Moved on by something other than a pick-up (a lift takes it): still sitting.
    chair->node()->SetActive(false);
    MakeReceiver("Lift", {0, -1, 5}, {2, 2}, ID_Supermarket::LIFT);
    c->OnReleased();
    EXPECT_TRUE(Sitting(c));
    // "Sleeping" exists but does not change the body.
    c->stateManager->SetState(2);
    EXPECT_TRUE(Sitting(c));

    OrvPlugin::Stub::ClearRecorded();
    Down(0, {0, -1});
    EXPECT_TRUE(c->IsSelected());
    EXPECT_TRUE(Standing(c));  // before any frame has moved it
    EXPECT_TRUE(HasEvent("Blue Selected"));
    EXPECT_EQ(c->stateManager->currentStateIndex, IOCharacter::STATE_DEFAULT);
}

TEST_F(CharacterTest, SitsOnARealChairAndLeavesItWhenPickedUp) {
    auto* chair = MakeObject<IOChair>("Chair", {0, -2, 20}, {1.3f, 1.6f});
    auto* c = Make("Blue", {0, -2.5f, 10});
    c->OnReleased();
    EXPECT_EQ(c->Parent(), chair);
    EXPECT_EQ(c->node()->parent(), chair->node());
    EXPECT_TRUE(Sitting(c));
    Step(20);
    Down(0, {0, -1});
    EXPECT_EQ(c->node()->parent(), roomNode);
    EXPECT_TRUE(Standing(c));
}

TEST_F(CharacterTest, RefusesEveryReceiverWhileInThePalette) {
    std::vector<std::string> offers;
    auto* c = Make("Blue", {0, -2, 10});
    auto* palette = MakeReceiver("Palette", {0, -1, 4}, {4, 4}, ID::PALETTE, &offers);
    palette->accept = false;
    MakeReceiver("Chair", {0, -1, 5}, {2, 2}, ID::CHAIR, &offers);
    c->SetParent(palette, nullptr);
    c->OnReleased();
    EXPECT_TRUE(offers.empty());
    EXPECT_TRUE(Standing(c));
    // The main ground took it: z from its bottom (−2) on the floor y −5…−1, depth 50.
    EXPECT_NEAR(c->Position().z, 37.5f, 1e-3f);

    c->SetParent(nullptr, nullptr);
    c->OnReleased();
    EXPECT_EQ(offers, (std::vector<std::string>{"Palette", "Chair"}));
    EXPECT_TRUE(Sitting(c));
}

// --- body parts --------------------------------------------------------------------------------

class CountingPart : public IEntity {
public:
    int updates = 0;
    void Init() override { id = 99; }
    void IEUpdate() override { ++updates; }
};

TEST_F(CharacterTest, UpdatesItsChildEntitiesEveryFrameWhileTheyLive) {
    auto tree = BuildCharacter("Blue", {0, -2, 10});
    Node* part = Node::Create("Hand", tree->Find("Body"));
    part->AddComponent<engine::BoxCollider2D>();
    auto* counting = part->AddComponent<CountingPart>();
    roomNode->Adopt(std::move(tree));
    Step(3);
    EXPECT_EQ(counting->updates, 3);
    engine::Object::Destroy(part);
    Step(2);  // a destroyed part is skipped
}

// --- puppet ------------------------------------------------------------------------------------

TEST_F(CharacterTest, ArmTargetsAreHeldWithinTheSwingLimits) {
    auto* c = Make("Blue", {0, 0, 10}, {0.0f, 60.0f, 10.0f});
    auto* p = c->GetComponent<Puppet>();
    struct Case {
        Vector2 move;
        float left, right;
    };
    // Arms start at 50° and 330°: sideways moves turn both arms the same way, vertical
    // moves turn them apart.
    const Case cases[] = {
        {{-2.5f, 0}, 60, 350},  // left 75 → 60, right 355 → 350
        {{4.5f, 0}, 10, 300},   // left 5 → 10, right 285 → 300
        {{0, 1.5f}, 60, 315},   // left 65 → 60, right 315
        {{0, -1.5f}, 35, 345},  // both inside the limits
    };
    for (const Case& k : cases) {
        p->leftHand->SetRotation(50.0f);
        p->rightHand->SetRotation(330.0f);
        p->prevPosition = c->node()->localPosition();
        c->node()->SetLocalPosition(p->prevPosition + Vector3(k.move.x, k.move.y, 0));
        p->FixedUpdate();
        EXPECT_FALSE(p->isCharacterIdle);
        EXPECT_FLOAT_EQ(p->leftTargetRotation, k.left) << k.move.x << "," << k.move.y;
        EXPECT_FLOAT_EQ(p->rightTargetRotation, k.right) << k.move.x << "," << k.move.y;
        // While moving an arm turns a fifth of the way per step (rate 10 × 0.02 s).
        EXPECT_NEAR(p->leftHand->rotation(), 50.0f + (k.left - 50.0f) * 0.2f, 1e-3f);
        EXPECT_NEAR(p->rightHand->rotation(), 330.0f + (k.right - 330.0f) * 0.2f, 1e-3f);
    }
}

TEST_F(CharacterTest, BelowTheThresholdTheArmsDriftBackToRest) {
    auto* c = Make("Blue", {0, 0, 10}, {10.0f, 60.0f, 5.0f});
    auto* p = c->GetComponent<Puppet>();
    EXPECT_FLOAT_EQ(p->leftHand->rotation(), 10.0f);  // placed at rest at creation
    EXPECT_FLOAT_EQ(p->rightHand->rotation(), 350.0f);
    struct Case {
        Vector2 move;
        bool idle;
    };
    const Case cases[] = {
        {{0.0099f, -0.0099f}, true},
        {{0.01f, 0}, false},
        {{0, -0.01f}, false},
    };
    for (const Case& k : cases) {
        p->leftHand->SetRotation(50.0f);
        p->prevPosition = Vector3(0, 0, 10);
        c->node()->SetLocalPosition(Vector3(k.move.x, k.move.y, 10));
        p->FixedUpdate();
        EXPECT_EQ(p->isCharacterIdle, k.idle) << k.move.x << "," << k.move.y;
        if (k.idle) {
            EXPECT_FLOAT_EQ(p->leftTargetRotation, 10.0f);
            EXPECT_FLOAT_EQ(p->rightTargetRotation, -10.0f);
            // At rest the arm turns at the idle rate: 3 × 0.02 s of the way.
            EXPECT_NEAR(p->leftHand->rotation(), 50.0f - 40.0f * 0.06f, 1e-3f);
        }
    }
}

TEST_F(CharacterTest, HandOffsetsReachOutFromTheRestingAngle) {
    auto* c = Make("Blue", {0, 0, 10}, {10.0f, 60.0f, 5.0f});
    auto* p = c->GetComponent<Puppet>();
    p->prevPosition = c->node()->localPosition();
    p->leftHandOffset = -20.0f;
    p->rightHandOffset = 20.0f;
    for (int i = 0; i < 400; ++i)
        p->FixedUpdate();
    EXPECT_NEAR(p->leftHand->rotation(), 350.0f, 0.01f);  // 10 − 20
    EXPECT_NEAR(p->rightHand->rotation(), 10.0f, 0.01f);  // −10 + 20
}

TEST_F(CharacterTest, EachCharacterBlinksOnItsOwnRhythmFromTheFirstStep) {
    auto* a = Make("A", {-3, 0, 10})->GetComponent<Puppet>();
    auto* b = Make("B", {3, 0, 10})->GetComponent<Puppet>();
    EXPECT_NE(a->eyesOpenTime, b->eyesOpenTime);
    EXPECT_NE(a->eyesClosedTime, b->eyesClosedTime);
    for (Puppet* p : {a, b}) {
        EXPECT_GE(p->eyesOpenTime, 1.5f);
        EXPECT_LE(p->eyesOpenTime, 2.5f);
        EXPECT_GE(p->eyesClosedTime, 0.15f);
        EXPECT_LE(p->eyesClosedTime, 0.25f);
    }

    // One physics step per frame; record the steps at which a's eyes change.
    std::vector<int> changes;
    bool open = true;
    for (int step = 1; step <= 250; ++step) {
        engine::Engine::Instance().Step(0.02f);
        const bool nowOpen = a->eyesState == Puppet::EyesState::EyesOpen;
        if (nowOpen != open) changes.push_back(step);
        open = nowOpen;
        if (step == 1) {
            EXPECT_FALSE(nowOpen);
            EXPECT_TRUE(Shown(a->node(), "Body/Head/Face/Eyes/Closed State"));
            EXPECT_FALSE(Shown(a->node(), "Body/Head/Face/Eyes/Open State"));
        }
    }
    ASSERT_GE(changes.size(), 4u);
    EXPECT_EQ(changes[0], 1);
    EXPECT_NEAR((changes[1] - changes[0]) * 0.02, a->eyesClosedTime, 0.021);
    EXPECT_NEAR((changes[2] - changes[1]) * 0.02, a->eyesOpenTime, 0.021);
    EXPECT_NEAR((changes[3] - changes[2]) * 0.02, a->eyesClosedTime, 0.021);

    // Asleep the eyes stay closed; blinking resumes where the clock stopped.
    a->Sleep();
    const double clock = a->GameTimeElapsed;
    for (int i = 0; i < 200; ++i)
        engine::Engine::Instance().Step(0.02f);
    EXPECT_EQ(a->eyesState, Puppet::EyesState::EyesClosed);
    EXPECT_DOUBLE_EQ(a->GameTimeElapsed, clock);
    a->StartEyesBlinking();
    engine::Engine::Instance().Step(0.02f);
    EXPECT_GT(a->GameTimeElapsed, clock);
}

}  // namespace
