// The counter machines: the scanner takes everything and scans it, the scale adds and takes off
// made-up weights, the drinks machine holds one vessel and tints its liquid, the belt surface's
// texture runs with the goods.
#include <nlohmann/json.hpp>

#include "engine/render/Animator.h"
#include "engine/render/Mesh.h"
#include "engine/ui/Text.h"
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/entity/IECounterMachines.h"
#include "game/supermarket/object/IODrinkingObject.h"
#include "game/supermarket/object/IOPlainGoods.h"

using namespace testing_goods;
using namespace SuperMarket::Entity;
using namespace SuperMarket::Object;

namespace {

// Adds the small parts that machines point to, an animated light and a text label, each on a node
// of its own in the room. Both are made before the machine, whose setup function then links them.
class CounterTest : public GoodsTest {
protected:
    /// A node with an animator whose "anim0" is a short one-off state.
    Node* Animated(const std::string& name) {
        Node* n = Node::Create(name, roomNode);
        auto* a = n->AddComponent<engine::Animator>();
        // The state has a length but no tracks, so playing it moves nothing. A test can only tell
        // from the animator's state that it was started.
        a->states = nlohmann::json::parse(R"({"anim0": {"length": 0.3, "tracks": []}})");
        return n;
    }
    engine::Text* Label(const std::string& name) {
        return Node::Create(name, roomNode)->AddComponent<engine::Text>();
    }
};

TEST_F(CounterTest, ScannerTakesGoodsFromAnyHeightAndScansEachOne) {
    Node* light = Animated("ScanLight");
    auto* scanner = Make<IEScanner>("Scanner", {0, 2, 10}, {2, 1},
                                    [&](IEScanner& s) { s.scanningAnim = light; });
    auto* animator = light->GetComponent<engine::Animator>();
    for (const char* name : {"Low", "High"}) {
        animator->StopPlayback();
        auto* good = Good<IOBlanket>(name, {0, name[0] == 'L' ? -3.0f : 3.0f, -45});
        Step();  // each good arrives in a frame of its own, as a child's hand brings them
        ASSERT_TRUE(scanner->OnHandleInteractee(good)) << name;
        EXPECT_EQ(good->Parent(), scanner);
        EXPECT_EQ(animator->currentState(), "anim0");
        EXPECT_TRUE(animator->isPlaying());
    }
    EXPECT_EQ(SoundsOf("barcode scanner"), 2);
    // Without its animation it still scans with the beep; the missing piece is named once.
    auto* bare = Make<IEScanner>("Bare Scanner", {5, 2, 10}, {2, 1});
    EXPECT_TRUE(Logged("Bare Scanner: no scanningAnim"));
    Step();
    EXPECT_TRUE(bare->OnHandleInteractee(Good<IOBlanket>("C", {5, 2, -45})));
    EXPECT_EQ(SoundsOf("barcode scanner"), 3);
}

TEST_F(CounterTest, ScaleAddsOnArrivalAndSubtractsOnDepartureWhateverTookTheGood) {
    engine::Text* display = Label("Display");
    auto* scale = Make<IEWeighMachine>("Scale", {0, 2, 10}, {4, 1},
                                       [&](IEWeighMachine& m) { m.weighingText = display; });
    EXPECT_EQ(display->text, "0.00");
    auto* wide = Good<IOBlanket>("Wide", {-1, 2.2f, -45}, {1.0f, 0.5f});
    auto* narrow = Good<IOBlanket>("Narrow", {1, 2.2f, -45}, {0.55f, 0.5f});
    auto* tiny = Good<IOBlanket>("Tiny", {0, 2.2f, -45}, {0.04f, 0.5f});
    // Each good lands in a frame of its own, as a child's hand brings them.
    ASSERT_TRUE(scale->OnHandleInteractee(wide));
    Step();
    ASSERT_TRUE(scale->OnHandleInteractee(narrow));
    Step();
    ASSERT_TRUE(scale->OnHandleInteractee(tiny));
    EXPECT_EQ(display->text, "31.00");
    EXPECT_EQ(SoundsOf("weight machine"), 3);
    wide->SetParent(nullptr, nullptr);  // any way off counts
    EXPECT_EQ(display->text, "11.00");
    EXPECT_EQ(IEWeighMachine::WeightOf(Good<IOBlanket>("W", {9, 0, 0}, {1.26f, 1})), 25);
    auto* low = Good<IOBlanket>("Low", {0, 0.5f, -45});
    EXPECT_FALSE(scale->OnHandleInteractee(low));
    EXPECT_EQ(scale->w, 11);
    // A negative start shows its sign; without a display the weight is still kept.
    auto* blind = Make<IEWeighMachine>("Blind Scale", {8, 2, 10}, {4, 1},
                                       [](IEWeighMachine& m) { m.w = -3; });
    EXPECT_TRUE(Logged("Blind Scale: no weighingText"));
    EXPECT_TRUE(blind->OnHandleInteractee(Good<IOBlanket>("X", {8, 2.2f, -45}, {1, 1})));
    EXPECT_EQ(blind->w, 17);
}

TEST_F(CounterTest, DrinksMachineHoldsOneVesselAndTintsTheLiquidForCups) {
    Node* liquid = Node::Create("Liquid", roomNode);
    // Differs from the cup's tint in each of red, green and blue, so a liquid left untinted or not
    // restored would show.
    const engine::Color scene(0.3f, 0.5f, 1.0f, 1.0f);
    liquid->AddComponent<engine::SpriteRenderer>()->color = scene;
    auto* machine = Make<IETeaMachine>("Machine", {0, 2, 10}, {4, 1},
                                       [&](IETeaMachine& m) { m.Liquid = liquid; });
    auto* picture = liquid->GetComponent<engine::SpriteRenderer>();
    EXPECT_FLOAT_EQ(machine->placementRange, 0.2f);
    auto* cup = Good<IOCup>("Cup", {1.5f, 2.3f, -45});
    auto* glass = Good<IOGlass>("Glass", {0, 2.3f, -45});
    // Two refusals for different reasons, the kind and the height. Neither may occupy the machine,
    // or the cup below would be turned away.
    EXPECT_FALSE(machine->OnHandleInteractee(Good<IOBlanket>("Blanket", {0, 2.3f, -45})));
    EXPECT_FALSE(machine->OnHandleInteractee(Good<IOCup>("Low Cup", {0, 0.5f, -45})));
    ASSERT_TRUE(machine->OnHandleInteractee(cup));
    Step(40);
    // Released at 1.5, it is pulled in to the edge of the band: 0.2 × the half width of 2 = 0.4.
    EXPECT_NEAR(cup->LocalPosition().x, 0.4f, 1e-4f);  // a fifth of the half width
    EXPECT_FLOAT_EQ(picture->color.r, 0.8f);
    EXPECT_FLOAT_EQ(picture->color.g, 0.2f);
    EXPECT_FLOAT_EQ(picture->color.b, 0.0f);
    EXPECT_FALSE(machine->OnHandleInteractee(glass));  // one at a time
    // Detaching the cup is enough to free the place, so the same glass that was just refused is
    // now accepted.
    cup->SetParent(nullptr, nullptr);
    ASSERT_TRUE(machine->OnHandleInteractee(glass));
    // The cup had set blue to 0, so getting 1 back shows that a glass brings the scene's own
    // colour.
    EXPECT_FLOAT_EQ(picture->color.b, scene.b);
    EXPECT_EQ(machine->Vessel(), glass);
}

TEST_F(CounterTest, BeltSurfaceScrollsWithTheGoods) {
    Node* belt = Node::Create("Belt Surface", roomNode);
    belt->AddComponent<engine::BoxCollider2D>();
    // Corners are children of the belt, so their local positions can serve directly as mesh
    // vertices.
    auto corner = [&](const char* name, Vector2 p) {
        Node* c = Node::Create(name, belt);
        c->SetLocalPosition({p.x, p.y, 0});
        return c;
    };
    auto surface = std::make_unique<IEMovingConveyorBelt>();
    surface->topLeft = corner("TL", {-1, 0.2f});
    surface->bottomLeft = corner("BL", {-1, -0.2f});
    surface->bottomRight = corner("BR", {1, -0.2f});
    surface->topRight = corner("TR", {1, 0.2f});
    auto* s = static_cast<IEMovingConveyorBelt*>(belt->AddComponent(std::move(surface)));
    auto* mesh = belt->GetComponent<engine::MeshFilter>();
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(mesh->IsValid());
    ASSERT_EQ(mesh->vertices.size(), 4u);
    // Vertices run top left, bottom left, bottom right, top right: index 0 is at x −1 and index 2
    // at y −0.2.
    EXPECT_FLOAT_EQ(mesh->vertices[0].x, -1.0f);
    EXPECT_FLOAT_EQ(mesh->vertices[2].y, -0.2f);
    s->Move(0.05f);
    s->Move(0.05f);
    // The moves add up to 0.1 but the texture shifts by 0.05, half the distance on a belt 2 long.
    // Comparing with origUVs shows that the second move builds on the first.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(mesh->uv[i].x, s->origUVs[i].x + 0.05f, 1e-6f) << i;
    // Scrolling runs along the belt only, so v keeps its starting value.
    EXPECT_FLOAT_EQ(mesh->uv[1].y, s->origUVs[1].y);
    // Without its corners it is reported and moving it changes nothing.
    auto* bare = Make<IEMovingConveyorBelt>("Bare Surface", {0, 0, 0}, {1, 1});
    EXPECT_TRUE(Logged("Bare Surface: a corner"));
    // Has no expectation after it: the test passes if the call returns without touching the mesh
    // data it lacks.
    bare->Move(1.0f);
}

}  // namespace
