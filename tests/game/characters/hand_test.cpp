// Hands: reaching for a hovering object, taking one object into the slot, the empty and
// holding arms, and a hand whose rig lacks its parts.
#include "game/characters/CharacterRoomFixture.h"

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "game/characters/IEEyes.h"
#include "game/world/IOSimple.h"

using namespace testing_characters;
using Core::Enitites::Character::IEEyes;
using Core::Enitites::Character::IEHand;

namespace {

// Holds the hands and the puppet of the ready-made character, because the two sides of a reach
// live in different places: a hand keeps what it holds, while the offset of its arm is written to
// the puppet.
class HandTest : public CharacterRoomTest {
protected:
    IEHand* left = nullptr;
    IEHand* right = nullptr;
    Puppet* puppet = nullptr;

    void SetUp() override {
        CharacterRoomTest::SetUp();
        // Part follows the found node without a check, so a rig path that has changed crashes here
        // in SetUp instead of failing an expectation.
        left = Part<IEHand>("Body/Hands/Left");
        right = Part<IEHand>("Body/Hands/Right");
        puppet = character->GetComponent<Puppet>();
    }
    IOSimple* Plain(const std::string& name, Vector3 pos) {
        return Good<IOSimple>(name, pos, {0.5f, 0.5f});
    }
    // The centre of the hand's collider in world space, read anew at each call. It is a point that
    // a drag can rest on and still overlap the hand.
    Vector2 Over(IEHand* h) const {
        const engine::Bounds b = h->MainCollider()->bounds();
        return {b.center.x, b.center.y};
    }
    // True only when the empty arm is off and the holding arm is on. A false result therefore also
    // covers both arms shown or both hidden. It reads each node's own switch, so a hidden parent
    // does not matter.
    bool Holding(const char* side) const {
        const Node* hand = character->node()->Find(std::string("Body/Hands/") + side);
        return !hand->Find("Empty State")->activeSelf() &&
               hand->Find("Holding State")->activeSelf();
    }
};

TEST_F(HandTest, AHoveringObjectIsReachedForAndTakenIntoTheSlotOnRelease) {
    IOSimple* apple = Plain("Apple", {4, 0, 5});
    // The drag ends without a release, so the next checks see the hover alone: the hand is the
    // target and just its own side of the puppet has an offset.
    DragTo(apple, Over(left));
    EXPECT_EQ(apple->hoverInteractor.get(), left);
    EXPECT_EQ(puppet->leftHandOffset, IOSimple::LEFT_HAND_OFFSET);
    EXPECT_EQ(puppet->rightHandOffset, 0.0f);

    Up(0, Over(left));
    EXPECT_EQ(left->holdingObject.get(), apple);
    // There are two links to check: the entity's parent is the hand, but its node hangs below the
    // slot.
    EXPECT_EQ(apple->Parent(), left);
    EXPECT_EQ(apple->node()->parent(),
              character->node()->Find("Body/Hands/Left/Holding State/Slot"));
    EXPECT_TRUE(Holding("Left"));
    EXPECT_FALSE(Holding("Right"));
    EXPECT_EQ(apple->GetComponent<engine::SpriteRenderer>()->sortingOrder,
              IEHand::HELD_SORTING_ORDER);
    EXPECT_EQ(Sounds("Audio/drop", "Hands/Left"), 1);
    Step(15);  // the 0.2 s glide into the slot
    EXPECT_NEAR(apple->node()->localPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(apple->node()->localPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(apple->node()->localPosition().z, 0.0f, 1e-4f);
    // The object rests in the slot, away from the hand's box: the reach has ended.
    EXPECT_EQ(puppet->leftHandOffset, 0.0f);
}

TEST_F(HandTest, AFullHandRefusesAndTheSecondObjectFallsToTheFloor) {
    IOSimple* apple = Plain("Apple", {4, 0, 5});
    DragTo(apple, Over(left));
    Up(0, Over(left));
    Step(20);
    // Made where the apple started. That one is in the slot by now, so the press at (4, 0) finds
    // the pear.
    IOSimple* pear = Plain("Pear", {4, 0, 5});
    DragTo(pear, Over(left));
    Up(0, Over(left));
    EXPECT_EQ(left->holdingObject.get(), apple);
    // A refused object gets no entity parent, and its node is back directly under the room.
    EXPECT_EQ(pear->Parent(), nullptr);
    EXPECT_EQ(pear->node()->parent(), roomNode);
}

TEST_F(HandTest, PickingTheHeldObjectUpRestoresTheEmptyArmAtOnce) {
    IOSimple* apple = Plain("Apple", {4, 0, 5});
    DragTo(apple, Over(right));
    Up(0, Over(right));
    Step(20);
    ASSERT_TRUE(Holding("Right"));
    // Another entity leaving the hand changes nothing.
    auto* stray = MakeObject<IOSimple>("Stray", {20, 20, 5});
    // The stray is made a child of the hand without being offered to it, so that taking it away
    // again tests the leaving of something that is not held.
    stray->SetParent(right, nullptr);
    right->holdingObject = apple;  // a non-object child would clear it; an object keeps one
    stray->SetParent(nullptr, nullptr);
    EXPECT_TRUE(Holding("Right"));
    EXPECT_EQ(right->holdingObject.get(), apple);

    const Vector3 p = apple->node()->position();
    // No frame is stepped between this press and the checks: the pick-up itself must swap the arms
    // and clear the held object.
    Down(0, {p.x, p.y});
    EXPECT_TRUE(apple->IsSelected());
    EXPECT_FALSE(Holding("Right"));
    EXPECT_FALSE(right->holdingObject);
    // Empty again: the hand takes the next object (taken away for longer than the
    // lift's wait first, so it is not raised above the finger).
    Drag(0, {4, 0});
    Step(40);
    Drag(0, Over(right));
    Step(90);
    Up(0, Over(right));
    Step(20);
    EXPECT_EQ(right->holdingObject.get(), apple);
}

TEST_F(HandTest, TheReachEndsInTheFirstFrameTheObjectNoLongerOverlapsTheHand) {
    IOSimple* apple = Plain("Apple", {4, 0, 5});
    DragTo(apple, Over(right));
    ASSERT_EQ(puppet->rightHandOffset, IOSimple::RIGHT_HAND_OFFSET);
    Drag(0, {4, 0});
    int frames = 0;
    // Stepping one frame at a time stops right after the move that ended the overlap, so the
    // single Step below is the one that must drop the reach. The limit of 60 turns an object that
    // never leaves into a failure instead of an endless loop.
    while (apple->IsOverlapAABB(right) && frames < 60) {
        Step();
        ++frames;
    }
    ASSERT_LT(frames, 60);
    EXPECT_EQ(puppet->rightHandOffset, IOSimple::RIGHT_HAND_OFFSET);  // not yet updated
    Step();
    // Still in the finger's grip, so the reach ended by leaving the hand and not by a release.
    EXPECT_TRUE(apple->IsSelected());
    EXPECT_EQ(puppet->rightHandOffset, 0.0f);
}

TEST_F(HandTest, SidesKindsAndTheSlotsDrawingGroup) {
    EXPECT_EQ(left->id, ID::CHARACTER_HAND);
    EXPECT_TRUE(left->isLeftHand);
    EXPECT_FALSE(right->isLeftHand);
    ASSERT_TRUE(left->sortingGroup);
    EXPECT_EQ(left->sortingGroup->sortingOrder, IEHand::SLOT_SORTING_ORDER);
    EXPECT_EQ(left->sortingGroup->node(), left->holdingSlot.get());

    // An eyes-hand is a hand of kind CHARACTER_EYES; a name other than exactly "Left" is a
    // right hand; a group set in the editor is kept.
    Node* n = Node::Create("left", character->node()->Find("Body"));
    // Box, slot and group are in place before the hand is added, because the checks read what it
    // found straight after AddComponent, with no frame between.
    n->AddComponent<engine::BoxCollider2D>();
    Node* slot = Node::Create("Slot", Node::Create("Holding State", n));
    Node::Create("Empty State", n);
    auto* group = slot->AddComponent<engine::SortingGroup>();
    group->sortingOrder = 7;
    auto* eyes = n->AddComponent<IEEyes>();
    EXPECT_EQ(eyes->id, ID::CHARACTER_EYES);
    EXPECT_FALSE(eyes->isLeftHand);
    EXPECT_EQ(eyes->sortingGroup.get(), group);
    EXPECT_EQ(group->sortingOrder, 7);
}

TEST_F(HandTest, AHandWithoutArmStatesOrPuppetSaysSoAndStillHolds) {
    // Emptied first, so that the error found below comes from this hand.
    engine::Log::Reset();
    Node* n = Node::Create("Left", roomNode);
    n->SetPosition({-6, -2, 10});
    n->AddComponent<engine::BoxCollider2D>()->SetSize({1, 1});
    auto* hand = n->AddComponent<IEHand>();
    EXPECT_TRUE(engine::Log::ContainsError("IEHand Room/Left"));
    ASSERT_TRUE(hand->holdingSlot);
    // With no Holding State to look under, the slot sits directly on the hand's node.
    EXPECT_EQ(hand->holdingSlot->parent(), n);

    IOSimple* apple = Plain("Apple", {-3, 0, 5});
    DragTo(apple, {-6, -2});
    Up(0, {-6, -2});
    Step(20);
    EXPECT_EQ(hand->holdingObject.get(), apple);
    // Called directly with an object held and no puppet to write an offset to; it has to get
    // through without one.
    hand->IEUpdate();
}

TEST_F(HandTest, TheCharacterRegistersItsHandsAndFirstHeadEyesAndMouthWithItsRoom) {
    // Built outside any room: nothing below it is registered yet.
    Node* n = engine::Engine::Instance().AttachRoot(BuildCharacter("Pink", {5, -3, 10}), 1);
    // A second head, added after the rig's own. The list below names just Top, so the first one
    // found wins.
    Node* spare = Node::Create("Spare Head", n->Find("Body"));
    spare->AddComponent<engine::BoxCollider2D>();
    auto* spareHead = spare->AddComponent<Core::Enitites::Character::IEHead>();
    auto* c = n->GetComponent<IOCharacter>();
    ASSERT_EQ(c->GetISystem(), nullptr);
    std::vector<std::string> order;
    for (IEntity* part : c->BodyParts())
        order.push_back(part->node()->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Left", "Right", "Top", "Glasses", "Mouth"}));

    n->SetParent(roomNode, true);
    // Called by hand after the move into the room; the lookups by instance id below depend on it.
    c->SetISystem();
    for (IEntity* part : c->BodyParts())
        EXPECT_EQ(room->GetIEntityByInstanceId(part->GetIEInstanceID()), part)
            << part->node()->Path();
    EXPECT_EQ(room->GetIEntityByInstanceId(spareHead->GetIEInstanceID()), nullptr);
}

}  // namespace
