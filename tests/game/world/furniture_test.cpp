// Plain objects, chairs, small tables, dustbins and fruit.
#include "game/world/WorldFixture.h"

#include "game/world/ChairLine.h"
#include "game/world/HandHoverHook.h"
#include "game/world/IOChair.h"
#include "game/world/IODustbin.h"
#include "game/world/IODustbinTop.h"
#include "game/world/IOFruit.h"
#include "game/world/IOSimple.h"
#include "game/world/IOSmallTable.h"

using namespace testing_world;

namespace {

/// Stands in for a character: kind CHARACTER, lands on floors and chairs.
class Sitter : public IObject {
public:
    void Init() override {
        id = ID::CHARACTER;
        onReleaseFilter.AddInteractors({ID::GROUND, ID::CHAIR});
    }
};

/// A good that the bin swallows.
class Good : public IOSimple {
public:
    int trashed = 0;
    void Init() override {
        IOSimple::Init();
        onReleaseFilter.AddInteractors({ID_Supermarket::DUSTBIN});
    }
    bool OnTrashed() override {
        ++trashed;
        return true;
    }
};

/// A character's hand as far as a hovering object sees it.
class TestHand : public IEntity, public HandHoverHook {
public:
    IOSimple* nearby = nullptr;
    float offset = 0.0f;
    void Init() override { id = ID::CHARACTER_HAND; }
    void SetNearbyInteractee(IOSimple* interactee) override { nearby = interactee; }
    bool IsLeftHand() const override { return node()->name == "Left"; }
    void SetPuppetHandOffset(float degrees) override { offset = degrees; }
};

TEST_F(WorldTest, KindsAndFilters) {
    using S = ID_Supermarket;
    const std::vector<int> simple = {S::GROUND, S::CHAIR, S::WALL, S::GROUNDSURFACE,
                                     S::CHARACTER_HAND};
    auto plus = [](std::vector<int> ids, int more) {
        ids.push_back(more);
        return ids;
    };
    struct Case {
        IObject* o;
        int kind;
        std::vector<int> filter;
    };
    const Vector3 at(0, 30, 20);
    for (const Case& c : {
             Case{Make<IOSimple>("Simple", at, {1, 1}), S::SIMPLE, simple},
             Case{Make<IOChair>("Chair", at, {1, 1}), S::CHAIR, {S::GROUND, S::WALL}},
             Case{Make<IOSmallTable>("Table", at, {1, 1}),
                  S::CHAIR,
                  {S::GROUND, S::WALL, S::GROUNDSURFACE}},
             Case{Make<IODustbin>("Bin", at, {1, 1}), S::DUSTBIN, plus(simple, S::DUSTBIN_TOP)},
             Case{Make<IODustbinTop>("Lid", at, {1, 1}), S::DUSTBIN_TOP, plus(simple, S::DUSTBIN)},
             Case{Make<IOFruit>("Fruit", at, {1, 1}), S::FRUIT, {}},
         }) {
        const std::string name = c.o->node()->name;
        EXPECT_EQ(c.o->id, c.kind) << name;
        for (int k = 0; k <= 42; ++k) {
            const bool named = std::find(c.filter.begin(), c.filter.end(), k) != c.filter.end();
            EXPECT_EQ(c.o->onReleaseFilter.IsMatch(k), named) << name << " kind " << k;
        }
    }
}

// --- plain objects ----------------------------------------------------------------------------

TEST_F(WorldTest, SimpleObjectOverAHandMakesThatArmReach) {
    auto* left = Make<TestHand>("Left", {-3, 0, 10}, {1, 1});
    auto* right = Make<TestHand>("Right", {3, 0, 10}, {1, 1});
    auto* jar = Make<IOSimple>("Jar", {0, 0, 20}, {1, 1});
    Down(0, {0, 0});
    Drag(0, {-3, 0});
    Step(40);
    EXPECT_EQ(jar->hoverInteractor.get(), left);
    EXPECT_EQ(left->nearby, jar);
    EXPECT_FLOAT_EQ(left->offset, IOSimple::LEFT_HAND_OFFSET);
    // Moving on to the right hand: the left offset stays (the hand resets it itself).
    Drag(0, {3, 0});
    Step(40);
    EXPECT_EQ(jar->hoverInteractor.get(), right);
    EXPECT_FLOAT_EQ(right->offset, IOSimple::RIGHT_HAND_OFFSET);
    EXPECT_FLOAT_EQ(left->offset, IOSimple::LEFT_HAND_OFFSET);
    // Anything but a hand is no hover target.
    auto* chair = Make<IOChair>("Chair", {8, 8, 10}, {1, 1});
    EXPECT_FALSE(jar->OnHover(chair));
}

TEST_F(WorldTest, RegenerateHidesThenReturnsUnderTheNewParent) {
    auto* jar = Make<IOSimple>("Jar", {0, 0, 20}, {1, 1});
    Node* shelf = Node::Create("Shelf", roomNode);
    shelf->SetPosition({5, 5, 5});
    room->StartRoutine(jar->Regenerate(shelf, {1, 2, 3}));
    EXPECT_FALSE(jar->node()->activeSelf());
    Step(110);  // a little under 2 s
    EXPECT_FALSE(jar->node()->activeSelf());
    Step(15);
    EXPECT_TRUE(jar->node()->activeSelf());
    EXPECT_EQ(jar->node()->parent(), shelf);
    EXPECT_EQ(jar->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(jar->Parent(), nullptr);  // the entity link is not touched
}

// --- chairs -----------------------------------------------------------------------------------

class ChairTest : public WorldTest {
protected:
    IOChair* chair = nullptr;
    void SetUp() override {
        WorldTest::SetUp();
        // Seat line 0.3 above the pivot, seated objects 0.5 in front of the chair.
        chair = Make<IOChair>("Chair", {0, 0, 10}, {2, 2}, [](IOChair& c) {
            c.baseLine = {0.2f, 0.3f, -0.5f};
        });
    }
};

TEST_F(ChairTest, SeatsOnTheSeatLineOrTheObjectsChairLine) {
    struct Case {
        const char* what;
        Vector2 size;
        float restingLine;  // < 0: no ChairLine
        float localY;
    };
    for (Case c : {Case{"bottom on the seat", {1, 1}, -1.0f, 0.8f},
                   Case{"seat line on the seat", {1, 3}, 1.5f, -1.2f}}) {
        auto* o = MakeObject("Sitter", {1, 3, -45}, c.size, {ID::CHAIR});
        if (c.restingLine >= 0.0f)
            o->node()->AddComponent<ChairLine>()->restingLine = c.restingLine;
        engine::ClearSoundLog();
        ASSERT_TRUE(chair->OnHandleInteractee(o)) << c.what;
        EXPECT_EQ(o->Parent(), chair);
        EXPECT_EQ(SoundsOf("drop"), 1) << c.what;
        Step(15);
        EXPECT_NEAR(o->LocalPosition().x, 0.2f, 1e-4f) << c.what;
        EXPECT_NEAR(o->LocalPosition().y, c.localY, 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(o->LocalPosition().z, -0.5f) << c.what;
        o->SetParent(nullptr, nullptr);  // frees the chair
    }
}

TEST_F(ChairTest, RefusesWhenOccupiedOrForCharactersOnly) {
    auto* first = MakeObject("First", {0, 0.5f, -45}, {1, 1}, {ID::CHAIR});
    first->OnReleased();
    ASSERT_EQ(first->Parent(), chair);
    // A second object over the occupied chair goes to what lies below: the floor.
    auto* second = MakeObject("Second", {0, 0.5f, -45}, {1, 1}, {ID::CHAIR});
    second->OnReleased();
    EXPECT_EQ(second->Parent(), nullptr);
    EXPECT_NEAR(second->Position().z, 12.5f * 5.0f, 1e-4f);
    // Picking the seated object up frees the chair.
    Down(0, {0, 0.5f});
    ASSERT_TRUE(first->IsSelected());
    EXPECT_TRUE(chair->OnHandleInteractee(second));
    second->SetParent(nullptr, nullptr);

    chair->characterOnly = true;
    EXPECT_FALSE(chair->OnHandleInteractee(second));
    auto* sitter = Make<Sitter>("Monster", {0, 3, -45}, {1, 1});
    EXPECT_TRUE(chair->OnHandleInteractee(sitter));
}

TEST_F(ChairTest, StaticChairCannotBePickedUp) {
    chair->isStatic = true;
    Down(0, {0, 0});
    EXPECT_EQ(Input().GetPointerEventListener(0), Scrolling());  // the touch scrolls the room
    chair->isStatic = false;
    EXPECT_EQ(chair->OnPointerDown({0, 0}, 1), chair);
}

// --- small tables -----------------------------------------------------------------------------

TEST_F(WorldTest, ShelvedSmallTableDropsItsSitter) {
    auto* table = Make<IOSmallTable>("Table", {0, 1, 10}, {2, 1});
    Node* leg = Node::Create("Leg", table->node());
    auto* sitter = Make<Sitter>("Monster", {0, 3, -45}, {1, 1});
    ASSERT_TRUE(table->OnHandleInteractee(sitter));
    Step(15);
    // What a shelf does when it takes the table.
    table->MainCollider()->SetEnabled(false);
    table->ReleaseObjects();
    // 2 below the pivot at z 0, then released: the floor gives the depth of its bottom.
    EXPECT_EQ(sitter->node()->parent(), roomNode);
    EXPECT_EQ(sitter->Parent(), nullptr);
    EXPECT_FLOAT_EQ(sitter->Position().x, 0.0f);
    EXPECT_FLOAT_EQ(sitter->Position().y, -1.0f);
    EXPECT_FLOAT_EQ(sitter->Position().z, 12.5f * 3.5f);
    EXPECT_EQ(leg->parent(), table->node());
    ASSERT_FALSE(table->children.empty());
    for (const auto& n : table->children)
        EXPECT_NE(n.get(), sitter->node());
    // Shelving again later leaves the character where it now is.
    sitter->node()->SetPosition({6, 2, 20});
    table->ReleaseObjects();
    EXPECT_EQ(sitter->Position(), Vector3(6, 2, 20));
    // Picking the table up again gives it back its body.
    EXPECT_EQ(table->OnPointerDown({0, 1}, 0), table);
    EXPECT_TRUE(table->MainCollider()->enabled());
}

// --- dustbins ---------------------------------------------------------------------------------

class DustbinTest : public WorldTest {
protected:
    IODustbin* bin = nullptr;
    IODustbinTop* lid = nullptr;
    void SetUp() override {
        WorldTest::SetUp();
        // Rim 1 above the pivot.
        bin = Make<IODustbin>("Bin", {5, 0, 10}, {2, 2}, [](IODustbin& b) {
            b.baseLine = {0.0f, 1.0f, -0.2f};
        });
        lid = Make<IODustbinTop>("Lid", {8, 3, 20}, {1, 0.5f});
    }
};

TEST_F(DustbinTest, LidClosesAndOpensTheBin) {
    ASSERT_FALSE(bin->isClosed);
    ASSERT_TRUE(bin->OnHandleInteractee(lid));
    EXPECT_TRUE(bin->isClosed);
    EXPECT_EQ(lid->Parent(), bin);
    Step(15);
    EXPECT_NEAR(lid->LocalPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(lid->LocalPosition().y, 1.25f, 1e-4f);
    EXPECT_FLOAT_EQ(lid->LocalPosition().z, -0.21f);

    auto* good = Make<Good>("Banana", {5, 0.5f, -45}, {1, 1});
    EXPECT_FALSE(bin->OnHandleInteractee(good));
    // Lifting the lid opens the bin.
    Down(0, {lid->Position().x, lid->Position().y});
    ASSERT_TRUE(lid->IsSelected());
    EXPECT_FALSE(bin->isClosed);
}

TEST_F(DustbinTest, OpenBinSwallowsGoodsWithTheTrashSound) {
    auto* good = Make<Good>("Banana", {5, 0.5f, -45}, {1, 1});
    good->OnReleased();
    EXPECT_EQ(good->trashed, 1);
    EXPECT_EQ(SoundsOf("trash"), 1);
    // A plain object that will not be trashed is still taken, silently.
    auto* jar = Make<IOSimple>("Jar", {5, 0.5f, -45}, {1, 1});
    EXPECT_TRUE(bin->OnHandleInteractee(jar));
    EXPECT_EQ(SoundsOf("trash"), 1);
}

TEST_F(DustbinTest, BinCannotBePickedUp) {
    EXPECT_EQ(bin->OnPointerDown({5, 0}, 0), nullptr);
    Down(0, {5, 0});
    EXPECT_EQ(Input().GetPointerEventListener(0), Scrolling());
}

}  // namespace
