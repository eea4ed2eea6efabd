// Supermarket goods: kinds and filters, trashing and the return to the start, poses, food and
// drink, tableware and the plain goods' taps.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/render/Animator.h"
#include "engine/scene/Serialization.h"
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/entity/IEShelf.h"
#include "game/supermarket/object/IODrinkingObject.h"
#include "game/supermarket/object/IOFood.h"
#include "game/supermarket/object/IOGiftPaper.h"
#include "game/supermarket/object/IOHats.h"
#include "game/supermarket/object/IOPlainGoods.h"
#include "game/supermarket/object/IOTableware.h"
#include "game/supermarket/object/MouthHoverHook.h"
#include "game/world/IODustbin.h"

using namespace testing_goods;
using namespace SuperMarket::Object;
using S = Core::ID_Supermarket;

namespace {

// The kinds a plain good may be let go on, taken as the baseline for the filter cases below. Kinds
// that differ by one or two entries are written as With or Without on this list; cutlery and gift
// paper differ by more, so their cases spell the whole set out.
const std::vector<int> OBJECT_LIST = {S::GROUND,        S::CHAIR,          S::WALL,
                                      S::GROUNDSURFACE, S::CHARACTER_HAND, S::TROLLY_CONTAINER,
                                      S::BAG_CONTAINER, S::BREADBASKET,    S::CONVEYOR_BELT,
                                      S::DUSTBIN,       S::LIFT,           S::TABLE_SHELF,
                                      S::GIFTPAPER};

// Takes the list by value, so the shared baseline stays as it is. The order of the result does not
// matter, because the filter check only searches it.
std::vector<int> With(std::vector<int> ids, std::initializer_list<int> more) {
    ids.insert(ids.end(), more);
    return ids;
}
// Also works on a copy. A kind that is not in the list is simply skipped, so a typing slip here
// would show up as a failed filter check rather than a crash.
std::vector<int> Without(std::vector<int> ids, std::initializer_list<int> less) {
    for (int k : less)
        ids.erase(std::remove(ids.begin(), ids.end(), k), ids.end());
    // With BAG_CONTAINER and BREADBASKET taken out, the 13 baseline kinds leave the 11 that a food
    // basket accepts.
    return ids;
}

/// A character's mouth as far as a hovering good sees it.
class TestMouth : public IEntity, public MouthHoverHook {
public:
    // Goods in the order they reported themselves, not owned. The same good may stand here several
    // times, so checks look at the last entry or clear the list first.
    std::vector<IObject*> hovered;
    // The id is what the release filters of food and drink name, so without it a hovering good
    // would not recognise this entity as a mouth.
    void Init() override { id = S::CHARACTER_MOUTH; }
    void OnMouthHover(IObject* iObj) override { hovered.push_back(iObj); }
};

// Adds nothing to the fixture; it gives the general goods tests a suite name of their own, apart
// from the trash tests.
class GoodsTestCase : public GoodsTest {};

// Checks the kind and the release filter each good type has once it has started up. The filter is
// compared in both directions, so an extra kind fails just as a missing one does.
TEST_F(GoodsTestCase, KindsAndFilters) {
    // The filter field holds the complete expected set, not just what differs from the baseline.
    struct Case {
        IObject* o;
        int kind;
        std::vector<int> filter;
    };
    // The goods can share one spot because nothing here presses, drags or steps; only the id and
    // the filter are read.
    const Vector3 at(0, 30, 20);
    const std::vector<int> food = With(OBJECT_LIST, {S::CHARACTER_MOUTH, S::PLATE});
    const std::vector<int> drink = With(OBJECT_LIST, {S::CHARACTER_MOUTH});
    // The braced list is built in full before the loop body first runs, so every good already
    // exists when the first one is checked.
    for (const Case& c : {
             Case{Good<IOSObject>("Good", at), S::SIMPLE, OBJECT_LIST},
             Case{Good<IOEatable>("Eatable", at), S::SIMPLE, drink},
             Case{Good<IOFood>("Food", at), S::FOOD, food},
             Case{Good<IOCandy>("Candy", at), S::CANDY, food},
             Case{Good<IOSuperMarketFruit>("Fruit", at), S::FRUIT, food},
             Case{Good<IODrinkingObject>("Vessel", at), S::SIMPLE, drink},
             Case{Good<IOCup>("Cup", at), S::CUP, drink},
             Case{Good<IOGlass>("Glass", at), S::GLASS, drink},
             Case{Good<IOPlate>("Plate", at), S::PLATE, With(OBJECT_LIST, {S::PLATE})},
             Case{Good<IOFoodBasket>("Basket", at), S::BASKET,
                  Without(OBJECT_LIST, {S::BAG_CONTAINER, S::BREADBASKET})},
             Case{Good<IOCutlery>("Spoon", at),
                  S::CUTLERY,
                  {S::GROUND, S::CHAIR, S::WALL, S::GROUNDSURFACE, S::CHARACTER_HAND,
                   S::TROLLY_CONTAINER, S::BAG_CONTAINER, S::BREADBASKET, S::CUTLERYSTAND}},
             Case{Good<IOHats>("Hat", at), S::HAT, With(OBJECT_LIST, {S::HATSTAND})},
             Case{Good<IOGiftPaper>("Paper", at),
                  S::GIFTPAPER,
                  {S::GROUND, S::CHAIR, S::WALL, S::GROUNDSURFACE, S::CHARACTER_HAND,
                   S::TROLLY_CONTAINER, S::GIFTPAPERSTAND}},
             Case{Good<IOBag>("Bag", at), S::BAG, Without(OBJECT_LIST, {S::BAG_CONTAINER})},
             Case{Good<IOBlanket>("Blanket", at), S::BLANKET, OBJECT_LIST},
             Case{Good<IOBrush>("Brush", at), S::BRUSH, With(OBJECT_LIST, {S::BRUSH_CONTAINER})},
             Case{Good<IOCandle>("Candle", at), S::CANDLE, OBJECT_LIST},
             Case{Good<IOMusicalInstrument>("Drum", at), S::MUSICAL_iNSTRUMENT, OBJECT_LIST},
             Case{Good<IOClock>("Clock", at), S::CLOCK, OBJECT_LIST},
             Case{Good<IOEyeGlass>("Glasses", at), S::EYEGLASS, OBJECT_LIST},
             Case{Good<IOToys>("Toy", at), S::TOY, OBJECT_LIST},
         }) {
        const std::string name = c.o->node()->name;
        EXPECT_EQ(c.o->id, c.kind) << name;
        // Asking about each kind from 0 to 42 catches kinds the filter should refuse. For the
        // plate, PLATE must match while CHARACTER_MOUTH must not. A kind numbered above 42 would
        // go unchecked, so the bound has to grow with the list of kinds.
        for (int k = 0; k <= 42; ++k) {
            const bool named = std::find(c.filter.begin(), c.filter.end(), k) != c.filter.end();
            EXPECT_EQ(c.o->onReleaseFilter.IsMatch(k), named) << name << " kind " << k;
        }
    }
}

// --- trash and return -------------------------------------------------------------------------

class TrashTest : public GoodsTest {
protected:
    // Owned by its node in the room; the pointer is good for the length of one test.
    IODustbin* bin = nullptr;
    void SetUp() override {
        GoodsTest::SetUp();
        // Two units wide and high around (10, 0), so a good placed at (10, 0.5) lies over it.
        bin = Make<IODustbin>("Bin", {10, 0, 10}, {2, 2});
        Step();
        // Cleared last, so the trash sounds counted in a test are its own.
        engine::ClearSoundLog();
    }
};

// Follows one good through the bin and back. Frames are a sixtieth of a second, so the 5 s wait is
// bracketed by 295 frames (4.92 s, still gone) and 305 frames (5.08 s, back).
TEST_F(TrashTest, TrashedGoodVanishesAndComesBackToItsStart) {
    auto* good = Good<IOBlanket>("Blanket", {-5, 2, 20});
    const Vector3 start = good->node()->position();
    Down(0, {-5, 2});
    Up(0, {-5, 2});  // the floor takes it where it is
    // Setting the position and calling OnReleased directly skips the drag, so only the release
    // decides what happens to the good.
    good->node()->SetPosition({10, 0.5f, -45});
    good->OnReleased();
    EXPECT_FALSE(good->node()->activeSelf());
    EXPECT_EQ(SoundsOf("trash"), 1);
    // While hidden the good is also moved to the parking height, so it does not wait at the bin's
    // position.
    EXPECT_FLOAT_EQ(good->node()->position().y, IOSObject::PARK_Y);
    Step(295);  // a little under 5 s
    EXPECT_FALSE(good->node()->activeSelf());
    Step(10);
    ASSERT_TRUE(good->node()->activeSelf());
    EXPECT_FLOAT_EQ(good->Position().x, start.x);
    EXPECT_FLOAT_EQ(good->Position().y, start.y);  // released: the floor gives its depth
    EXPECT_EQ(good->Parent(), nullptr);
    // It can be trashed again: a new cycle.
    good->node()->SetPosition({10, 0.5f, -45});
    // Guards the state kept for the return: if the first cycle left a flag or timer behind, this
    // second release would not hide the good.
    good->OnReleased();
    EXPECT_FALSE(good->node()->activeSelf());
}

// The flag does not stop the bin from taking the good: the sound plays and the good is hidden as
// usual. What it takes away is the return, so 400 frames (6.7 s) pass without the good
// reappearing.
TEST_F(TrashTest, GoodThatCannotGoInTheBinNeverComesBack) {
    auto* good = Good<IOBlanket>(
        "Blanket", {10, 0.5f, -45}, {1, 1}, [](Node*) {},
        [](IOBlanket& b) { b.cannotGoInDustBin = true; });
    good->OnReleased();
    EXPECT_EQ(SoundsOf("trash"), 1);
    Step(400);
    EXPECT_FALSE(good->node()->activeSelf());
}

// Food differs from plain goods in two ways. It stays active and turns transparent instead of
// being hidden, and it returns even with cannotGoInDustBin set, the flag that keeps a blanket away
// for good.
TEST_F(TrashTest, EatenOrTrashedFoodIsTransparentOutOfReachAndAlwaysComesBack) {
    auto* banana = Good<IOSuperMarketFruit>(
        "Banana", {-5, 2, 20}, {1, 1},
        [](Node* n) {
            // A tint other than white, so the green check at the end can tell a restored alpha
            // from a colour reset to plain white.
            n->GetComponent<engine::SpriteRenderer>()->color = engine::Color(1, 0.9f, 0.2f, 1);
        },
        [](IOSuperMarketFruit& f) { f.cannotGoInDustBin = true; });
    Step();
    const Vector3 start = banana->node()->position();
    // Called directly, without a bin, so the result depends on the food alone.
    ASSERT_TRUE(banana->OnTrashed());
    auto* sr = banana->node()->GetComponent<engine::SpriteRenderer>();
    EXPECT_TRUE(banana->node()->activeSelf());  // transparent, not hidden
    EXPECT_FLOAT_EQ(sr->color.a, 0.0f);
    EXPECT_TRUE(banana->IsConsumed());
    // The node is still active, so its touch area has to be switched off separately; otherwise a
    // finger could pick up food nobody can see.
    EXPECT_FALSE(banana->TouchCollider()->enabled());
    EXPECT_FLOAT_EQ(banana->Position().y, IOSObject::PARK_Y);
    // 305 frames are 5.08 s, just past the 5 s wait.
    Step(305);
    EXPECT_FALSE(banana->IsConsumed());
    EXPECT_FLOAT_EQ(sr->color.a, 1.0f);
    EXPECT_FLOAT_EQ(sr->color.g, 0.9f);
    EXPECT_TRUE(banana->TouchCollider()->enabled());
    EXPECT_FLOAT_EQ(banana->Position().x, start.x);
    EXPECT_FLOAT_EQ(banana->Position().y, start.y);
}

// --- poses ------------------------------------------------------------------------------------

TEST_F(GoodsTestCase, HatPosesReshapeBodyAndTouchAreaAndPickUpResetsThem) {
    // Two separate sprites of the same size, so the pose can only be told by comparing pointers.
    auto* straight = engine::Sprite::Create("straight", {0, 0, 10, 10}, {0.5f, 0.5f});
    auto* tilted = engine::Sprite::Create("tilted", {0, 0, 10, 10}, {0.5f, 0.5f});
    auto* hat = Good<IOHats>(
        "Hat", {0, 2, 20}, {1, 1},
        [](Node* n) {
            // Each holder child carries the collider offset and size of one pose. The tilted one
            // differs from the straight one in both, so a pose that copied only one of them would
            // be noticed.
            Holder(n, "StraightHatCollider", {0, 0}, {1, 0.6f});
            Holder(n, "TiltedHatCollider", {0.1f, 0.2f}, {0.8f, 0.9f});
        },
        [&](IOHats& h) {
            h.straightHat = straight;
            h.tiltedHat = tilted;
        });
    // Sets the tilted picture and copies the holder's shape to both the main collider and the
    // touch collider.
    hat->SetTiltedHat();
    auto* sr = hat->node()->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sr->sprite.get(), tilted);
    EXPECT_EQ(hat->MainCollider()->size(), Vector2(0.8f, 0.9f));
    EXPECT_EQ(hat->TouchCollider()->offset(), Vector2(0.1f, 0.2f));
    // Scale and drawing order are changed by hand, as a receiver may do, to give the pick-up
    // something to reset.
    hat->LocalScale({0.7f, 1, 1});
    sr->sortingOrder = 25;
    // Everything below is checked without a step in between, so the reset has to happen within the
    // press itself. The scale is exactly 1 because the growth of a held good needs frames to pass.
    Down(0, {0, 2});
    EXPECT_EQ(sr->sprite.get(), straight);
    EXPECT_EQ(hat->MainCollider()->size(), Vector2(1, 0.6f));
    EXPECT_EQ(hat->TouchCollider()->size(), Vector2(1, 0.6f));
    EXPECT_EQ(hat->LocalScale(), Vector3(1, 1, 1));
    EXPECT_EQ(sr->sortingOrder, 0);
}

// Covers the two harmless ways a pose can have no effect: a kind without poses, and a hat whose
// parts are missing.
TEST_F(GoodsTestCase, GoodsWithoutPosesOrRendererKeepTheirShapeAndMissingPartsAreReported) {
    auto* blanket = Good<IOBlanket>("Blanket", {0, 2, 20});
    // A pose call on a good that has no poses must leave its 1 × 1 body alone.
    blanket->SetSprite2();
    EXPECT_EQ(blanket->MainCollider()->size(), Vector2(1, 1));
    // A hat with holders but no sprite renderer: nothing changes.
    auto* bare = Make<IOHats>("Bare Hat", {3, 2, 20}, {1, 1});
    // Each missing part gets its own line in the form node, type, part, so one badly set up hat
    // yields several lines.
    EXPECT_TRUE(Logged("Bare Hat (IOHats): no SpriteRenderer"));
    EXPECT_TRUE(Logged("Bare Hat (IOHats): no child \"TiltedHatCollider\""));
    EXPECT_TRUE(Logged("Bare Hat (IOHats): no straightHat picture"));
    // With neither holder shapes nor pictures to apply, the call has to leave the body as it was.
    bare->SetTiltedHat();
    EXPECT_EQ(bare->MainCollider()->size(), Vector2(1, 1));
}

// Picking a good up normally resets its drawing order to 0. Containers are exempt, since the goods
// they hold are drawn relative to them; eyeglasses are reset even with a sorting group.
TEST_F(GoodsTestCase, ContainersKeepTheirDrawingOrderEyeglassesNever) {
    auto* bag = Good<IOBag>("Bag", {-4, 2, 20});
    auto* grouped = Good<IOBlanket>(
        "Grouped", {0, 2, 20}, {1, 1}, [](Node* n) { n->AddComponent<engine::SortingGroup>(); },
        [](IOBlanket&) {});
    auto* glasses = Good<IOEyeGlass>(
        "Glasses", {4, 2, 20}, {1, 1}, [](Node* n) { n->AddComponent<engine::SortingGroup>(); },
        [](IOEyeGlass&) {});
    // Nothing in the setup sets this; a blanket becomes a container through its SortingGroup.
    EXPECT_TRUE(grouped->isContainer);
    // Each good gets a pointer of its own (0, 1, 2), because the earlier ones are still held when
    // the next is pressed.
    int pointer = 0;
    for (IOSObject* g : {static_cast<IOSObject*>(bag), static_cast<IOSObject*>(grouped),
                         static_cast<IOSObject*>(glasses)}) {
        // Any value other than 0 would do: it must survive on the containers and fall back to 0 on
        // the eyeglasses.
        g->spriteRenderer->sortingOrder = 7;
        const Vector3 p = g->Position();
        Down(pointer, {p.x, p.y});
        ++pointer;
    }
    EXPECT_EQ(bag->spriteRenderer->sortingOrder, 7);
    EXPECT_EQ(grouped->spriteRenderer->sortingOrder, 7);
    EXPECT_EQ(glasses->spriteRenderer->sortingOrder, 0);
}

// --- drink ------------------------------------------------------------------------------------

TEST_F(GoodsTestCase, VesselsStartEmptyFillAndDrinkAndStandUpAgain) {
    auto* cup = Good<IOCup>(
        "Cup", {0, 2, 20}, {1, 1},
        [](Node* n) {
            // A start angle other than 0 shows that the cup returns to its own angle and is not
            // just set upright.
            n->SetRotation(5.0f);
            // The states have a length but no tracks, so the animator turns nothing and any change
            // of rotation comes from the cup itself.
            n->AddComponent<engine::Animator>()->states = nlohmann::json::parse(
                R"({"anim0": {"length": 0.5, "tracks": []}, "anim1": {"length": 0.5, "tracks": []}})");
        },
        [](IOCup& c) { c.drank = false; });
    // An empty vessel is one with drank set to true. Startup forces this, overriding the false
    // given in the setup.
    EXPECT_TRUE(cup->drank);  // whatever the editor said
    // The first animation fills the cup and the second empties it; drank changes at the call, not
    // when the animation ends.
    cup->PlayAnim0();
    EXPECT_FALSE(cup->drank);
    EXPECT_EQ(cup->animator->currentState(), "anim0");
    cup->node()->SetRotation(50.0f);  // the mouth tilts it
    cup->PlayAnim1();
    EXPECT_TRUE(cup->drank);
    EXPECT_EQ(cup->animator->currentState(), "anim1");
    // The animation lasts 0.5 s, or 30 frames, yet the cup is still tilted after 55 frames (0.92
    // s) and upright after 65 (1.08 s). The return therefore runs on its own delay of about a
    // second.
    Step(55);
    EXPECT_FLOAT_EQ(cup->node()->rotation(), 50.0f);
    Step(10);
    EXPECT_FLOAT_EQ(cup->node()->rotation(), 5.0f);
    // Without an animator the flag still changes; the missing part is reported.
    auto* glass = Good<IOGlass>("Glass", {3, 2, 20});
    EXPECT_TRUE(Logged("Glass (IOGlass): no Animator"));
    glass->PlayAnim0();
    EXPECT_FALSE(glass->drank);
}

// A mouth only gets told what hovers over it. If it counted as a receiver, the good would be tied
// to it as a hover target.
TEST_F(GoodsTestCase, FoodAndDrinkOverAMouthTellItButNeverClaimIt) {
    auto* mouth = Make<TestMouth>("Mouth", {-3, 0, 10}, {1, 1});
    auto* apple = Good<IOSuperMarketFruit>("Apple", {0, 0, 20});
    auto* glass = Good<IOGlass>("Glass", {3, 3, 20});
    auto* blanket = Good<IOBlanket>("Blanket", {3, -0.5f, 20});
    Down(0, {0, 0});
    Drag(0, {-3, 0});
    // Gives the apple time to reach the mouth; it may report itself in many of these frames, hence
    // the check on the last entry only.
    Step(40);
    ASSERT_FALSE(mouth->hovered.empty());
    EXPECT_EQ(mouth->hovered.back(), apple);
    // The apple keeps no hover target although the mouth heard from it.
    EXPECT_EQ(apple->hoverInteractor.get(), nullptr);
    Up(0, {-3, 0});
    // Emptied so that the size check below counts the glass's single call alone.
    mouth->hovered.clear();
    // False means the hover was not claimed, yet the mouth is still told.
    EXPECT_FALSE(glass->OnHover(mouth));
    ASSERT_EQ(mouth->hovered.size(), 1u);
    EXPECT_EQ(mouth->hovered.back(), glass);
    // A plain good is not edible: its filter does not even name the mouth.
    EXPECT_FALSE(blanket->onReleaseFilter.IsMatch(S::CHARACTER_MOUTH));
}

// --- tableware --------------------------------------------------------------------------------

TEST_F(GoodsTestCase, PlateTakesFoodAndPlatesOnItsLineButNotCandyOrFruit) {
    // Goods placed on this plate share the line given by localY and localZ, whatever height they
    // were let go at.
    auto* plate = Good<IOPlate>(
        "Plate", {0, 0, 10}, {1.1f, 0.25f}, [](Node*) {},
        [](IOPlate& p) {
            p.localY = 0.3f;
            p.localZ = -0.05f;
        });
    struct Case {
        IOSObject* good;
        bool taken;
    };
    // Candy and fruit are refused by type at a spot where food would fit. Low Food has the right
    // type but lies with its centre at -0.6, under the plate. The last two cases are dropped at
    // different heights and must end on the same line.
    for (Case c : {Case{Good<IOCandy>("Candy", {0.2f, 0.3f, -45}), false},
                   Case{Good<IOSuperMarketFruit>("Fruit", {0.2f, 0.3f, -45}), false},
                   Case{Good<IOFood>("Low Food", {0.2f, -0.6f, -45}), false},
                   Case{Good<IOFood>("Food", {0.3f, 0.5f, -45}), true},
                   Case{Good<IOPlate>("Upper Plate", {-0.2f, 0.4f, -45}, {1.1f, 0.25f}), true}}) {
        EXPECT_EQ(plate->OnHandleInteractee(c.good), c.taken) << c.good->node()->name;
        if (!c.taken) continue;
        // Landing takes several frames, so the resting place is read only after 40 of them.
        Step(40);
        EXPECT_EQ(c.good->Parent(), plate);
        // The food came from 0.5 and the upper plate from 0.4; both settle at localY, 0.3. The
        // tolerance allows for rounding in the movement.
        EXPECT_NEAR(c.good->LocalPosition().y, 0.3f, 1e-4f);
        EXPECT_FLOAT_EQ(c.good->LocalPosition().z, -0.05f);
    }
}

// The good's bottom edge against the plate's top decides how it lands. The low one goes first so
// that the count of zero can be checked before the high one adds its single sound.
TEST_F(GoodsTestCase, FoodFromAbovePlateBouncesWithTheGroundHitSoundFromLowItSlides) {
    auto* plate = Good<IOPlate>("Plate", {0, 0, 10}, {1.1f, 0.25f});
    // Its bottom is at 1.5 - 0.5 = 1.0, well above the plate's top at 0.125, so it falls and
    // bounces.
    auto* high = Good<IOFood>("High", {0, 1.5f, -45});
    auto* low = Good<IOFood>("Low", {0.3f, 0.4f, -45});  // bottom −0.1, below the plate's top
    engine::ClearSoundLog();
    ASSERT_TRUE(plate->OnHandleInteractee(low));
    // A quarter of a second is enough for the slide; the good ends at the default localY of 0.
    Step(15);
    EXPECT_NEAR(low->LocalPosition().y, 0.0f, 1e-4f);  // the quick slide is over
    EXPECT_EQ(SoundsOf("ground_hit"), 0);
    ASSERT_TRUE(plate->OnHandleInteractee(high));
    Step(40);
    EXPECT_EQ(SoundsOf("ground_hit"), 1);
}

// Exercises both ways into a basket, the ordinary release and the one from the top, and where a
// good comes to rest in it.
TEST_F(GoodsTestCase, BasketsAndBagsHoldGoodsButNeverEachOther) {
    auto* basket = Good<IOFoodBasket>(
        "Basket", {0, 0, 10}, {1.1f, 0.8f}, [](Node*) {}, [](IOFoodBasket& b) { b.localY = 0.1f; });
    auto* apple = Good<IOSuperMarketFruit>("Apple", {0.2f, 0.6f, -45});
    // One unit high and centred at -1, this blanket reaches up to -0.5 and stays below the
    // basket's lower edge at -0.4, so it is refused.
    EXPECT_FALSE(basket->OnHandleInteractee(Good<IOBlanket>("Low", {0, -1, -45})));
    ASSERT_TRUE(basket->OnHandleInteracteeFromTop(apple, {}));
    Step(40);
    EXPECT_EQ(apple->Parent(), basket);
    // Here localY is measured from the basket's top edge to the good's bottom edge, unlike on the
    // plate, where it places the good's own position. The top is at 0.4, so the apple's bottom
    // rests at 0.5.
    EXPECT_NEAR(apple->Bottom(), basket->Top() + 0.1f, 1e-4f);
    // No good's filter names the basket itself, so release never offers one to it.
    EXPECT_FALSE(apple->onReleaseFilter.IsMatch(S::BASKET));
}

// --- taps -------------------------------------------------------------------------------------

TEST_F(GoodsTestCase, CandleTapsStepThroughItsPicturesWithItsSound) {
    // The references keep the sprites alive while the candles and the comparisons use them.
    std::vector<engine::Ref<engine::Sprite>> pictures;
    for (const char* n : {"a", "b", "c"})
        pictures.emplace_back(engine::Sprite::Create(n, {0, 0, 10, 10}, {0.5f, 0.5f}));
    auto* candle = Good<IOCandle>(
        "Candle", {0, 0, 10}, {0.4f, 0.9f}, [](Node*) {},
        [&](IOCandle& c) {
            c.sprites = pictures;
            c.tapClip = engine::AudioClip::Load("Audio/candle");
        });
    engine::ClearSoundLog();
    std::vector<int> shown;
    // Four taps on three pictures, starting from picture 0: 1, 2, then the wrap to 0, then 1
    // again.
    for (int i = 0; i < 4; ++i) {
        Step();  // each tap in a frame of its own
        EXPECT_TRUE(candle->OnTap({0, 0}, 0));
        shown.push_back(candle->currentSprite);
        EXPECT_EQ(candle->spriteRenderer->sprite.get(), pictures[candle->currentSprite].get());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_EQ(SoundsOf("candle"), 4);
    // One picture: it keeps showing it and still sounds.
    auto* single = Good<IOCandle>(
        "Single", {3, 0, 10}, {0.4f, 0.9f}, [](Node*) {},
        [&](IOCandle& c) {
            c.sprites = {pictures[0]};
            c.tapClip = engine::AudioClip::Load("Audio/candle");
        });
    Step();
    EXPECT_TRUE(single->OnTap({3, 0}, 0));
    EXPECT_EQ(single->currentSprite, 0);
    // The log was not cleared in between, so this is the four earlier taps plus one.
    EXPECT_EQ(SoundsOf("candle"), 5);
}

// The return value says whether the tap was used up. Instruments and clocks use it up even when
// they have nothing to play, while a toy needs an animator to do so.
TEST_F(GoodsTestCase, InstrumentsSwallowTapsToysWithoutAnimatorPassThem) {
    // Shared by the drum, the clock and the toy; the state has no tracks because only its name is
    // checked.
    const auto animated = [](Node* n) {
        n->AddComponent<engine::Animator>()->states =
            nlohmann::json::parse(R"({"anim0": {"length": 0.5, "tracks": []}})");
    };
    auto* drum = Good<IOMusicalInstrument>(
        "Drum", {0, 0, 10}, {1, 1}, animated,
        [](IOMusicalInstrument& d) { d.tapClip = engine::AudioClip::Load("Audio/drum"); });
    auto* clock = Good<IOClock>("Clock", {2, 0, 10}, {1, 1}, animated, [](IOClock&) {});
    EXPECT_TRUE(Logged("Clock (IOClock): no tapClip"));
    auto* mute = Good<IOMusicalInstrument>("Mute", {4, 0, 10});
    auto* toy = Good<IOToys>("Toy", {6, 0, 10}, {1, 1}, animated, [](IOToys&) {});
    auto* bare = Good<IOToys>("Bare Toy", {8, 0, 10});
    engine::ClearSoundLog();
    // No steps are needed between these taps, since each good is tapped once and a clip is limited
    // to one start per frame.
    EXPECT_TRUE(drum->OnTap({}, 0));
    EXPECT_EQ(drum->GetComponent<engine::Animator>()->currentState(), "anim0");
    EXPECT_EQ(SoundsOf("drum"), 1);
    EXPECT_TRUE(clock->OnTap({}, 0));
    EXPECT_EQ(clock->id, S::CLOCK);
    EXPECT_TRUE(mute->OnTap({}, 0));  // swallowed silently
    EXPECT_TRUE(Logged("Mute (IOMusicalInstrument): no Animator"));
    EXPECT_TRUE(toy->OnTap({}, 0));
    // The toy was given no clip in its setup; it brings this sound itself.
    EXPECT_EQ(SoundsOf("gift wrap sound"), 1);
    // False leaves the tap free for something else.
    EXPECT_FALSE(bare->OnTap({}, 0));
}

// The copy is due after 2 s: 115 frames (1.92 s) are too few and 125 (2.08 s) are enough.
TEST_F(GoodsTestCase, ToyCopyAppearsTwoSecondsLaterAtTheStartWithTheSameName) {
    auto* toy = Good<IOToys>("Duck", {3, 1, 10});
    // Start and current position now differ, so the copy's place shows which of the two was used.
    toy->node()->SetPosition({5, 2, 10});  // moved away since its start
    toy->CreateToyFunc();
    // Counts direct children of the room, the original included, so 1 means no copy yet.
    auto copies = [&] {
        int n = 0;
        for (Node* c : roomNode->children())
            if (c->name == "Duck") ++n;
        return n;
    };
    Step(115);
    EXPECT_EQ(copies(), 1);
    Step(10);
    ASSERT_EQ(copies(), 2);
    // A new child is added at the end, which makes the last one the copy.
    Node* copy = roomNode->GetChild(roomNode->childCount() - 1);
    EXPECT_EQ(copy->position(), Vector3(3, 1, 10));
    auto* copied = copy->GetComponent<IOToys>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->id, S::TOY);  // started up like any new entity
}

// --- scene data left unset --------------------------------------------------------------------

TEST_F(GoodsTestCase, UnsetSceneFieldsAreReportedByNodeAndTheGoodsStillWork) {
    // Built through the scene loader so that the components start with no fields set, as they
    // would from an incomplete scene. Each node has only the parts its line lists.
    const auto scene = nlohmann::json::parse(R"({"nodes": [{"name": "Stock", "children": [
        {"name": "Bare Candle", "position": [0, 2, 10], "components": [
            {"type": "SpriteRenderer"}, {"type": "BoxCollider2D"}, {"type": "IOCandle"}]},
        {"name": "Bare Fork", "position": [2, 2, 10], "components": [
            {"type": "SpriteRenderer"}, {"type": "BoxCollider2D"}, {"type": "IOCutlery"}]},
        {"name": "Bare Cup", "position": [4, 2, 10], "components": [
            {"type": "SpriteRenderer"}, {"type": "BoxCollider2D"}, {"type": "IOCup"}]},
        {"name": "Bare Basket", "position": [6, 2, 10], "components": [
            {"type": "BoxCollider2D"}, {"type": "IEBreadBasket"}]},
        {"name": "Bare Food", "position": [8, 2, 10], "components": [
            {"type": "BoxCollider2D"}, {"type": "IOFood"}]}]}]})");
    auto roots = engine::BuildSceneFromJson(scene, "bad.json");
    ASSERT_EQ(roots.size(), 1u);
    // Hands ownership of the built tree to the room, where its components become part of the
    // running scene.
    roomNode->Adopt(std::move(roots[0]));
    // For nested nodes the line gives the path below the room, so Stock comes before each name.
    for (const char* line : {
             "Stock/Bare Candle (IOCandle): no sprites",
             "Stock/Bare Candle (IOCandle): no tapClip",
             "Stock/Bare Fork (IOCutlery): no restedCutlery picture",
             "Stock/Bare Fork (IOCutlery): no standingCutlery picture",
             "Stock/Bare Fork (IOCutlery): no child \"StandingCutleryCollider\"",
             "Stock/Bare Fork (IOCutlery): no child \"RestedCutleryCollider\"",
             "Stock/Bare Cup (IOCup): no Animator",
             "Stock/Bare Basket (IEBreadBasket): no acceptInterateeSound",
             "Stock/Bare Food (IOFood): no SpriteRenderer",
         })
        EXPECT_TRUE(Logged(line)) << line;
    Node* stock = roomNode->Find("Stock");
    ASSERT_NE(stock, nullptr);
    auto* candle = stock->Find("Bare Candle")->GetComponent<IOCandle>();
    // Without pictures or a clip there is nothing to show or play, but the tap is still used up.
    EXPECT_TRUE(candle->OnTap({0, 2}, 0));
    auto* fork = stock->Find("Bare Fork")->GetComponent<IOCutlery>();
    // No holder and no picture for this pose, so the collider keeps its 1 × 1 size.
    fork->SetStandingCutlery();
    EXPECT_EQ(fork->MainCollider()->size(), Vector2(1, 1));
    auto* cup = stock->Find("Bare Cup")->GetComponent<IOCup>();
    // Fill, then drink: the flag goes to false and back to true without an animator.
    cup->PlayAnim0();
    cup->PlayAnim1();
    EXPECT_TRUE(cup->drank);
    auto* food = stock->Find("Bare Food")->GetComponent<IOFood>();
    // Becoming transparent needs a renderer, which this food lacks; being consumed and coming back
    // must work regardless. 400 frames are 6.7 s, past the 5 s wait.
    EXPECT_TRUE(food->OnTrashed());
    Step(400);
    EXPECT_FALSE(food->IsConsumed());
}

}  // namespace
