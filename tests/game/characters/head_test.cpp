// Head and eyes: one hat on the head near where it was dropped, one pair of glasses centred on
// the eyes, both drawn above the face, wherever over the part they were released.
#include "game/characters/CharacterRoomFixture.h"

#include "engine/audio/Audio.h"
#include "engine/render/Sprite.h"
#include "game/characters/IECharacterEyes.h"
#include "game/characters/IEHead.h"
#include "game/supermarket/object/IOHats.h"
#include "game/supermarket/object/IOPlainGoods.h"

using namespace testing_characters;
using Core::Enitites::Character::IECharacterEyes;
using Core::Enitites::Character::IEHead;
using SuperMarket::Object::IOEyeGlass;
using SuperMarket::Object::IOHats;

namespace {

class HeadTest : public CharacterRoomTest {
protected:
    IEHead* head = nullptr;
    IECharacterEyes* eyes = nullptr;

    void SetUp() override {
        CharacterRoomTest::SetUp();
        head = Part<IEHead>("Body/Head/Top");
        eyes = Part<IECharacterEyes>("Body/Head/Face/Glasses");
    }
    IOHats* Hat(const std::string& name, Vector3 pos, bool canGoOnHead = true) {
        return Good<IOHats>(
            name, pos, {0.9f, 0.6f}, [](Node*) {}, [&](IOHats& h) { h.canGoOnHead = canGoOnHead; });
    }
    IOEyeGlass* Glasses(const std::string& name, Vector3 pos) {
        return Good<IOEyeGlass>(name, pos, {0.9f, 0.35f});
    }
    /// Drags the good from far away to `at` and lets go there.
    void Release(IObject* o, Vector2 at) {
        const Vector3 p = o->node()->position();
        Down(0, {p.x, p.y});
        Drag(0, at);
        Step(90);
        Up(0, at);
        Step(40);
    }
    static int SortingOrder(IObject* o) {
        return o->GetComponent<engine::SpriteRenderer>()->sortingOrder;
    }
};

TEST_F(HeadTest, AHatIsWornNearItsDropPointAndDrawnAboveTheFace) {
    auto* hat = Hat("Hat", {5, 2, 5});
    Release(hat, {0.5f, 0.2f});
    ASSERT_EQ(hat->Parent(), head);
    // Within ±5 % of the head's width from its centre, on the head's line.
    EXPECT_NEAR(hat->node()->localPosition().x, 1.4f / 2.0f * 0.1f, 1e-4f);
    EXPECT_NEAR(hat->node()->localPosition().y, head->localY, 1e-4f);
    EXPECT_NEAR(hat->node()->localPosition().z, head->localZ - head->dz, 1e-4f);
    EXPECT_EQ(SortingOrder(hat), IEHead::WORN_SORTING_ORDER);
    EXPECT_EQ(Sounds("Audio/drop", "Head/Top"), 1);

    // Picked up again it is an ordinary good: drawing order 0, and the head is free.
    const Vector3 p = hat->node()->position();
    Down(0, {p.x, p.y});
    EXPECT_EQ(hat->Parent(), nullptr);
    EXPECT_EQ(SortingOrder(hat), 0);
    Up(0, {p.x, p.y});
}

TEST_F(HeadTest, OneHatAtATimeAndOnlyHatsThatMayGoOnAHead) {
    auto* worn = Hat("Worn", {20, 20, 5});
    auto* second = Hat("Second", {20, 20, 5});
    auto* standOnly = Hat("Stand Only", {20, 20, 5}, false);
    auto* glasses = Glasses("Glasses", {20, 20, 5});
    EXPECT_FALSE(head->OnHandleInteractee(standOnly));
    EXPECT_FALSE(head->OnHandleInteractee(glasses));
    EXPECT_TRUE(head->OnHandleInteractee(worn));  // far below the head: no height test
    EXPECT_FALSE(head->OnHandleInteractee(second));
    EXPECT_EQ(second->Parent(), nullptr);
}

TEST_F(HeadTest, GlassesEndCentredOnTheEyesWhereverTheyWereReleased) {
    auto* glasses = Glasses("Glasses", {5, 2, 5});
    Release(glasses, {0.45f, -0.4f});
    ASSERT_EQ(glasses->Parent(), eyes);
    EXPECT_NEAR(glasses->node()->localPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(glasses->node()->localPosition().y, eyes->localY, 1e-4f);
    EXPECT_EQ(SortingOrder(glasses), IECharacterEyes::WORN_SORTING_ORDER);

    auto* more = Glasses("More Glasses", {20, 20, 5});
    auto* hat = Hat("Hat", {20, 20, 5});
    EXPECT_FALSE(eyes->OnHandleInteractee(more));
    EXPECT_FALSE(eyes->OnHandleInteractee(hat));
}

}  // namespace
