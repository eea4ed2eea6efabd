// Glides, drops and falls of objects.
#include "game/support/RoomFixture.h"

#include "engine/audio/Audio.h"
#include "game/library/LerpFunction.h"

using namespace testing_room;
using Library::EasingFunction;
using Library::LerpFunction;

namespace {

// The room's first frame runs before the ball is made, so the room does not settle the ball on the
// floor and it starts each test at y 3. The sound log is cleared last, so hits are counted from
// the test's own start.
class MotionTest : public RoomTest {
protected:
    TestObject* o = nullptr;
    void SetUp() override {
        RoomTest::SetUp();
        Step();
        o = MakeObject("Ball", {0, 3, 20});
        o->groundHitClip = engine::AudioClip::Load("Audio/ground_hit");
        engine::ClearSoundLog();
    }
    // Gives the frame of the first ground hit in the log, or −1 when there is none. Tests subtract
    // their own start frame from it.
    static long HitFrame() {
        for (const auto& s : engine::SoundLog())
            if (s.clip.find("ground_hit") != std::string::npos) return s.frame;
        return -1;
    }
    static int Hits() {
        int n = 0;
        for (const auto& s : engine::SoundLog())
            n += s.clip.find("ground_hit") != std::string::npos;
        return n;
    }
};

TEST_F(MotionTest, DropOfTwoUnitsGlidesAndLongerFalls) {
    // Body bottom 2.5: a drop to 0.5 is exactly 2 units.
    o->DropTo(0.5f, 7.0f);
    // The depth is already at its target after one frame, while y is still on its way from 3 to 1.
    // The target is 1 because the pivot of a unit body sits 0.5 above its bottom.
    Step();
    EXPECT_FLOAT_EQ(o->Position().z, 7.0f);
    EXPECT_GT(o->Position().y, 1.0f);  // the glide is linear: not at the target yet
    Step(15);
    EXPECT_FLOAT_EQ(o->Position().y, 1.0f);
    EXPECT_EQ(Hits(), 0);

    o->node()->SetPosition({0, 3.01f, 20});  // now 2.01 above
    o->DropTo(0.5f, 7.0f);
    Step(12);
    EXPECT_LT(o->Position().y, 1.5f);  // quadratic fall: nearly down after 12 frames
    Step(20);
    EXPECT_FLOAT_EQ(o->Position().y, 1.0f);
    // The log is not cleared between the two drops, so a count of 1 means that the glide was
    // silent and the fall sounded once.
    EXPECT_EQ(Hits(), 1);
}

TEST_F(MotionTest, FallBouncesOneUnitAndTakesTwentyFiveFrames) {
    o->node()->SetPosition({4, 10.5f, 20});  // pivot 10.5: the drop target y is 0.5
    const long start = engine::Time::frameCount;
    o->DropTo(0.0f, 5.0f);
    EXPECT_FLOAT_EQ(o->Position().z, 5.0f);  // depth jumps at once
    // Starts below any height in the test, so the first sample replaces it.
    float highestAfterLanding = -100.0f;
    long landedAt = -1;
    for (int i = 1; i <= 30; ++i) {
        Step();
        const Vector3 p = o->Position();
        EXPECT_FLOAT_EQ(p.x, 4.0f);  // a drop keeps x
        // Frames before 13 belong to the fall from 10.5 and would hide the height of the bounce,
        // so the maximum starts at value 13 × 0.04 = 0.52, just after the first touch.
        if (i >= 13) highestAfterLanding = std::max(highestAfterLanding, p.y);
        // Keeps the first frame that is exactly on the target. With steps of 0.04 the value
        // reaches 1 at frame 25.
        if (landedAt < 0 && i > 13 && p.y == 0.5f) landedAt = i;
    }
    // One unit above the target at value 0.75, which the 0.04 steps pass between 0.72 and 0.76.
    EXPECT_NEAR(highestAfterLanding, 1.5f, 0.01f);
    EXPECT_EQ(landedAt, 25);
    EXPECT_EQ(HitFrame() - start, 13);  // the frame of value 0.52
    EXPECT_EQ(Hits(), 1);
}

TEST_F(MotionTest, GroundHitGlideSoundsOnceAfterFourElevenths) {
    int finished = 0;
    LerpFunction f = LerpFunction::GetGroundHitFunction();
    f.OnFinish = [&](IObject*) { ++finished; };
    const long start = engine::Time::frameCount;
    o->MoveTo({0, 0, 9}, f, false);
    Step(40);
    // Progress 0.03 × 13 = 0.39 is the first above 4/11; the 34th increment ends it.
    EXPECT_EQ(HitFrame() - start, 13);
    EXPECT_EQ(Hits(), 1);
    EXPECT_EQ(finished, 1);
    // 34 × 0.03 is 1.02, past the end, yet the object must stop exactly on the target.
    EXPECT_EQ(o->Position(), Vector3(0, 0, 9));
    EXPECT_FALSE(o->moveRoutine.IsRunning());
}

// A step of 2 passes the end in a single frame, so the object is in place after one step either
// way. With the ground hit sound on, OnFinish comes one frame later, and in both cases it runs
// just once.
TEST_F(MotionTest, LargeStepReachesTheEndOnTheSecondStep) {
    for (bool sound : {false, true}) {
        std::vector<long> finishedAt;
        LerpFunction f = LerpFunction::GetLerpFunction(EasingFunction::Linear, 2.0f);
        f.playGroundHitSound = sound;
        f.OnFinish = [&](IObject*) { finishedAt.push_back(engine::Time::frameCount); };
        o->node()->SetPosition({0, 3, 20});
        const long start = engine::Time::frameCount;
        o->MoveTo({5, 3, 20}, f, false);
        // MoveTo only starts the glide; the first movement comes with the next frame.
        EXPECT_EQ(o->Position().x, 0.0f);
        Step();
        EXPECT_EQ(o->Position().x, 5.0f);
        Step(3);
        ASSERT_EQ(finishedAt.size(), 1u);
        EXPECT_EQ(finishedAt[0] - start, sound ? 2 : 1);
    }
}

TEST_F(MotionTest, PickingUpStopsTheGlide) {
    o->MoveTo({6, 3, 20}, LerpFunction::GetLerpFunction(EasingFunction::Linear, 0.1f), false);
    Step(3);
    const float x = o->Position().x;
    // The press goes to where the ball is now, so the offset to the finger is about zero and
    // following the finger does not move it. A glide left running would go on from about 1.8 to
    // 4.8 in the next five frames.
    Down(0, {x, 3});
    Step(5);
    EXPECT_NEAR(o->Position().x, x, 0.01f);
    EXPECT_FALSE(o->moveRoutine.IsRunning());
}

TEST_F(MotionTest, SingleBounceCurve) {
    // The arguments are start, end and progress. The end is first reached at 0.5, then comes a
    // bounce one unit high with its peak at 0.75, back towards the start.
    const auto f = IObject::EaseOutSingleBounce;
    EXPECT_FLOAT_EQ(f(10, 0, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(f(10, 0, 0.75f), 1.0f);
    EXPECT_FLOAT_EQ(f(10, 0, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(f(0, 10, 0.75f), 9.0f);  // upward move: bounces down
    EXPECT_FLOAT_EQ(f(3, 3, 0.75f), 4.0f);   // no distance: bounces up
}

// --- the floor ---------------------------------------------------------------------------------

TEST_F(MotionTest, MainGroundKeepsObjectsInsideTheRoom) {
    struct Case {
        Vector3 at;
        Vector2 expected;
    };
    // Room x −20…20, view bottom −5; a unit body.
    for (Case c : {Case{{-20, 0, 20}, {-19.5f, 0}}, Case{{20.2f, 1, 20}, {19.5f, 1}},
                   Case{{0, -5.2f, 20}, {0, -4.5f}}, Case{{-20, -5.2f, 20}, {-19.5f, -4.5f}},
                   Case{{3, 2, 20}, {3, 2}}}) {
        // The empty filter leaves only the main ground to take the box, which pushes the body
        // inside by half its size: 20 − 0.5 = 19.5 and −5 + 0.5 = −4.5.
        auto* b = MakeObject("Box", c.at, {1, 1}, {});
        b->OnReleased();
        Step(20);
        EXPECT_NEAR(b->Position().x, c.expected.x, 1e-4f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(b->Position().y, c.expected.y, 1e-4f) << c.at.x << "," << c.at.y;
        // Takes the box out of play before the next case.
        b->node()->SetActive(false);
    }
}

TEST(IEGroundStartUp, ZeroDepthTakesTheEditorHeight) {
    Node* n = Node::Create("Floor");
    n->SetPosition({0, 0, 30});
    n->AddComponent<engine::BoxCollider2D>()->SetSize({10, 6});
    auto* g = n->AddComponent<IEGround>();
    g->depth = 0;
    g->height = 4;
    // There is no room here to initialize the ground, so the test does it. Depth 0 is replaced by
    // the collider's height of 6, and the start depth is 30 − 6 = 24.
    g->Init();
    EXPECT_FLOAT_EQ(g->depth, 6.0f);
    EXPECT_FLOAT_EQ(g->startZ, 24.0f);
    EXPECT_FLOAT_EQ(g->Height(), 4.0f);
    EXPECT_FLOAT_EQ(g->GetZOrder(g->Bottom()), 24.0f);
    EXPECT_FLOAT_EQ(g->GetZOrder(g->Top()), 30.0f);
}

}  // namespace
