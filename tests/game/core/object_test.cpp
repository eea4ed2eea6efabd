// Selection, drag follow, hover and the release protocol of draggable objects.
#include "game/support/RoomFixture.h"

#include "engine/audio/Audio.h"
#include "game/support/SoundCount.h"

using namespace testing_room;
using testing_sounds::SoundsOf;

namespace {

// Gives each test a room whose first frame is over and an empty sound log.
class ObjectTest : public RoomTest {
protected:
    void SetUp() override {
        RoomTest::SetUp();
        Step();  // first frame done: objects made from here on are not settled
        engine::ClearSoundLog();
    }
};

TEST_F(ObjectTest, SelectionDetachesLiftsAndReports) {
    auto* shelf = MakeReceiver("Shelf", {0, 0, 20}, {3, 1}, ID::GROUNDSURFACE);
    auto* o = MakeObject("Banana", {0, 1, 20}, {1, 1}, {ID::GROUNDSURFACE});
    o->pickClip = engine::AudioClip::Load("Audio/pick up");
    // The object must hang on the shelf first, or the change of parent on selection could not be
    // seen.
    o->SetParent(shelf, nullptr);
    Down(0, {0.2f, 1.1f});
    EXPECT_TRUE(o->IsSelected());
    EXPECT_EQ(o->node()->parent(), roomNode);
    EXPECT_FLOAT_EQ(o->Position().z, InteractiveSystem::DRAG_Z_ORDER);
    // The offset is the object's position minus the finger's: 0 − 0.2 and 1 − 1.1. It keeps the
    // object from jumping under the finger.
    EXPECT_NEAR(o->offset.x, -0.2f, 1e-4f);
    EXPECT_NEAR(o->offset.y, -0.1f, 1e-4f);
    ASSERT_FALSE(OrvPlugin::Stub::RecordedEvents().empty());
    const auto& e = OrvPlugin::Stub::RecordedEvents().front();
    EXPECT_EQ(e.name, "Object Selected");
    EXPECT_EQ(e.parameters, (std::vector<std::string>{"Name", "Banana"}));
    EXPECT_EQ(SoundsOf("pick up"), 1);
}

TEST_F(ObjectTest, StaticObjectTakesThePointerButStaysAndStillEdgeScrolls) {
    auto* o = MakeObject("Fridge", {0, 0, 20});
    o->isStatic = true;
    Down(0, {0, 0});
    EXPECT_EQ(Input().GetPointerEventListener(0), o);
    EXPECT_FLOAT_EQ(o->Position().z, 20.0f);
    auto e = ScreenEvent(0, {5.0f, 360.0f});  // far left edge of the screen
    // The drag goes straight to the room in screen coordinates, because edge scrolling depends on
    // the place on the screen and not on the place in the room.
    room->OnDrag(e);
    Step(3);
    EXPECT_EQ(o->Position(), Vector3(0, 0, 20));
    // The camera has moved left although the pointer holds an object that cannot move.
    EXPECT_LT(camera->node()->localPosition().x, 0.0f);
}

TEST_F(ObjectTest, HeldStillForHalfASecondLiftsOneUnit) {
    // A motionless press lifts the object; one that has moved 1.1 units is a drag and must not
    // lift it.
    for (auto [move, lifts] : {std::pair{0.0f, true}, {1.1f, false}}) {
        auto* o = MakeObject("Toy", {0, 0, 20});
        Down(0, {0, 0});
        if (move > 0) Drag(0, {move, 0});
        // 31 frames are just over half a second at 60 frames a second; the other 11 let the lift
        // run to its full unit.
        Step(31 + 11);
        EXPECT_NEAR(o->offset.y, lifts ? 1.0f : 0.0f, 1e-3f) << move;
        Up(0, {move, 0});
        o->node()->SetActive(false);
    }
}

TEST_F(ObjectTest, DragFollowClosesTheGapWithGainTenPerSecond) {
    auto* o = MakeObject("Toy", {0, 0, 20});
    Down(0, {0, 0});
    Drag(0, {6, 0});
    Step();
    // speed (6, 0) × 10 × 1/60: a sixth of the gap.
    EXPECT_NEAR(o->Position().x, 1.0f, 1e-4f);
    // Each frame leaves five sixths of the gap, so it shrinks fast but never closes in one jump;
    // hence the tolerance after two seconds.
    for (int i = 0; i < 120; ++i)
        Step();
    EXPECT_NEAR(o->Position().x, 6.0f, 0.05f);
    EXPECT_FLOAT_EQ(o->Position().z, InteractiveSystem::DRAG_Z_ORDER);
}

// The object at x 1 is 2 units from the left node and 0.5 from the right one. Depths 0.05 apart
// count as equal, so the nearer shelf is tried first; at 0.5 apart the smaller z wins whatever the
// distance.
TEST_F(ObjectTest, NearlyEqualDepthsAreTriedNearestToTheObjectFirst) {
    struct Case {
        float zLeft, zRight;
        const char* first;
    };
    // The object sits nearer the right shelf's node.
    for (Case c : {Case{3.00f, 3.05f, "Right"}, Case{3.0f, 3.5f, "Left"}}) {
        std::vector<std::string> offers;
        auto* left = MakeReceiver("Left", {-1, 0, c.zLeft}, {4, 2}, ID::GROUNDSURFACE, &offers);
        auto* right =
            MakeReceiver("Right", {1.5f, 0, c.zRight}, {4, 2}, ID::GROUNDSURFACE, &offers);
        // Both refuse, so the walk goes on to the second shelf and the log shows the full order.
        left->accept = right->accept = false;
        auto* o = MakeObject("Jar", {1, 0, 20}, {1, 1}, {ID::GROUNDSURFACE});
        o->OnReleased();
        ASSERT_EQ(offers.size(), 2u);
        EXPECT_EQ(offers.front(), c.first) << c.zLeft << " " << c.zRight;
        // Shelves left active would take part in the next case and write to the log of this one.
        for (Node* n : {left->node(), right->node(), o->node()})
            n->SetActive(false);
    }
}

TEST_F(ObjectTest, ObstructionSendsTheObjectToTheFloor) {
    std::vector<std::string> offers;
    auto* wall = MakeReceiver("Cover", {0, 0, 5}, {3, 3}, ID::WALL, &offers);
    wall->obstruct = true;
    MakeReceiver("Basket", {0, 0, 10}, {3, 3}, ID::GROUNDSURFACE, &offers);
    auto* o = MakeObject("Jar", {0, 0, 20}, {1, 1}, {ID::GROUNDSURFACE});
    o->releasedClip = engine::AudioClip::Load("Audio/drop");
    o->OnReleased();
    EXPECT_TRUE(offers.empty());  // the cover fails the filter, then blocks the basket
    // The body's bottom at −0.5 is 4.5 above the ground's bottom at −5. The ground is 4 high and
    // 50 deep, so the depth is 56.25: above the ground's top edge it goes on growing.
    EXPECT_FLOAT_EQ(o->Position().z, 50.0f * 4.5f / 4.0f);  // the main ground gave the depth
    EXPECT_EQ(SoundsOf("drop"), 0);
}

TEST_F(ObjectTest, HandledReleaseReportsAndPlaysTheReleasedSound) {
    MakeReceiver("Basket", {0, 0, 10}, {3, 3}, ID::GROUNDSURFACE);
    auto* o = MakeObject("Jar", {0, 0, 20}, {1, 1}, {ID::GROUNDSURFACE});
    o->releasedClip = engine::AudioClip::Load("Audio/drop");
    o->OnReleased();
    EXPECT_EQ(SoundsOf("drop"), 1);
    ASSERT_FALSE(OrvPlugin::Stub::RecordedEvents().empty());
    const auto& e = OrvPlugin::Stub::RecordedEvents().back();
    EXPECT_EQ(e.name, "Jar");
    ASSERT_EQ(e.parameters.size(), 2u);
    EXPECT_EQ(e.parameters[0], "handled by");
    // Only the start of the receiver's name is checked; whatever follows it is left open.
    EXPECT_EQ(e.parameters[1].rfind("Basket", 0), 0u);
}

TEST_F(ObjectTest, EmptyFilterAlwaysLandsOnTheMainGroundSilently) {
    std::vector<std::string> offers;
    MakeReceiver("Basket", {0, 0, 10}, {3, 3}, ID::GROUNDSURFACE, &offers);
    auto* o = MakeObject("Fruit", {0, 0, 20}, {1, 1}, {});
    o->releasedClip = engine::AudioClip::Load("Audio/drop");
    o->OnReleased();
    // The basket lies right under the object, but with an empty filter it is not even asked.
    EXPECT_TRUE(offers.empty());
    EXPECT_FLOAT_EQ(o->Position().z, 50.0f * 4.5f / 4.0f);
    EXPECT_EQ(SoundsOf("drop"), 0);
    EXPECT_TRUE(OrvPlugin::Stub::RecordedEvents().empty());  // the floor is not reported
}

TEST_F(ObjectTest, HoverReceiverThatRefusesIsOfferedAgainInTheWalk) {
    std::vector<std::string> offers;
    auto* mouth = MakeReceiver("Mouth", {3, 0, 10}, {2, 2}, ID::CHARACTER_MOUTH, &offers);
    mouth->accept = false;
    auto* o = MakeObject("Cake", {0, 0, 20}, {1, 1}, {ID::CHARACTER_MOUTH});
    o->hoverKind = ID::CHARACTER_MOUTH;
    Down(0, {0, 0});
    Drag(0, {3, 0});
    // One second lets the object catch up with the finger and overlap the mouth; the drag alone
    // does not move it there.
    Step(60);
    EXPECT_EQ(o->hoverInteractor.get(), mouth);
    Up(0, {3, 0});
    // The first offer goes to the hovered receiver, the second comes from the ordinary walk over
    // the receivers below the object. A refusal therefore does not rule the mouth out.
    EXPECT_EQ(offers, (std::vector<std::string>{"Mouth", "Mouth"}));
    // The hover target is cleared on release even though it refused.
    EXPECT_EQ(o->hoverInteractor.get(), nullptr);
}

TEST_F(ObjectTest, QuickPressBothReleasesAndTaps) {
    std::vector<std::string> offers;
    MakeReceiver("Shelf", {0, 0, 10}, {3, 3}, ID::GROUNDSURFACE, &offers);
    auto* o = MakeObject("Jar", {0, 0, 20}, {1, 1}, {ID::GROUNDSURFACE});
    Down(0, {0, 0});
    // Two frames are well within the time of a tap. The release still offers the object to the
    // shelf once, so a tap handler must expect the object to have been let go already.
    Step(2);
    Up(0, {0, 0});
    EXPECT_EQ(offers.size(), 1u);
    EXPECT_EQ(o->taps, 1);
}

}  // namespace
