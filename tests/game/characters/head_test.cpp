// Head and eyes: one hat on the head near where it was dropped, one pair of glasses centred on
// the eyes, both drawn above the face, wherever over the part they were released.
#include "game/characters/CharacterFixture.h"
#include "game/support/RoomFixture.h"

#include "engine/audio/Audio.h"
#include "engine/render/Sprite.h"
#include "game/characters/IECharacterEyes.h"
#include "game/characters/IEHead.h"
#include "game/supermarket/object/IOHats.h"
#include "game/supermarket/object/IOPlainGoods.h"

using namespace testing_room;
using namespace testing_characters;
using Core::Enitites::Character::IECharacterEyes;
using Core::Enitites::Character::IEHead;
using SuperMarket::Object::IOEyeGlass;
using SuperMarket::Object::IOHats;

namespace {

class HeadTest : public RoomTest {
protected:
    IOCharacter* character = nullptr;
    IEHead* head = nullptr;
    IECharacterEyes* eyes = nullptr;

    void SetUp() override {
        RoomTest::SetUp();
        Step();  // the room's first frame is done: what is made from here on stays put
        character = AddCharacter(roomNode, "Blue", {0, -3, 10});
        head = character->node()->Find("Body/Head/Top")->GetComponent<IEHead>();
        eyes = character->node()->Find("Body/Head/Face/Glasses")->GetComponent<IECharacterEyes>();
        engine::ClearSoundLog();
    }
    template <class T>
    T* Good(const std::string& name, Vector3 pos, bool canGoOnHead = true) {
        Node* n = Node::Create(name, roomNode);
        n->SetPosition(pos);
        n->AddComponent<engine::BoxCollider2D>()->SetSize({0.6f, 0.4f});
        n->AddComponent<engine::SpriteRenderer>();
        auto good = std::make_unique<T>();
        if constexpr (std::is_same_v<T, IOHats>) good->canGoOnHead = canGoOnHead;
        return static_cast<T*>(n->AddComponent(std::move(good)));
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
    auto* hat = Good<IOHats>("Hat", {5, 2, 5});
    Release(hat, {0.5f, 0.2f});
    ASSERT_EQ(hat->Parent(), head);
    // Within ±5 % of the head's width from its centre, on the head's line.
    EXPECT_NEAR(hat->node()->localPosition().x, 1.4f / 2.0f * 0.1f, 1e-4f);
    EXPECT_NEAR(hat->node()->localPosition().y, head->localY, 1e-4f);
    EXPECT_NEAR(hat->node()->localPosition().z, head->localZ - head->dz, 1e-4f);
    EXPECT_EQ(SortingOrder(hat), IEHead::WORN_SORTING_ORDER);
    bool dropSound = false;
    for (const auto& s : engine::SoundLog())
        dropSound =
            dropSound || (s.node.find("Head/Top") != std::string::npos && s.clip == "Audio/drop");
    EXPECT_TRUE(dropSound);

    // Picked up again it is an ordinary good: drawing order 0, and the head is free.
    const Vector3 p = hat->node()->position();
    Down(0, {p.x, p.y});
    EXPECT_EQ(hat->Parent(), nullptr);
    EXPECT_EQ(SortingOrder(hat), 0);
    Up(0, {p.x, p.y});
}

TEST_F(HeadTest, OneHatAtATimeAndOnlyHatsThatMayGoOnAHead) {
    auto* worn = Good<IOHats>("Worn", {20, 20, 5});
    auto* second = Good<IOHats>("Second", {20, 20, 5});
    auto* standOnly = Good<IOHats>("Stand Only", {20, 20, 5}, false);
    auto* glasses = Good<IOEyeGlass>("Glasses", {20, 20, 5});
    EXPECT_FALSE(head->OnHandleInteractee(standOnly));
    EXPECT_FALSE(head->OnHandleInteractee(glasses));
    EXPECT_TRUE(head->OnHandleInteractee(worn));  // far below the head: no height test
    EXPECT_FALSE(head->OnHandleInteractee(second));
    EXPECT_EQ(second->Parent(), nullptr);
}

TEST_F(HeadTest, GlassesEndCentredOnTheEyesWhereverTheyWereReleased) {
    auto* glasses = Good<IOEyeGlass>("Glasses", {5, 2, 5});
    Release(glasses, {0.45f, -0.4f});
    ASSERT_EQ(glasses->Parent(), eyes);
    EXPECT_NEAR(glasses->node()->localPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(glasses->node()->localPosition().y, eyes->localY, 1e-4f);
    EXPECT_EQ(SortingOrder(glasses), IECharacterEyes::WORN_SORTING_ORDER);

    auto* more = Good<IOEyeGlass>("More Glasses", {20, 20, 5});
    auto* hat = Good<IOHats>("Hat", {20, 20, 5});
    EXPECT_FALSE(eyes->OnHandleInteractee(more));
    EXPECT_FALSE(eyes->OnHandleInteractee(hat));
}

}  // namespace
