#include <gtest/gtest.h>

#include "game/core/ID.h"
#include "game/supermarket/FloorsFixture.h"

namespace {

using namespace testing_floors;

class LiftTest : public FloorsTest {};

bool IsParcel(IOSceneSwitch* s, IObject* o) {
    for (const auto& p : s->parcels)
        if (p.get() == o) return true;
    return false;
}

TEST_F(LiftTest, PassengersAreItsChildrenAndTheParcelsOfItsSwitch) {
    Floor& g = floors[0];
    // Apart, so that the good does not end up in the monster's hand.
    auto* good = Good("Box", {1.0f, 0.0f, 5.0f});
    auto* monster = Monster("Blue", {-0.9f, -0.5f, 5.0f});
    PutInLift({good, monster});
    EXPECT_EQ(good->Parent(), g.lift);
    EXPECT_EQ(monster->Parent(), g.lift);
    ASSERT_EQ(g.lift->iObjects.size(), 2u);
    EXPECT_TRUE(IsParcel(g.liftSwitch, good));
    EXPECT_TRUE(IsParcel(g.liftSwitch, monster));
    // Both stand on the car's floor line, whatever their pivot.
    EXPECT_NEAR(good->Bottom(), g.lift->node()->position().y - 1.9f, 1e-3f);
    EXPECT_NEAR(monster->Bottom(), g.lift->node()->position().y - 1.9f, 1e-3f);

    // Taken out again: no longer a passenger, not carried.
    good->OnPointerDown({1.0f, -0.9f}, 1);
    EXPECT_NE(good->Parent(), g.lift);
    EXPECT_FALSE(IsParcel(g.liftSwitch, good));
    good->OnPointerDrag({-8.0f, -3.0f}, 1);
    Step(40);
    good->OnPointerUp({-8.0f, -3.0f}, 1);
    EXPECT_FALSE(IsParcel(g.liftSwitch, good));
    ASSERT_EQ(g.lift->iObjects.size(), 1u);
    EXPECT_EQ(g.lift->iObjects[0].get(), monster);
}

TEST_F(LiftTest, AClosedDoorMakesPassengersUntouchableAndTakesNothing) {
    Floor& g = floors[0];
    auto* monster = Monster("Blue", {-0.9f, -0.5f, 5.0f});
    PutInLift({monster});
    ASSERT_TRUE(monster->TouchCollider()->enabled());
    g.door->OnTap({100, 100}, 0);  // close
    EXPECT_FALSE(g.door->IsDoorOpen());
    EXPECT_FALSE(monster->TouchCollider()->enabled());
    EXPECT_FALSE(g.lift->MainCollider()->enabled());
    // A good let go over the closed lift goes to the floor instead.
    auto* good = Good("Box", {1.0f, 0.0f, 5.0f});
    good->OnReleased();
    Step(30);
    EXPECT_EQ(good->Parent(), nullptr);
    EXPECT_TRUE(g.lift->iObjects.size() == 1u);
    g.door->OnTap({100, 100}, 0);  // open again
    EXPECT_TRUE(monster->TouchCollider()->enabled());
}

TEST_F(LiftTest, EscalatorBringsARiderToTheFootThenRidesItToTheTop) {
    // Released below the foot and to its right: still taken, brought to the foot first.
    auto* rider = Monster("Blue", {12.0f, -4.5f, 5.0f});
    rider->OnReleased();
    EXPECT_EQ(rider->Parent(), escalator);
    EXPECT_FLOAT_EQ(rider->node()->position().z, 8.0f);  // the foot's depth at once
    EXPECT_TRUE(escalatorSign->parcels.empty());
    Step(9);
    EXPECT_TRUE(escalatorSign->parcels.empty());
    Step(2);
    EXPECT_NEAR(rider->node()->position().x, 7.0f, 0.1f);
    EXPECT_NEAR(rider->Bottom(), -2.5f, 0.1f);
    ASSERT_EQ(escalatorSign->parcels.size(), 1u);
    EXPECT_EQ(SoundsOf("Audio/escalator"), 1);

    // A second rider on the way up meanwhile makes its own approach and ride.
    Step(50);
    const float firstX = rider->node()->position().x;
    EXPECT_GT(firstX, 8.5f);
    EXPECT_LT(firstX, 12.0f);
    auto* second = Monster("Green", {9.0f, 0.0f, 5.0f});
    second->OnReleased();
    Step(11);
    EXPECT_NEAR(second->node()->position().x, 7.0f, 0.1f);
    EXPECT_EQ(escalatorSign->parcels.size(), 2u);
    Step(60);
    EXPECT_NEAR(rider->node()->position().x, 13.0f, 1e-3f);
    EXPECT_NEAR(rider->Bottom(), 1.0f, 1e-3f);
    EXPECT_LT(second->node()->position().x, 13.0f);
    Step(50);
    EXPECT_NEAR(second->node()->position().x, 13.0f, 1e-3f);
    EXPECT_EQ(rider->Parent(), escalator);  // it waits at the top
}

TEST_F(LiftTest, ARiderTakenOffTheEscalatorDoesNotTravel) {
    auto* rider = Monster("Blue", {8.0f, -2.0f, 5.0f});
    rider->OnReleased();
    Step(40);
    ASSERT_EQ(escalatorSign->parcels.size(), 1u);
    rider->OnPointerDown({8.0f, 0.0f}, 1);
    EXPECT_TRUE(escalatorSign->parcels.empty());
    rider->OnPointerUp({-10.0f, -2.0f}, 1);
}

TEST_F(LiftTest, GoodsAreNotTakenByTheEscalator) {
    auto* good = Good("Box", {10.0f, -2.0f, 5.0f});
    good->OnReleased();
    Step(30);
    EXPECT_NE(good->Parent(), escalator);
    EXPECT_TRUE(escalatorSign->parcels.empty());
}

TEST_F(LiftTest, EscalatorWithoutItsEndsSaysSoAndTakesNobody) {
    Node* e = Box("Broken Escalator", floors[0].node, {-12.0f, -1.0f, 8.0f}, {4.0f, 8.0f});
    auto* broken = e->AddComponent<IEElevator>();
    EXPECT_TRUE(engine::Log::ContainsError("Broken Escalator: no moveFrom or moveTo"));
    auto* rider = Monster("Blue", {-12.0f, -2.0f, 5.0f});
    EXPECT_FALSE(broken->OnHandleInteractee(rider));
    rider->OnReleased();
    EXPECT_NE(rider->Parent(), broken);
}

}  // namespace
