/*
 * Each test places a trolley on the ground floor of the scene, then calls its pointer, release or
 * container handlers directly instead of sending events through the room's input. Where the
 * outcome takes time, Step runs frames before parents, positions, drawing orders or the sound log
 * are checked. MakeTrolley builds the trolley and also stores its basket in the fixture, so it
 * must run before a test uses the basket.
 */
#include <gtest/gtest.h>

#include "game/core/ID.h"
#include "game/supermarket/FloorsFixture.h"
#include "game/supermarket/entity/IEShelf.h"
#include "game/supermarket/entity/IEShelfMembers.h"
#include "game/supermarket/object/IOTrolly.h"
#include "game/world/IEGroundSurface.h"

namespace {

using namespace testing_floors;
using SuperMarket::Entity::IETrollyContainer;
using SuperMarket::Object::IOTrolly;

/// A trolley (body 2 × 1.6, pivot at its centre) with its basket's container, in the ground
/// floor of the two-floor scene.
class TrollyTest : public FloorsTest {
protected:
    IOTrolly* trolley = nullptr;
    // Points at a component owned by its node. Every MakeTrolley call overwrites it, so after a
    // second trolley is made it refers to that one's basket.
    IETrollyContainer* basket = nullptr;

    // The basket is attached before the IOTrolly component, so it is already among the trolley's
    // children when that component wakes.
    IOTrolly* MakeTrolley(Vector3 pos) {
        Node* n = Box("Trolley", floors[0].node, pos, {2.0f, 1.6f});
        auto* sprite = n->AddComponent<engine::SpriteRenderer>();
        sprite->sortingOrder = 3;
        Node* inside = Box("Inside", n, {0.1f, 0.3f, -0.05f}, {1.6f, 1.0f});
        auto b = std::make_unique<IETrollyContainer>();
        b->localY = 0.0f;
        b->localZ = -0.1f;
        b->acceptInterateeSound = engine::AudioClip::Load("Audio/drop");
        basket = static_cast<IETrollyContainer*>(inside->AddComponent(std::move(b)));
        return n->AddComponent<IOTrolly>();
    }
};

TEST_F(TrollyTest, StartsUpAsAContainerForFloorWallAndLift) {
    trolley = MakeTrolley({-8.0f, -2.0f, 20.0f});
    EXPECT_EQ(trolley->id, Core::ID_Supermarket::TROLLY);
    EXPECT_TRUE(trolley->isContainer);
    EXPECT_TRUE(trolley->onReleaseFilter.IsMatch(Core::ID_Supermarket::GROUND));
    EXPECT_TRUE(trolley->onReleaseFilter.IsMatch(Core::ID_Supermarket::WALL));
    EXPECT_TRUE(trolley->onReleaseFilter.IsMatch(Core::ID_Supermarket::LIFT));
    EXPECT_FALSE(trolley->onReleaseFilter.IsMatch(Core::ID_Supermarket::GROUNDSURFACE));
    EXPECT_FALSE(trolley->onReleaseFilter.IsMatch(Core::ID_Supermarket::DUSTBIN));
    EXPECT_FALSE(trolley->onReleaseFilter.IsMatch(Core::ID_Supermarket::GIFTPAPER));
    EXPECT_TRUE(trolley->trollySound);
}

TEST_F(TrollyTest, GoodsInsideKeepTheirDrawingOrderAndTravelWithIt) {
    trolley = MakeTrolley({-8.0f, -2.0f, 20.0f});
    auto* good = Good("Box", {-8.0f, -1.4f, 5.0f});
    good->spriteRenderer->sortingOrder = 4;
    ASSERT_TRUE(basket->OnHandleInteractee(good));
    // Lets the good finish moving into the basket before its place is noted; otherwise that
    // movement would count as drift during the drag.
    Step(20);
    // In the trolley's own frame: a held trolley is drawn a little bigger, its goods with it.
    auto inTrolley = [&] {
        return trolley->node()->InverseTransformPoint(good->node()->position());
    };
    const Vector3 before = inTrolley();
    trolley->OnPointerDown({-8.0f, -2.0f}, 1);
    // Twenty drags of 0.2, a frame apart, take the pointer from x -8 to -4, where it is let go at
    // the end. The checks below run while the trolley is still held.
    for (int i = 1; i <= 20; ++i) {
        trolley->OnPointerDrag({-8.0f + 0.2f * static_cast<float>(i), -2.0f}, 1);
        Step();
    }
    EXPECT_EQ(good->Parent(), basket);
    EXPECT_EQ(good->spriteRenderer->sortingOrder, 4);
    EXPECT_EQ(trolley->node()->GetComponent<engine::SpriteRenderer>()->sortingOrder, 3);
    const Vector3 after = inTrolley();
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_NEAR(after.y, before.y, 1e-3f);
    EXPECT_GE(SoundsOf("Audio/trolly"), 1);
    trolley->OnPointerUp({-4.0f, -2.0f}, 1);
}

TEST_F(TrollyTest, RattlesOnlyWhilePushedAlong) {
    trolley = MakeTrolley({-8.0f, -2.0f, 20.0f});
    trolley->OnPointerDown({-8.0f, -2.0f}, 1);
    Step(40);  // held still
    EXPECT_EQ(SoundsOf("Audio/trolly"), 0);
    // A single move of 2 units. The log counts starts, so a sound that was started afresh in each
    // of the next five frames would give more than 1.
    trolley->OnPointerDrag({-6.0f, -2.0f}, 1);
    Step(5);
    EXPECT_EQ(SoundsOf("Audio/trolly"), 1);  // carried on, not restarted every frame
    trolley->OnPointerUp({-6.0f, -2.0f}, 1);
}

TEST_F(TrollyTest, GoesIntoTheLiftButNeverOntoAShelf) {
    trolley = MakeTrolley({0.0f, 0.2f, 20.0f});
    PutInLift({trolley});
    EXPECT_EQ(trolley->Parent(), floors[0].lift);

    // Over a shelf it is not offered to the shelf: the floor takes it.
    Node* s = Box("Shelf", floors[0].node, {-10.0f, 0.0f, 30.0f}, {4.0f, 2.0f});
    auto* shelf = s->AddComponent<SuperMarket::Entity::IEShelf>();
    auto* other = MakeTrolley({-10.0f, 0.3f, 20.0f});
    // Released without a press. At x -10 the trolley, 2 wide, lies within the shelf's width of 4,
    // so only its own rules keep it off.
    other->OnReleased();
    Step(30);
    EXPECT_NE(other->Parent(), shelf);
}

TEST_F(TrollyTest, ObjectsDroppedOntoItLandOnASurfaceBelowOrAtItsFoot) {
    trolley = MakeTrolley({-8.0f, -2.0f, 20.0f});
    // Below the trolley's bottom: refused.
    auto* low = Good("Low", {-8.0f, -3.5f, 5.0f});
    // The trolley's bottom is at -2 - 1.6 / 2 = -2.8, and this good's position, -3.5, is already
    // under it.
    EXPECT_FALSE(trolley->OnHandleInteractee(low));
    // Nothing below but the floor (skipped): dropped to the trolley's bottom, just in front.
    auto* free = Good("Free", {-8.0f, 2.0f, 5.0f});
    ASSERT_TRUE(trolley->OnHandleInteractee(free));
    Step(90);
    EXPECT_NEAR(free->Bottom(), trolley->Bottom(), 1e-3f);
    EXPECT_NEAR(free->node()->position().z, trolley->node()->position().z - 0.1f, 1e-3f);
    // A raised surface under the object takes it.
    Node* t = Box("Table", floors[0].node, {-12.0f, -1.0f, 30.0f}, {2.0f, 1.0f});
    auto* table = t->AddComponent<Core::Enitites::IEGroundSurface>();
    auto* onTable = Good("On Table", {-12.0f, 2.0f, 5.0f});
    // The good at x -12 is well clear of the trolley, whose left edge is at -9, so the surface is
    // looked for below the good and not below the trolley. The parent is set at once, with no
    // frames run.
    ASSERT_TRUE(trolley->OnHandleInteractee(onTable));
    EXPECT_EQ(onTable->Parent(), table);
}

}  // namespace
