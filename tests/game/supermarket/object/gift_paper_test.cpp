// Gift wrapping: a good dropped on the paper is drawn in, vanishes with the puff and comes back
// to its own start; the paper fades, a gift box takes its place, the paper returns 5 s later.
#include <nlohmann/json.hpp>

#include "engine/render/Animator.h"
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/entity/IEShelfMembers.h"
#include "game/supermarket/object/IOGiftPaper.h"
#include "game/supermarket/object/IOPlainGoods.h"
#include "game/supermarket/object/IOTableware.h"
#include "game/world/IEGroundSurface.h"

using namespace testing_goods;
using namespace SuperMarket::Object;
using S = Core::ID_Supermarket;

namespace {

class GiftPaperTest : public GoodsTest {
protected:
    IEGroundSurface* counter = nullptr;
    IOGiftPaper* paper = nullptr;
    engine::Animator* poof = nullptr;
    engine::Sprite* straight = nullptr;
    engine::Sprite* rested = nullptr;
    Vector3 paperStart;

    void SetUp() override {
        GoodsTest::SetUp();
        counter = Make<IEGroundSurface>("Counter", {0, 0, 10}, {6, 2}, [](IEGroundSurface& s) {
            s.localY = -0.05f;
            s.localZ = -0.1f;
        });
        Node* templ = Node::Create("Gift Box", roomNode);
        templ->SetActive(false);
        templ->SetPosition({15, 30, 10});
        templ->AddComponent<engine::BoxCollider2D>()->SetSize({0.8f, 0.8f});
        templ->AddComponent<engine::SpriteRenderer>();
        templ->AddComponent<IOBlanket>();
        straight = engine::Sprite::Create("straight", {0, 0, 10, 10}, {0.5f, 0.5f});
        rested = engine::Sprite::Create("rested", {0, 0, 10, 10}, {0.5f, 0.5f});
        paper = Good<IOGiftPaper>(
            "Paper", {0, 1.05f, 9}, {1.2f, 1.0f},
            [&](Node* n) {
                // Lying, its body is a catch area from the sheet up, like a shelf's.
                n->GetComponent<engine::BoxCollider2D>()->SetOffset({0, 0.4f});
                Holder(n, "RestedGiftPaperCollider", {0, 0.4f}, {1.2f, 1.0f});
                Holder(n, "StraightGiftPaperCollider", {0, -0.3f}, {0.8f, 1.0f});
                Node* puff = Node::Create("Poof", n);
                poof = puff->AddComponent<engine::Animator>();
                poof->states = nlohmann::json::parse(R"({"anim0": {"length": 0.6, "tracks": []}})");
            },
            [&](IOGiftPaper& p) {
                p.restedGiftPaper = rested;
                p.straightGiftPaper = straight;
                p.localY = 0.4f;
                p.localZ = -0.05f;
                p.GiftBox = templ;
                p.PoofAnim = poof->node();
            });
        Step();
        paper->OnReleased();  // onto the counter, as on a room's first frame
        Step(30);
        paperStart = paper->initPos;
        engine::ClearSoundLog();
    }

    std::vector<Node*> Boxes() const {
        std::vector<Node*> boxes;
        for (Node* c : counter->node()->children())
            if (c->name == "Gift Box") boxes.push_back(c);
        return boxes;
    }
    /// A good let go with its bottom edge at world y `bottom`, over the paper.
    template <class T>
    T* GoodAt(const std::string& name, float bottom) {
        auto* good = Good<T>(name, {0.1f, bottom + 0.25f, 8}, {0.5f, 0.5f});
        Step();
        return good;
    }
    template <class T>
    T* DropOnPaper(const std::string& name, float bottom) {
        auto* good = GoodAt<T>(name, bottom);
        good->OnReleased();
        return good;
    }
};

TEST_F(GiftPaperTest, AGoodIsWrappedIntoAGiftBoxAndThePaperComesBack) {
    ASSERT_EQ(paper->Parent(), counter);
    // Offered from above the paper's top (as a downward cast finds it): it bounces on.
    auto* duck = GoodAt<IOBlanket>("Duck", paper->Top() + 1.0f);
    ASSERT_TRUE(paper->OnHandleInteractee(duck));
    const Vector3 duckStart = duck->initPos;
    ASSERT_EQ(duck->Parent(), paper);
    EXPECT_TRUE(paper->IsWrapping());
    EXPECT_FALSE(duck->TouchCollider()->enabled());
    EXPECT_FALSE(paper->TouchCollider()->enabled());
    Step(29);  // it bounces onto the paper's line (the bounce outlasts the half second)
    EXPECT_EQ(SoundsOf("ground_hit"), 1);
    EXPECT_LT(duck->LocalPosition().y, 0.6f);  // on its way down to the line at 0.4
    EXPECT_NEAR(duck->LocalPosition().x, 0.1f, 1e-4f);
    EXPECT_TRUE(duck->node()->activeInHierarchy());
    Step(2);  // 0.5 s after the drop
    EXPECT_FALSE(duck->node()->activeSelf());
    EXPECT_TRUE(duck->TouchCollider()->enabled());
    EXPECT_EQ(poof->currentState(), "anim0");
    EXPECT_EQ(SoundsOf("gift wrap sound"), 1);
    auto* sr = paper->node()->GetComponent<engine::SpriteRenderer>();
    Step(30);  // half-way through the fade
    EXPECT_NEAR(sr->color.a, 0.5f, 0.05f);
    EXPECT_TRUE(Boxes().empty());
    Step(31);  // 1.5 s after the drop: the box stands where the paper lay
    ASSERT_EQ(Boxes().size(), 1u);
    Node* box = Boxes()[0];
    EXPECT_TRUE(box->activeSelf());
    EXPECT_NEAR(box->position().x, paperStart.x, 1e-4f);
    auto* boxGood = box->GetComponent<IOBlanket>();
    ASSERT_NE(boxGood, nullptr);
    EXPECT_EQ(boxGood->Parent(), counter);  // settled onto the counter it appeared on
    EXPECT_FALSE(paper->node()->activeSelf());
    EXPECT_FALSE(paper->IsWrapping());
    EXPECT_FLOAT_EQ(sr->color.a, 1.0f);
    Step(240);  // 5.5 s after the drop: the duck is back at its own start
    ASSERT_TRUE(duck->node()->activeInHierarchy());
    EXPECT_EQ(duck->Parent(), nullptr);
    EXPECT_FLOAT_EQ(duck->Position().x, duckStart.x);
    EXPECT_FALSE(paper->node()->activeSelf());
    Step(62);  // 5 s after the box: the paper is back, opaque, in its straight picture
    ASSERT_TRUE(paper->node()->activeSelf());
    EXPECT_FLOAT_EQ(paper->Position().x, paperStart.x);
    EXPECT_EQ(sr->sprite.get(), straight);
    EXPECT_FLOAT_EQ(sr->color.a, 1.0f);
    EXPECT_TRUE(paper->TouchCollider()->enabled());
    EXPECT_EQ(paper->Parent(), counter);  // released at its start: onto the counter again
    EXPECT_EQ(Boxes().size(), 1u);        // the box stays
}

TEST_F(GiftPaperTest, AGoodLowerThanThePaperOrCutleryGoesToTheNextReceiver) {
    // Its middle below the paper's bottom (it is one unit tall): it hangs below, not on it.
    auto* low = DropOnPaper<IOBlanket>("Low", paper->Bottom() - 0.6f);
    EXPECT_NE(low->Parent(), paper);
    EXPECT_FALSE(paper->IsWrapping());
    EXPECT_EQ(low->Parent(), counter);
    auto* spoon = DropOnPaper<IOCutlery>("Spoon", paper->Top() - 0.3f);
    EXPECT_NE(spoon->Parent(), paper);
    EXPECT_FALSE(paper->IsWrapping());
    // A good released low over the paper slides onto its line silently.
    auto* slid = DropOnPaper<IOToys>("Slid", paper->Bottom() + 0.05f);
    ASSERT_EQ(slid->Parent(), paper);
    Step(15);
    EXPECT_NEAR(slid->LocalPosition().y, 0.4f, 1e-4f);
    EXPECT_EQ(SoundsOf("ground_hit"), 0);
}

TEST_F(GiftPaperTest, OneWrapAtATimeASecondGoodIsRefused) {
    auto* first = DropOnPaper<IOBlanket>("First", paper->Top() - 0.3f);
    ASSERT_EQ(first->Parent(), paper);
    auto* second = DropOnPaper<IOBlanket>("Second", paper->Top() - 0.3f);
    EXPECT_NE(second->Parent(), paper);
    Step(100);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(second->node()->activeSelf());
}

TEST_F(GiftPaperTest, AWrapCutShortLeavesGoodAndPaperTouchableAndOpaque) {
    auto* good = DropOnPaper<IOBlanket>("Good", paper->Top() - 0.3f);
    Step(45);  // the good has vanished, the paper is fading
    auto* sr = paper->node()->GetComponent<engine::SpriteRenderer>();
    ASSERT_LT(sr->color.a, 1.0f);
    paper->node()->SetActive(false);  // the room switched off, say
    paper->node()->SetActive(true);
    EXPECT_FALSE(paper->IsWrapping());
    EXPECT_FLOAT_EQ(sr->color.a, 1.0f);
    EXPECT_TRUE(paper->TouchCollider()->enabled());
    Step(100);
    EXPECT_TRUE(Boxes().empty());
    // Cut short before the good vanished, the good stays touchable on the paper.
    auto* other = DropOnPaper<IOBlanket>("Other", paper->Top() - 0.3f);
    ASSERT_EQ(other->Parent(), paper);
    paper->node()->SetActive(false);
    paper->node()->SetActive(true);
    EXPECT_TRUE(other->TouchCollider()->enabled());
    (void)good;
}

TEST_F(GiftPaperTest, PickedUpFromItsHandleThePaperLiesFlatWithItsBodyOn) {
    auto* handle = Make<SuperMarket::Entity::IEGiftPaperHandle>(
        "Handle", {4, 2, 10}, {1.4f, 1.6f},
        [](SuperMarket::Entity::IEGiftPaperHandle& h) { h.localY = 0.2f; });
    Step();
    paper->node()->SetPosition({4, 2.5f, -45});
    paper->OnReleased();
    ASSERT_EQ(paper->Parent(), handle);
    auto* sr = paper->node()->GetComponent<engine::SpriteRenderer>();
    EXPECT_EQ(sr->sprite.get(), straight);
    EXPECT_FALSE(paper->MainCollider()->enabled());
    Step(20);
    const Vector3 p = paper->Position();
    Down(0, {p.x, p.y - 0.3f});
    EXPECT_EQ(sr->sprite.get(), rested);
    EXPECT_TRUE(paper->MainCollider()->enabled());
    EXPECT_EQ(paper->MainCollider()->size(), Vector2(1.2f, 1.0f));
}

}  // namespace
