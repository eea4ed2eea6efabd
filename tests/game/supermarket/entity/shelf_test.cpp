// The shelf family: placement on the line, the band, stacking, the height test, the accept
// sound, and what each member takes.
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/entity/IEShelf.h"
#include "game/supermarket/entity/IEShelfMembers.h"
#include "game/supermarket/object/IOFood.h"
#include "game/supermarket/object/IOHats.h"
#include "game/supermarket/object/IOPlainGoods.h"
#include "game/supermarket/object/IOTableware.h"
#include "game/world/IOSmallTable.h"

using namespace testing_goods;
using namespace SuperMarket::Entity;
using namespace SuperMarket::Object;
using S = Core::ID_Supermarket;

namespace {

/// A good of any kind, for members whose goods are built elsewhere (gift paper, trolley).
class KindGood : public IOSObject {
public:
    // Read once, in Init, so it has to be set before the good wakes. Changing it later leaves id
    // as it was.
    int kind = S::SIMPLE;
    // The base runs first and id is set after it, so nothing the base does to id can replace the
    // chosen kind.
    void Init() override {
        IOSObject::Init();
        id = kind;
    }
};

// Makes shelves that share one geometry, so the numbers in the tests can be compared: lower edge
// at y 1.5, line at 2.5, and goods placed up to 2 either side of the pivot.
class ShelfTest : public GoodsTest {
protected:
    /// A shelf 4 wide, 1 high at (0, 2), line 0.5 above its pivot, first depth −0.3.
    template <class T = IEShelf>
    T* Shelf(const std::string& name = "Shelf", Vector3 pos = {0, 2, 10}) {
        // The fields are set in the setup function, before the shelf wakes. Each shelf gets the
        // drop sound, so silence in a test comes from the shelf or the good and not from a missing
        // clip.
        return Make<T>(name, pos, {4, 1}, [](T& s) {
            s.localY = 0.5f;
            s.localZ = -0.3f;
            s.acceptInterateeSound = engine::AudioClip::Load("Audio/drop");
        });
    }
    // The good is 1 by 1, so its lower edge is 0.5 below the given position; the height tests
    // depend on this.
    KindGood* Kind(const std::string& name, int kind, Vector3 pos) {
        return Good<KindGood>(
            name, pos, {1, 1}, [](Node*) {}, [&](KindGood& g) { g.kind = kind; });
    }
};

TEST_F(ShelfTest, PlacesOnTheLineClampedAndEachArrivalInFront) {
    auto* shelf = Shelf();
    auto* a = Good<IOBlanket>("A", {5, 3, -45});  // right of the band
    auto* b = Good<IOBlanket>("B", {-1, 3, -45});
    ASSERT_TRUE(shelf->OnHandleInteractee(a));
    ASSERT_TRUE(shelf->OnHandleInteractee(b));
    // The slide to the line takes time, so x and y are measured only after the goods have come to
    // rest.
    Step(40);
    EXPECT_EQ(a->Parent(), shelf);
    EXPECT_NEAR(a->LocalPosition().x, 2.0f, 1e-4f);
    EXPECT_NEAR(a->LocalPosition().y, 0.5f, 1e-4f);
    // Each arrival is 0.01 nearer to the viewer than the one before: −0.3 − 0.01 for the first and
    // −0.3 − 0.02 for the second.
    EXPECT_NEAR(a->LocalPosition().z, -0.31f, 1e-5f);
    EXPECT_NEAR(b->LocalPosition().x, -1.0f, 1e-4f);
    EXPECT_NEAR(b->LocalPosition().z, -0.32f, 1e-5f);
    // After the first leaves, a third again gets the second place.
    a->SetParent(nullptr, nullptr);
    auto* c = Good<IOBlanket>("C", {0, 3, -45});
    ASSERT_TRUE(shelf->OnHandleInteractee(c));
    // The depth follows the number of goods on the shelf, not a running total: with only B left, C
    // is the second and shares B's −0.32. It is set at once, so no frames are needed before the
    // check.
    EXPECT_NEAR(c->LocalPosition().z, -0.32f, 1e-5f);
}

TEST_F(ShelfTest, RefusesLowGoodsAndSoundsUnlessTheGoodIsSilent) {
    auto* shelf = Shelf();
    auto* low = Good<IOBlanket>("Low", {0, 1.2f, -45});  // bottom 0.7 < shelf bottom 1.5
    EXPECT_FALSE(shelf->OnHandleInteractee(low));
    auto* loud = Good<IOBlanket>("Loud", {0, 2.2f, -45});
    // Despite its name, acceptSound set to true keeps the shelf quiet for this good.
    auto* quiet = Good<IOBlanket>(
        "Quiet", {1, 2.2f, -45}, {1, 1}, [](Node*) {}, [](IOBlanket& b) { b.acceptSound = true; });
    engine::ClearSoundLog();
    ASSERT_TRUE(shelf->OnHandleInteractee(loud));
    EXPECT_EQ(SoundsOf("drop"), 1);
    ASSERT_TRUE(shelf->OnHandleInteractee(quiet));
    // Still 1, from the loud good: the quiet one was accepted without adding a sound.
    EXPECT_EQ(SoundsOf("drop"), 1);
}

TEST_F(ShelfTest, MembersTakeOnlyTheirKinds) {
    // One row for each shelf type. A refuses of −1 means that no refused kind is tried for that
    // shelf.
    struct Case {
        IEShelf* shelf;
        int kind;            // id after start-up
        int takes, refuses;  // kinds of goods offered from above the shelf
        bool lowTaken;       // a good of `takes` released below the bottom edge
    };
    float x = -15;
    // Each call moves 4.5 to the right, so shelves 4 wide stand 0.5 apart, from x −10.5 to 16.5.
    // The braces evaluate in order, so the places follow the rows.
    auto next = [&x] { return Vector3(x += 4.5f, 2, 10); };
    for (const Case& c : {
             Case{Shelf<IEBreadBasket>("Bread Basket", next()), S::BREADBASKET, S::FOOD, -1, false},
             Case{Shelf<IEBrushContainer>("Brushes", next()), S::BRUSH_CONTAINER, S::BRUSH, -1,
                  false},
             Case{Shelf<IECandyShelf>("Candy Shelf", next()), S::GROUNDSURFACE, S::CANDY, S::FOOD,
                  false},
             Case{Shelf<IEClockWall>("Clock Wall", next()), S::GROUNDSURFACE, S::CLOCK,
                  S::MUSICAL_iNSTRUMENT, true},
             Case{Shelf<IECutleryStand>("Cutlery Stand", next()), S::CUTLERYSTAND, S::CUTLERY,
                  S::PLATE, true},
             Case{Shelf<IEHeadphoneStand>("Headphones", next()), S::GROUNDSURFACE, S::HAT, S::TOY,
                  true},
             Case{Shelf<IEMusicalPlatform>("Stage", next()), S::GROUNDSURFACE, S::TOY,
                  S::MUSICAL_iNSTRUMENT, false},
         }) {
        const std::string name = c.shelf->node()->name;
        const Vector3 p = c.shelf->node()->position();
        EXPECT_EQ(c.shelf->id, c.kind) << name;
        // Raised by 0.3, the good's lower edge is at 1.8, above the shelf's 1.5. Height can't be
        // the reason for a refusal here, only the kind.
        EXPECT_TRUE(c.shelf->OnHandleInteractee(Kind("Taken", c.takes, p + Vector3(0, 0.3f, -50))))
            << name;
        if (c.refuses >= 0) {
            EXPECT_FALSE(
                c.shelf->OnHandleInteractee(Kind("Refused", c.refuses, p + Vector3(0, 0.3f, -50))))
                << name;
        }
        // The same accepted kind, now with its lower edge at 0.3, well under the shelf. The clock
        // wall, cutlery stand and headphone stand take it anyway, because they skip the height
        // test.
        EXPECT_EQ(c.shelf->OnHandleInteractee(Kind("Low", c.takes, p + Vector3(0, -1.2f, -50))),
                  c.lowTaken)
            << name;
    }
    // These three may share one place, since only their ids are read and no goods are offered to
    // them.
    Vector3 at(0, 20, 10);
    EXPECT_EQ(Shelf<IETableShelf>("Table Shelf", at)->id, S::TABLE_SHELF);
    EXPECT_EQ(Shelf<IETrollyContainer>("Trolley", at)->id, S::TROLLY_CONTAINER);
    EXPECT_EQ(Shelf<IEBagContainer>("Bag Inside", at)->id, S::BAG_CONTAINER);
}

// One good comes from far on each side, so both ends of the band are checked: a quarter of the
// width of 4 is 1, against 2 on a plain shelf.
TEST_F(ShelfTest, BrushContainerBandIsHalfAndDoesNotStack) {
    auto* shelf = Shelf<IEBrushContainer>();
    auto* a = Good<IOBrush>("A", {5, 3, -45});
    auto* b = Good<IOBrush>("B", {-5, 3, -45});
    ASSERT_TRUE(shelf->OnHandleInteractee(a));
    ASSERT_TRUE(shelf->OnHandleInteractee(b));
    Step(40);
    EXPECT_NEAR(a->LocalPosition().x, 1.0f, 1e-4f);  // a quarter of its width
    EXPECT_NEAR(b->LocalPosition().x, -1.0f, 1e-4f);
    // Both have the same depth, the first one, with no step of 0.01 for the second arrival.
    EXPECT_FLOAT_EQ(a->LocalPosition().z, -0.3f);
    EXPECT_FLOAT_EQ(b->LocalPosition().z, -0.3f);
}

TEST_F(ShelfTest, CutleryStandsUpInItsStandAndLiesDownWhenTaken) {
    // The two sprites have the same rectangle and pivot and are told apart by pointer alone.
    auto* lying = engine::Sprite::Create("lying", {0, 0, 10, 10}, {0.5f, 0.5f});
    auto* standing = engine::Sprite::Create("standing", {0, 0, 10, 10}, {0.5f, 0.5f});
    auto* stand = Shelf<IECutleryStand>();
    auto* fork = Good<IOCutlery>(
        "Fork", {0, 2.6f, -45}, {1, 0.3f},
        [](Node* n) {
            // The two holders carry the shapes for the two poses, wide and flat or narrow and
            // tall. They are added before the fork wakes and stay disabled, as only their offset
            // and size are used.
            Holder(n, "RestedCutleryCollider", {0, 0}, {1, 0.3f});
            Holder(n, "StandingCutleryCollider", {0, 0.4f}, {0.3f, 1});
        },
        [&](IOCutlery& c) {
            c.restedCutlery = lying;
            c.standingCutlery = standing;
        });
    ASSERT_TRUE(stand->OnHandleInteractee(fork));
    // The pose changes on acceptance, before any frame runs. Sprite, body and touch area have to
    // change together, or the fork would be picked up where it is no longer drawn.
    EXPECT_EQ(fork->spriteRenderer->sprite.get(), standing);
    EXPECT_EQ(fork->MainCollider()->size(), Vector2(0.3f, 1));
    EXPECT_EQ(fork->TouchCollider()->size(), Vector2(0.3f, 1));
    Step(40);
    const Vector3 p = fork->Position();
    // The standing shape is centred 0.4 above the pivot, so the press aims there. Picking the fork
    // up is enough to lay it down; it need not be released.
    Down(0, {p.x, p.y + 0.4f});
    EXPECT_EQ(fork->spriteRenderer->sprite.get(), lying);
    EXPECT_EQ(fork->MainCollider()->size(), Vector2(1, 0.3f));
    EXPECT_EQ(fork->TouchCollider()->offset(), Vector2(0, 0));
}

TEST_F(ShelfTest, HatStandTakesOneHatScaledAndTiltedSilently) {
    auto* stand = Make<IEHatStand>("Hat Stand", {0, 2, 10}, {2, 1}, [](IEHatStand& s) {
        s.scaleX = 0.8f;
        s.localY = 0.6f;
        s.localZ = -0.2f;
    });
    auto* hat = Kind("Hat", S::HAT, {0.7f, 2.4f, -45});
    engine::ClearSoundLog();
    ASSERT_TRUE(stand->OnHandleInteractee(hat));
    // The stand's scaleX applies to x only and takes effect on acceptance, while the position
    // still needs frames to settle.
    EXPECT_EQ(hat->LocalScale(), Vector3(0.8f, 1, 1));
    Step(40);
    EXPECT_NEAR(hat->LocalPosition().x, 0.7f, 1e-4f);  // its own x, not clamped
    EXPECT_NEAR(hat->LocalPosition().y, 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(hat->LocalPosition().z, -0.2f);
    EXPECT_EQ(SoundsOf("drop"), 0);
    // At this height its lower edge is 1.9, above the stand's 1.5, and a hat is the right kind, so
    // it is refused only because the place is taken.
    EXPECT_FALSE(stand->OnHandleInteractee(Kind("Second", S::HAT, {0, 2.4f, -45})));
    // A headphone stand takes any number.
    auto* headphones = Shelf<IEHeadphoneStand>("Headphones", {8, 2, 10});
    EXPECT_TRUE(headphones->OnHandleInteractee(Kind("H1", S::HAT, {8, 2.4f, -45})));
    EXPECT_TRUE(headphones->OnHandleInteractee(Kind("H2", S::HAT, {8, 2.4f, -45})));
}

TEST_F(ShelfTest, HatStandWithoutScaleIsReportedAndUsesOne) {
    auto* stand = Make<IEHatStand>("Bare Stand", {0, 2, 10}, {2, 1});
    EXPECT_TRUE(Logged("Bare Stand (IEHatStand): scaleX not set"));
    // A scale of zero would flatten a hat to nothing, so a stand left unset falls back to full
    // size.
    EXPECT_EQ(stand->scale, Vector3(1, 1, 1));
}

// The handle changes the paper before it tests the height, so a refusal does not undo the change.
// Code that offers paper to a handle can't assume a refused one is untouched.
TEST_F(ShelfTest, GiftPaperRefusedLowHasAlreadyTurnedAndLostItsBody) {
    auto* handle = Shelf<IEGiftPaperHandle>();
    EXPECT_EQ(handle->id, S::GIFTPAPERSTAND);
    // Its lower edge is at 0.3, under the handle's 1.5, which causes the refusal.
    auto* low = Kind("Low Paper", S::GIFTPAPER, {0, 0.8f, -45});
    EXPECT_FALSE(handle->OnHandleInteractee(low));
    EXPECT_FALSE(low->MainCollider()->enabled());
    auto* paper = Kind("Paper", S::GIFTPAPER, {3, 2.6f, -45});
    engine::ClearSoundLog();
    ASSERT_TRUE(handle->OnHandleInteractee(paper));
    Step(40);
    // A plain shelf would have pulled it in to 2.
    EXPECT_NEAR(paper->LocalPosition().x, 3.0f, 1e-4f);  // not clamped to the band
    EXPECT_FLOAT_EQ(paper->LocalPosition().z, -0.3f);
    // The helper gave this handle the drop sound, so the silence is the handle's own doing.
    EXPECT_EQ(SoundsOf("drop"), 0);
    EXPECT_FALSE(handle->OnHandleInteractee(Kind("Toy", S::TOY, {0, 2.6f, -45})));
}

TEST_F(ShelfTest, ShelvedSmallTableTakesNothingUntilPickedUp) {
    auto* shelf = Shelf();
    auto* table = Make<IOSmallTable>("Table", {0, 2.6f, -45}, {1, 1});
    ASSERT_TRUE(shelf->OnHandleInteractee(table));
    // With its body switched off the table can't be found as a place for goods, so things released
    // above it go to the shelf and not onto the table.
    EXPECT_FALSE(table->MainCollider()->enabled());
}

TEST_F(ShelfTest, ReleasedGoodsFindTheirShelfThroughTheirFilter) {
    auto* inside = Shelf<IEBagContainer>("Bag Inside");
    inside->acceptInterateeSound = engine::AudioClip::Load("Audio/drop");
    auto* bag = Good<IOBag>("Bag", {0, 2.5f, -45});
    // Released goods look for a place themselves, so unlike the tests above this one also covers
    // the good's own choice of where it may go.
    bag->OnReleased();
    EXPECT_NE(bag->Parent(), inside);  // a bag never goes into a bag
    auto* apple = Good<IOSuperMarketFruit>("Apple", {0.5f, 2.5f, -45});
    apple->OnReleased();
    EXPECT_EQ(apple->Parent(), inside);
    // A trolley's inside takes goods the same way, bags included.
    auto* trolley = Shelf<IETrollyContainer>("Trolley Inside", {8, 2, 10});
    auto* pear = Good<IOSuperMarketFruit>("Pear", {8, 2.5f, -45});
    pear->OnReleased();
    EXPECT_EQ(pear->Parent(), trolley);
    auto* bag2 = Good<IOBag>("Bag 2", {8.5f, 2.5f, -45});
    bag2->OnReleased();
    // The same kind of object that the bag's inside did not get, so the ban is on the pairing of
    // bag with bag and not on bags in containers.
    EXPECT_EQ(bag2->Parent(), trolley);
}

}  // namespace
