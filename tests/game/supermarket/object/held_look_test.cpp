// A held good grows by 8 % over a tenth of a second and casts a soft, untouchable shadow that
// moves with it in the same frame; let go, receivers see its true scale, it shrinks back
// exactly to the scale it rests at (the receiver's, when one sets it) and the shadow goes.
#include "engine/physics/Physics2D.h"
#include "game/core/Layer.h"
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/object/IOSObject.h"

using namespace testing_goods;
using SuperMarket::Object::HeldLook;
using SuperMarket::Object::IOSObject;

namespace {

/// A counter that takes goods and may set their scale, recording the scale it was handed.
class ScalingReceiver : public TestReceiver {
public:
    float setScale = 0.0f;
    Vector3 handed;
    bool OnHandleInteractee(IObject* o) override {
        handed = o->LocalScale();
        if (setScale > 0.0f) o->LocalScale({setScale, setScale, 1.0f});
        return true;
    }
};

class HeldLookTest : public GoodsTest {
protected:
    ScalingReceiver* Counter() {
        Node* n = Node::Create("Counter", roomNode);
        n->SetPosition({0.0f, 0.0f, 20.0f});
        n->AddComponent<engine::BoxCollider2D>()->SetSize({4.0f, 4.0f});
        return n->AddComponent<ScalingReceiver>();
    }
    static engine::Node* Shadow(IOSObject* g) {
        return g->Held().Shadow() != nullptr ? g->Held().Shadow()->node() : nullptr;
    }
};

TEST_F(HeldLookTest, AHeldGoodGrowsAndCastsAShadowThatFollowsAtOnceAndCannotBeTouched) {
    ScalingReceiver* counter = Counter();
    auto* good = Good<IOSObject>("Milk", {0.0f, 0.0f, 10.0f}, {0.6f, 1.0f});
    Down(0, {0.0f, 0.0f});
    Step(6);  // 0.1 s
    EXPECT_EQ(good->LocalScale(), Vector3(1.08f, 1.08f, 1.0f));
    Node* shadow = Shadow(good);
    ASSERT_NE(shadow, nullptr);
    EXPECT_TRUE(shadow->activeInHierarchy());
    EXPECT_EQ(shadow->GetComponent<engine::BoxCollider2D>(), nullptr);
    // Bigger for the eye only: the body that hovers and lands keeps its size in the room.
    const Vector3 body = good->MainCollider()->bounds().size();
    EXPECT_NEAR(body.x, 0.6f, 1e-5f);
    EXPECT_NEAR(body.y, 1.0f, 1e-5f);
    // Under the good's bottom edge, just behind it.
    EXPECT_LT(shadow->position().y, good->Bottom());
    EXPECT_GT(shadow->position().z, good->Position().z);
    EXPECT_LT(shadow->position().z, good->Position().z + 0.05f);
    // Dragged, the shadow is where it belongs in the same frame as the good.
    const Vector3 apart = shadow->position() - good->Position();
    Drag(0, {3.0f, 1.0f});
    for (int i = 0; i < 5; ++i) {
        Step();
        EXPECT_LT((shadow->position() - good->Position() - apart).magnitude(), 1e-4f);
    }
    const Vector3 below = shadow->position();
    EXPECT_EQ(engine::Physics2D::OverlapPoint({below.x, below.y},
                                              engine::Physics2D::GetMask(Layer::TOUCHABLE_9)),
              nullptr);
    // Let go over the counter: it is handed over at its true size, then shrinks back.
    Drag(0, {0.0f, 0.0f});
    Step(30);
    Up(0, {0.0f, 0.0f});
    EXPECT_EQ(counter->handed, Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(good->MainCollider()->size(), Vector2(0.6f, 1.0f));
    EXPECT_GT(good->LocalScale().x, 1.0f);
    EXPECT_FALSE(good->IsAtRest());
    Step(6);
    EXPECT_EQ(good->LocalScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(shadow->activeSelf());
    EXPECT_TRUE(good->IsAtRest());
}

TEST_F(HeldLookTest, TheScaleAReceiverSetsIsWhereItComesToRest) {
    ScalingReceiver* stand = Counter();
    stand->setScale = 0.7f;
    auto* good = Good<IOSObject>("Hat", {0.0f, 0.0f, 10.0f});
    Down(0, {0.0f, 0.0f});
    Step(3);
    Up(0, {0.0f, 0.0f});
    Step(10);
    EXPECT_EQ(good->LocalScale(), Vector3(0.7f, 0.7f, 1.0f));
    // Picked up again and hidden mid-growth (eaten, trashed): at rest at once.
    Down(0, {0.0f, 0.0f});
    Step(3);
    ASSERT_GT(good->Held().Progress(), 0.0f);
    good->node()->SetActive(false);
    EXPECT_EQ(good->LocalScale(), Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(Shadow(good)->activeSelf());
}

}  // namespace
