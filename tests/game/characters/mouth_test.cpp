// Mouths: opening for food and drink dragged over them, eating and chewing, drinking a full
// vessel during the drag, and a mouth whose rig lacks its parts.
#include "game/characters/CharacterRoomFixture.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "game/characters/IEMouth.h"
#include "game/supermarket/object/IODrinkingObject.h"
#include "game/supermarket/object/IOFood.h"

using namespace testing_characters;
using Core::Enitites::Character::IECharacterMouth;
using Core::Enitites::Character::IEMouth;
using SuperMarket::Object::IOCandy;
using SuperMarket::Object::IOCup;
using SuperMarket::Object::IOFood;
using SuperMarket::Object::IOSuperMarketFruit;

namespace {

// Most tests drag real goods over the character's own mouth. Those about the base class or an
// incomplete rig build a second mouth and call its handlers or its update themselves where exact
// frames matter.
class MouthTest : public CharacterRoomTest {
protected:
    IECharacterMouth* mouth = nullptr;

    void SetUp() override {
        CharacterRoomTest::SetUp();
        mouth = Part<IECharacterMouth>("Body/Head/Face/Mouth");
    }
    /// Food or a vessel (vessels fill and empty through an animator of their own).
    template <class T>
    T* Edible(const std::string& name, Vector3 pos) {
        // Gives the node two clips of half a second, anim0 for filling and anim1 for emptying.
        // Food gets them too, which keeps one helper for both.
        auto animator = [](Node* n) {
            n->AddComponent<engine::Animator>()->states =
                nlohmann::json{{"anim0", {{"length", 0.5}}}, {"anim1", {{"length", 0.5}}}};
        };
        return Good<T>(name, pos, {0.5f, 0.5f}, animator, [](T&) {});
    }
    // A fixed point in the room, so it is right only while the character stands at its starting
    // place. The cup test moves the character after its last use of this point.
    Vector2 OverMouth() const { return {0.0f, -0.9f}; }
    // Open and Closed read two separate nodes, so one being true does not prove the other false;
    // tests that care check both.
    bool Open() const { return Shown(character->node(), "Body/Head/Face/Mouth/Open State"); }
    bool Closed() const { return Shown(character->node(), "Body/Head/Face/Mouth/Closed State"); }
};

TEST_F(MouthTest, OpensWhileFoodHoversAndClosesInTheFrameAfterItLeaves) {
    auto* banana = Edible<IOSuperMarketFruit>("Banana", {4, 0, 5});
    ASSERT_TRUE(Closed());
    DragTo(banana, OverMouth());
    EXPECT_TRUE(Open());
    EXPECT_FALSE(Closed());
    EXPECT_EQ(banana->hoverInteractor.get(), nullptr);  // a mouth is never the hover target
    Drag(0, {4, 0});
    int frames = 0;
    // Stops after the move that ended the overlap. The mouth is still open then, and the one Step
    // that follows has to close it.
    while (banana->IsOverlapAABB(mouth) && frames < 60) {
        Step();
        ++frames;
    }
    ASSERT_LT(frames, 60);
    EXPECT_TRUE(Open());
    Step();
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(Open());
}

TEST_F(MouthTest, ReleasedFoodIsEatenChewedForOnePointFourSecondsAndComesBack) {
    auto* banana = Edible<IOSuperMarketFruit>("Banana", {4, 0, 5});
    // Kept before the drag, because the eaten fruit comes back to where it was picked up, x = 4,
    // and not to the mouth.
    const Vector3 start = banana->node()->position();
    DragTo(banana, OverMouth());
    Up(0, OverMouth());
    EXPECT_EQ(banana->Parent(), mouth);
    EXPECT_TRUE(banana->IsConsumed());
    // Eaten food is hidden by its alpha and stays alive as a child of the mouth, so that it can
    // come back.
    EXPECT_EQ(banana->GetComponent<engine::SpriteRenderer>()->color.a, 0.0f);
    EXPECT_TRUE(Shown(mouth->node(), "Eating Animation"));
    EXPECT_EQ(Sounds("Audio/eating"), 1);
    EXPECT_EQ(Sounds("Audio/eating sound"), 1);

    // One setting per 0.2 s, alternating from open, and closed at the end.
    std::vector<std::pair<int, bool>> settings = {{0, Open()}};
    for (int f = 1; f <= 120; ++f) {
        Step();
        if (Open() != settings.back().second) settings.push_back({f, Open()});
    }
    // The starting entry and seven changes: 7 × 0.2 s = 1.4 s. Even entries are open, so the last
    // one, number 7, is closed.
    ASSERT_EQ(settings.size(), 8u);
    for (size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(settings[i].second, i % 2 == 0) << i;
        // A change can show only on a whole frame, hence the slack of one and a half frames.
        EXPECT_NEAR(settings[i].first * DT, 0.2f * static_cast<float>(i), 1.5f * DT) << i;
    }
    EXPECT_TRUE(Closed());
    // Chewing has ended and the mouth is shut, yet the meal still counts as going on.
    EXPECT_TRUE(mouth->isEating);
    EXPECT_FALSE(Shown(mouth->node(), "Eating Animation"));  // shown for one second

    Step(static_cast<int>(3.7f / DT));  // 5 s after the meal
    EXPECT_FALSE(banana->IsConsumed());
    EXPECT_EQ(banana->GetComponent<engine::SpriteRenderer>()->color.a, 1.0f);
    EXPECT_EQ(banana->Parent(), nullptr);
    EXPECT_NEAR(banana->node()->position().x, start.x, 1e-3f);
    EXPECT_TRUE(Closed());
}

TEST_F(MouthTest, OnlyFoodIsEatenAndTheBaseMouthRefusesCandy) {
    struct Case {
        IObject* good;
        bool eaten;
    };
    // Offered one after another with no frame between, so a mouth that is already eating still
    // accepts more food. The goods lie far away: the handler does not ask for an overlap.
    const Case cases[] = {
        {Edible<IOCandy>("Candy", {20, 20, 5}), true},
        {Edible<IOFood>("Cake", {20, 20, 5}), true},
        {Edible<IOSuperMarketFruit>("Pear", {20, 20, 5}), true},
        {Edible<IOCup>("Cup", {20, 20, 5}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mouth->OnHandleInteractee(c.good), c.eaten) << c.good->node()->name;

    Node* n = Node::Create("Plain Mouth", roomNode);
    n->AddComponent<engine::BoxCollider2D>();
    auto* plain = n->AddComponent<IEMouth>();
    auto* candy = Edible<IOCandy>("Candy 2", {20, 20, 5});
    auto* fruit = Edible<IOSuperMarketFruit>("Fruit 2", {20, 20, 5});
    auto* cake = Edible<IOFood>("Cake 2", {20, 20, 5});
    // The same kind of good that the character's mouth has just eaten above.
    EXPECT_FALSE(plain->OnHandleInteractee(candy));
    EXPECT_TRUE(plain->OnHandleInteractee(fruit));
    EXPECT_TRUE(plain->OnHandleInteractee(cake));
    EXPECT_TRUE(cake->IsConsumed());
    EXPECT_EQ(cake->Parent(), nullptr);  // the base mouth leaves it where it was released
}

TEST_F(MouthTest, TheBaseMouthClosesOnTheEleventhFrameAfterTheLastHover) {
    // Placed below the character's face, so that this mouth works the same puppet and Open() and
    // Closed() show its effect.
    Node* n = Node::Create("Plain Mouth", character->node()->Find("Body/Head/Face"));
    n->AddComponent<engine::BoxCollider2D>();
    auto* plain = n->AddComponent<IEMouth>();
    auto* cake = Edible<IOFood>("Cake", {20, 20, 5});
    auto* cup = Edible<IOCup>("Cup", {20, 20, 5});
    auto* glass = Edible<SuperMarket::Object::IOGlass>("Glass", {20, 20, 5});
    plain->OnDrinkableHover(cup);  // only a glass opens the base mouth
    EXPECT_TRUE(Closed());
    plain->OnDrinkableHover(glass);
    EXPECT_TRUE(Open());
    plain->OnEatableHover(cake);
    EXPECT_EQ(plain->eatable.get(), cake);
    // Frames are counted by calling the update by hand. Without Step the character's own mouth
    // does not run and cannot change the result.
    for (int frame = 1; frame <= 10; ++frame) {
        plain->IEUpdate();
        EXPECT_TRUE(Open()) << frame;
    }
    plain->IEUpdate();
    EXPECT_TRUE(Closed());
}

TEST_F(MouthTest, AnEmptyCupOnlyOpensTheMouthAFullOneIsDrunkDuringTheDrag) {
    auto* cup = Edible<IOCup>("Cup", {4, 0, 5});
    DragTo(cup, OverMouth());
    EXPECT_TRUE(Open());
    // A new cup counts as already drunk, so hovering gives no parent, tilt or sound.
    EXPECT_TRUE(cup->drank);
    EXPECT_EQ(cup->Parent(), nullptr);
    EXPECT_EQ(cup->node()->rotation(), 0.0f);
    EXPECT_EQ(Sounds("Audio/drinking juice sound"), 0);
    // A cup released on a mouth is refused: it falls through to the floor.
    EXPECT_FALSE(mouth->OnHandleInteractee(cup));
    Drag(0, {4, 0});
    Step(60);
    Up(0, {4, 0});
    Step(40);

    cup->PlayAnim0();  // filled at the drinks machine
    // Filling clears the flag at once, before the clip has run, so the cup can be drunk on the
    // next drag.
    ASSERT_FALSE(cup->drank);
    Down(0, {4, 0});
    Drag(0, OverMouth());
    int frames = 0;
    // Becoming the cup's parent is the sign that the mouth has begun to drink; the loop stops in
    // that frame, while the tilt is still on.
    while (cup->Parent() != mouth && frames < 90) {
        Step();
        ++frames;
    }
    ASSERT_LT(frames, 90);
    EXPECT_TRUE(cup->IsSelected());  // drunk without a release
    // Set again as drinking begins. The cup stays over the mouth, and being empty now it is not
    // drunk a second time below.
    EXPECT_TRUE(cup->drank);
    EXPECT_NEAR(cup->node()->rotation(), IECharacterMouth::DRINK_TILT, 1e-3f);
    EXPECT_EQ(cup->GetComponent<engine::SpriteRenderer>()->sortingOrder,
              IECharacterMouth::DRINK_SORTING_ORDER);
    EXPECT_EQ(cup->animator->currentState(), "anim1");
    EXPECT_EQ(Sounds("Audio/drinking juice sound"), 1);
    EXPECT_TRUE(Open());

    Step(static_cast<int>(1.1f / DT));  // upright again a second later; not drunk again
    EXPECT_NEAR(cup->node()->rotation(), 0.0f, 1e-3f);
    EXPECT_EQ(Sounds("Audio/drinking juice sound"), 1);

    // Put down on the floor, the cup is no longer a part of the character.
    Drag(0, {4, -2});
    Step(60);
    Up(0, {4, -2});
    Step();
    EXPECT_EQ(cup->Parent(), nullptr);
    EXPECT_EQ(cup->node()->parent(), roomNode);
    // If the cup still hung on the character, this move would carry it from x = 4 to about 1.
    character->node()->Translate({-3, 0, 0});
    EXPECT_NEAR(cup->node()->position().x, 4.0f, 0.3f);
}

TEST_F(MouthTest, AMouthWithoutEatingAnimationOrPuppetSaysSoAndStillEats) {
    engine::Log::Reset();
    // Directly under the room, so there is no character above it to supply a puppet.
    Node* n = Node::Create("Lonely Mouth", roomNode);
    n->SetPosition({-6, -2, 10});
    n->AddComponent<engine::BoxCollider2D>()->SetSize({1, 1});
    auto* lonely = n->AddComponent<IECharacterMouth>();
    EXPECT_TRUE(
        engine::Log::ContainsError("Room/Lonely Mouth (IECharacterMouth): no \"Eating "
                                   "Animation\" child"));
    EXPECT_TRUE(engine::Log::ContainsError("Room/Lonely Mouth (IECharacterMouth): no Puppet"));
    auto* candy = Edible<IOCandy>("Candy", {-3, 0, 5});
    DragTo(candy, {-6, -2});
    Up(0, {-6, -2});
    EXPECT_EQ(candy->Parent(), lonely);
    EXPECT_TRUE(candy->IsConsumed());
    // Lets the timed steps of the meal run with neither animation nor puppet there, before one
    // more direct update.
    Step(100);
    lonely->IEUpdate();
}

}  // namespace
