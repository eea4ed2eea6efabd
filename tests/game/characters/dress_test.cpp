// The dressing corner: clothes worn at the neck (in front or behind the body, as each piece
// asks), one at a time, and the mirror that shows the monster in front of it turned round.
#include "game/characters/CharacterRoomFixture.h"

#include "engine/render/Sprite.h"
#include "game/characters/IECharacterNeck.h"
#include "game/supermarket/object/IOClothes.h"
#include "game/supermarket/object/IOHats.h"
#include "game/world/MirrorImage.h"

using namespace testing_characters;
using Core::MirrorImage;
using Core::Enitites::Character::IECharacterNeck;
using SuperMarket::Object::IOClothes;
using SuperMarket::Object::IOHats;

namespace {

class DressTest : public CharacterRoomTest {
protected:
    IECharacterNeck* neck = nullptr;

    void SetUp() override {
        CharacterRoomTest::SetUp();
        neck = Part<IECharacterNeck>("Body/Neck");
    }
    IOClothes* Clothes(const std::string& name, Vector3 pos, float wornY, float wornZ, int order) {
        return Good<IOClothes>(
            name, pos, {1.1f, 0.5f}, [](Node*) {},
            [&](IOClothes& c) {
                c.wornY = wornY;
                c.wornZ = wornZ;
                c.wornSortingOrder = order;
            });
    }
    void Release(IObject* o, Vector2 at) {
        DragTo(o, at);
        Up(0, at);
        Step(40);
    }
    static int SortingOrder(IObject* o) {
        return o->GetComponent<engine::SpriteRenderer>()->sortingOrder;
    }
};

TEST_F(DressTest, ClothesAreWornCentredAtTheNeckInFrontOrBehindAsTheyAsk) {
    struct Case {
        const char* what;
        float wornY, wornZ;
        int order;
    };
    for (const Case c : {Case{"scarf", 0.0f, 0.0f, 25}, Case{"cape", -0.7f, 0.12f, 0}}) {
        auto* piece = Clothes(c.what, {6, -2, 5}, c.wornY, c.wornZ, c.order);
        Step();
        engine::ClearSoundLog();
        // The neck is at about (0, −1.2); released off-centre, it still ends centred.
        Release(piece, {0.4f, -1.15f});
        ASSERT_EQ(piece->Parent(), neck) << c.what;
        EXPECT_NEAR(piece->node()->localPosition().x, 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(piece->node()->localPosition().y, neck->localY + c.wornY, 1e-4f) << c.what;
        EXPECT_NEAR(piece->node()->localPosition().z, neck->localZ + c.wornZ, 1e-4f) << c.what;
        EXPECT_EQ(SortingOrder(piece), c.order) << c.what;
        EXPECT_EQ(Sounds("Audio/drop", "Body/Neck"), 1) << c.what;
        // Picked off again: an ordinary good, drawn at order 0, the neck free.
        const Vector3 p = piece->node()->position();
        Down(0, {p.x, p.y});
        EXPECT_EQ(piece->Parent(), nullptr) << c.what;
        EXPECT_EQ(SortingOrder(piece), 0) << c.what;
        Drag(0, {8, -2});
        Step(60);
        Up(0, {8, -2});
        Step(30);
    }
}

TEST_F(DressTest, OnePieceAtATimeAndOnlyClothes) {
    auto* scarf = Clothes("Scarf", {20, 20, 5}, 0, 0, 25);
    auto* bowTie = Clothes("Bow Tie", {20, 20, 5}, 0, 0, 25);
    auto* hat = Good<IOHats>(
        "Hat", {20, 20, 5}, {0.9f, 0.6f}, [](Node*) {}, [](IOHats& h) { h.canGoOnHead = true; });
    Step();
    EXPECT_FALSE(neck->OnHandleInteractee(hat));
    EXPECT_TRUE(neck->OnHandleInteractee(scarf));
    EXPECT_FALSE(neck->OnHandleInteractee(bowTie));
    EXPECT_EQ(bowTie->Parent(), nullptr);
    // Put back by the rooms' keeper (attached, not released), it is drawn as worn too.
    scarf->SetParent(nullptr, nullptr);
    bowTie->SetParent(neck, nullptr);
    EXPECT_EQ(SortingOrder(bowTie), 25);
}

// --- the mirror -------------------------------------------------------------------------------

class MirrorTest : public CharacterRoomTest {
protected:
    MirrorImage* mirror = nullptr;
    Node* mirrorNode = nullptr;

    void SetUp() override {
        CharacterRoomTest::SetUp();
        // Three of the monster's pictures: the body, the head, and the arm on the viewer's right.
        Picture("Body/Torso/Stand State", "Art/Characters/BlueMonster/torso_stand");
        Picture("Body/Head", "Art/Characters/BlueMonster/head");
        Picture("Body/Hands/Left/Empty State", "Art/Characters/BlueMonster/arm_left");
        Picture("Body/Torso/Sit State", "Art/Characters/BlueMonster/torso_sit");
        character->node()->Find("Body/Torso/Sit State")->SetActive(false);
        // A mirror behind it, its glass 1.8 × 3 with the bottom at y −2.
        mirrorNode = Node::Create("Mirror", roomNode);
        mirrorNode->SetPosition({0, -0.5f, 30});
        mirrorNode->AddComponent<engine::SpriteRenderer>()->sortingOrder = 0;
        auto m = std::make_unique<MirrorImage>();
        m->glassSize = {1.8f, 3.0f};
        m->reflectionScale = 0.6f;
        mirror = static_cast<MirrorImage*>(mirrorNode->AddComponent(std::move(m)));
        Step(2);
    }
    void Picture(const char* path, const char* sprite) {
        auto* r = character->node()->Find(path)->AddComponent<engine::SpriteRenderer>();
        r->sprite = engine::Sprite::Load(sprite);
        r->sortingOrder = 2;
    }
    /// The reflection's pictures that show now.
    std::vector<engine::SpriteRenderer*> Shown() const {
        std::vector<engine::SpriteRenderer*> out;
        Node* glass = mirrorNode->Find("Reflection");
        for (size_t i = 0; i < glass->childCount(); ++i)
            if (auto* r = glass->GetChild(i)->GetComponent<engine::SpriteRenderer>(); r->enabled())
                out.push_back(r);
        return out;
    }
};

TEST_F(MirrorTest, ShowsTheMonsterInFrontTurnedRoundAndSmallerInsideTheGlass) {
    ASSERT_EQ(mirror->Reflected(), character);
    auto shown = Shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(mirror->ShownParts(), 3);
    for (auto* r : shown) {
        EXPECT_TRUE(r->flipX);
        EXPECT_EQ(r->sortingOrder, 0);
        // Drawn just in front of the glass, behind the monster.
        EXPECT_LT(r->node()->position().z, mirrorNode->position().z);
        EXPECT_GT(r->node()->position().z, mirrorNode->position().z - 0.05f);
    }
    // The arm on the viewer's right (+0.74) shows on the left of the reflection, scaled.
    bool armSeen = false;
    for (auto* r : shown)
        if (r->sprite.get() == engine::Sprite::Load("Art/Characters/BlueMonster/arm_left")) {
            armSeen = true;
            EXPECT_NEAR(r->node()->localPosition().x, -0.74f * 0.6f, 1e-3f);
            EXPECT_NEAR(r->node()->localPosition().y, 1.55f * 0.6f, 1e-3f);
            EXPECT_NEAR(r->node()->localScale().x, 0.6f, 1e-4f);
        }
    EXPECT_TRUE(armSeen);

    // It follows the monster live: sitting shows the other body picture.
    character->node()->Find("Body/Torso/Stand State")->SetActive(false);
    character->node()->Find("Body/Torso/Sit State")->SetActive(true);
    Step();
    bool sitSeen = false;
    for (auto* r : Shown())
        sitSeen |= r->sprite.get() == engine::Sprite::Load("Art/Characters/BlueMonster/torso_sit");
    EXPECT_TRUE(sitSeen);

    // Walked away from the glass, the reflection is gone.
    character->node()->SetPosition({6, -3, 10});
    Step();
    EXPECT_EQ(mirror->Reflected(), nullptr);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MirrorTest, TheReflectionStaysInsideTheGlassAndTheNearestMonsterShows) {
    // Standing beside the glass it still shows, pushed in so it does not leave the glass.
    character->node()->SetPosition({1.6f, -3, 10});
    Step();
    ASSERT_EQ(mirror->Reflected(), character);
    for (auto* r : Shown())
        EXPECT_LE(std::fabs(r->node()->localPosition().x), 0.9f + 1e-4f);
    auto* other = AddCharacter(roomNode, "Pink", {-0.3f, -3, 12});
    Step();
    EXPECT_EQ(mirror->Reflected(), other);
    // Carried high above the glass, a monster is not standing in front of it.
    other->node()->SetPosition({-0.3f, 4, -45});
    Step();
    EXPECT_EQ(mirror->Reflected(), character);
}

}  // namespace
