// The checkout: the belt carries its goods to its ends and drops them off, the terminal shows a
// random whole price, the cash machine animates and dispenses banknotes.
#include <nlohmann/json.hpp>

#include "engine/render/Animator.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Text.h"
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/entity/IECounterMachines.h"
#include "game/supermarket/object/IOCheckout.h"
#include "game/supermarket/object/IOPlainGoods.h"

using namespace testing_goods;
using namespace SuperMarket::Entity;
using namespace SuperMarket::Object;

namespace {

class BeltTest : public GoodsTest {
protected:
    IOConveyorBelt* belt = nullptr;
    Node* contents = nullptr;
    IEMovingConveyorBelt* surface = nullptr;

    /// A belt 6 wide from x −3 to 3, top at y 0.5, carrying surface 0.1 above it; stopped
    /// unless `on`. Its surface picture is a quad over its top.
    void MakeBelt(bool on, const std::string& preloaded = "") {
        Node* n = Node::Create("Belt", roomNode);
        n->SetPosition({0, 0, 8});
        n->AddComponent<engine::BoxCollider2D>()->SetSize({6, 1});
        contents = Node::Create("Contents", n);
        if (!preloaded.empty()) {
            Node* g = Node::Create(preloaded, contents);
            g->AddComponent<engine::BoxCollider2D>()->SetSize({1, 1});
            g->AddComponent<engine::SpriteRenderer>();
            g->AddComponent<IOBlanket>();
        }
        Node* pic = Node::Create("Surface", n);
        auto s = std::make_unique<IEMovingConveyorBelt>();
        for (auto [slot, name, p] : {std::tuple{&s->topLeft, "TL", Vector2{-3, 0.5f}},
                                     std::tuple{&s->bottomLeft, "BL", Vector2{-3, 0.3f}},
                                     std::tuple{&s->bottomRight, "BR", Vector2{3, 0.3f}},
                                     std::tuple{&s->topRight, "TR", Vector2{3, 0.5f}}}) {
            Node* c = Node::Create(name, pic);
            c->SetLocalPosition({p.x, p.y, 0});
            *slot = c;
        }
        pic->AddComponent<engine::BoxCollider2D>()->SetEnabled(false);
        surface = static_cast<IEMovingConveyorBelt*>(pic->AddComponent(std::move(s)));
        auto b = std::make_unique<IOConveyorBelt>();
        b->level = 0.1f;
        b->contents = contents;
        b->isOn = on;
        belt = static_cast<IOConveyorBelt*>(n->AddComponent(std::move(b)));
    }
};

TEST_F(BeltTest, StartUpTakesTheGoodsAlreadyOnItAndTheSurfaceHeight) {
    MakeBelt(false, "Preloaded");
    EXPECT_EQ(belt->id, Core::ID_Supermarket::CONVEYOR_BELT);
    EXPECT_FLOAT_EQ(belt->level, 0.6f);
    EXPECT_FLOAT_EQ(belt->minBottom, -0.5f);
    EXPECT_FLOAT_EQ(contents->localPosition().z, -0.01f);
    ASSERT_EQ(belt->list.size(), 1u);
    EXPECT_EQ(belt->list[0]->Parent(), belt);
    EXPECT_FLOAT_EQ(belt->list[0]->LocalPosition().z, -0.1f);
    EXPECT_EQ(belt->movingBelt.get(), surface);
    EXPECT_EQ(belt->OnPointerDown({0, 0}, 0), nullptr);  // never picked up
}

TEST_F(BeltTest, AGoodOnAStoppedBeltSlidesOntoTheSurfaceAndStays) {
    MakeBelt(false);
    auto* good = Good<IOBlanket>("Box", {1, 2, -45});
    engine::ClearSoundLog();
    ASSERT_TRUE(belt->OnHandleInteractee(good));
    Step(60);
    EXPECT_NEAR(good->Bottom(), 0.6f, 1e-4f);
    EXPECT_NEAR(good->Position().x, 1.0f, 1e-4f);
    EXPECT_EQ(good->Parent(), belt);
    EXPECT_GE(SoundsOf("escalator"), 1);
}

TEST_F(BeltTest, RunningBeltCarriesGoodsLeftAndDropsThemOffTheEnds) {
    MakeBelt(true);
    auto* left = Good<IOBlanket>("Left", {2, 1.1f, -45});
    ASSERT_TRUE(belt->OnHandleInteractee(left));
    auto* right = Good<IOBlanket>("Right", {4, 1.1f, -45});
    ASSERT_TRUE(belt->OnHandleInteractee(right));  // already past the right end
    const float u0 = engine::Vector2(surface->node()->GetComponent<engine::MeshFilter>()->uv[0]).x;
    Step(2);
    EXPECT_GT(surface->node()->GetComponent<engine::MeshFilter>()->uv[0].x, u0);
    // The right one drops to the belt's bottom + 0.3, behind the belt, and settles.
    EXPECT_EQ(right->Parent(), nullptr);
    Step(60);
    EXPECT_EQ(belt->list.size(), 1u);
    EXPECT_NE(right->Parent(), belt);
    // The left one travels 0.05 a frame until its right edge is 0.2 past the left end
    // (x 2 → −3.7: 114 frames), drops at the surface height in front of the belt.
    Step(60);
    EXPECT_EQ(left->Parent(), belt);
    EXPECT_LT(left->Position().x, -1.0f);
    Step(60);
    EXPECT_EQ(belt->list.size(), 0u);
    EXPECT_NE(left->Parent(), belt);
    EXPECT_LT(left->Right(), -3.2f);
    EXPECT_GT(left->Position().z, belt->node()->position().z - 0.2f);  // settled on the floor
}

TEST_F(BeltTest, AGoodPickedOffTheRunningBeltLeavesItsList) {
    MakeBelt(true);
    auto* good = Good<IOBlanket>("Box", {1, 1.1f, -45});
    ASSERT_TRUE(belt->OnHandleInteractee(good));
    Step(20);
    const Vector2 at(good->Position().x, good->Position().y);
    Down(0, at);
    ASSERT_TRUE(good->IsSelected());
    Step();
    EXPECT_TRUE(belt->list.empty());
    Up(0, at);
}

class CheckoutTest : public GoodsTest {};

TEST_F(CheckoutTest, TerminalShowsAWholePriceFromOneToAThousand) {
    engine::Text* display = Node::Create("Display", roomNode)->AddComponent<engine::Text>();
    auto* terminal = Good<IOPaymentMachine>(
        "Terminal", {0, 2, 10}, {1, 1}, [](Node*) {},
        [&](IOPaymentMachine& t) { t.numberText = display; });
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        Step();  // a tap a frame: the fastest a child taps
        ASSERT_TRUE(terminal->OnTap({0, 2}, 0));
        const std::string& t = display->text;
        ASSERT_GE(t.size(), 5u);
        ASSERT_EQ(t.front(), '$');
        ASSERT_EQ(t.substr(t.size() - 3), ".00");
        const int n = std::stoi(t.substr(1, t.size() - 4));
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 1000);
        sawMin |= n == 1;
        sawMax |= n == 1000;
    }
    EXPECT_TRUE(sawMin);
    EXPECT_TRUE(sawMax);
    EXPECT_EQ(SoundsOf("cash machine"), 20000);
    // Without a display a tap still answers with its sound.
    auto* blind = Good<IOPaymentMachine>("Blind Terminal", {3, 2, 10});
    EXPECT_TRUE(Logged("Blind Terminal (IOPaymentMachine): no numberText"));
    EXPECT_TRUE(blind->OnTap({3, 2}, 0));
}

TEST_F(CheckoutTest, CashMachineAnimatesAndDispensesBanknotesThatFall) {
    Node* note = Node::Create("Banknote", roomNode);
    note->SetActive(false);
    note->AddComponent<engine::BoxCollider2D>()->SetSize({0.8f, 0.4f});
    note->AddComponent<engine::SpriteRenderer>();
    note->AddComponent<IOSObject>();
    // The tray overlaps the slot, as in the scene.
    auto* tray = Make<SuperMarket::Entity::IEShelf>("Tray", {0, 2.3f, 9}, {1.5f, 0.6f});
    Node* slot = nullptr;
    auto* atm = Good<IOATM>(
        "ATM", {0, 2, 10}, {1.5f, 2},
        [&](Node* n) {
            n->AddComponent<engine::Animator>()->states =
                nlohmann::json::parse(R"({"anim0": {"length": 0.5, "tracks": []}})");
            slot = Node::Create("Slot", n);
            slot->SetLocalPosition({0, 0.5f, -0.2f});
        },
        [&](IOATM& a) {
            a.moneyGO = note;
            a.Spawnpoint = slot;
        });
    EXPECT_TRUE(atm->isStatic);
    ASSERT_TRUE(atm->OnTap({0, 2}, 0));
    EXPECT_EQ(atm->animator->currentState(), "anim0");
    EXPECT_EQ(SoundsOf("atm machine"), 1);
    atm->GenerateMoney();
    atm->GenerateMoney();
    ASSERT_EQ(slot->childCount(), 2u);
    Node* money = slot->GetChild(0);
    EXPECT_EQ(money->name, "Money");
    EXPECT_TRUE(money->activeInHierarchy());
    auto* good = money->GetComponent<IOSObject>();
    EXPECT_NEAR(good->Position().y, 2.5f, 1e-4f);
    Step(25);  // still in the slot
    EXPECT_NEAR(good->Position().y, 2.5f, 1e-4f);
    EXPECT_EQ(good->Parent(), nullptr);
    Step(10);  // released: it drops into the tray below the slot
    EXPECT_EQ(good->Parent(), tray);
    // Without animator the tap goes on to what lies behind; without a template nothing comes.
    auto* bare = Good<IOATM>("Bare ATM", {5, 2, 10});
    EXPECT_TRUE(Logged("Bare ATM (IOATM): no Animator"));
    EXPECT_TRUE(Logged("Bare ATM (IOATM): no moneyGO"));
    EXPECT_FALSE(bare->OnTap({5, 2}, 0));
    bare->GenerateMoney();
    for (size_t i = 0; i < bare->node()->childCount(); ++i)
        EXPECT_NE(bare->node()->GetChild(i)->name, "Money");
}

}  // namespace
