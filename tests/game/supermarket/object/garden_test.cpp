// The roof garden's growing: sowing, watering, the growth steps, picking, emptying and what the
// rooms' keeper keeps of a pot.
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/object/IOFood.h"
#include "game/supermarket/object/IOGarden.h"

using namespace testing_goods;
using namespace SuperMarket::Object;
using S = Core::ID_Supermarket;

namespace {

// Builds a small garden: a pot at the room's origin, seeds and can to its left, crop templates to
// its right. The tests act either through a finger (DropOnPot) or by calling Sow, Water and OnTap
// directly, then let time pass with Step, where 60 frames make one second.
class GardenTest : public GoodsTest {
protected:
    Node* templates = nullptr;
    Node* carrot = nullptr;
    IOPlantPot* pot = nullptr;
    IOSeedPacket* seeds = nullptr;
    IOWateringCan* can = nullptr;

    void SetUp() override {
        GoodsTest::SetUp();
        // The crop templates lie, inactive, above a basket at the room's right.
        templates = Node::Create("Crop Templates", roomNode);
        // The carrot sits at this node's origin, so the 12 here is the x a picked crop's initPos
        // is checked against further down.
        templates->SetPosition({12, 2, 20});
        templates->SetActive(false);
        carrot = Node::Create("Carrot", templates);
        carrot->AddComponent<engine::BoxCollider2D>()->SetSize({0.45f, 0.9f});
        carrot->AddComponent<engine::SpriteRenderer>();
        carrot->AddComponent<IOSuperMarketFruit>();
        pot = MakePot("Pot", {0, 0, 20});
        seeds = Good<IOSeedPacket>(
            "Seeds", {-6, 0, 20}, {0.7f, 0.9f}, [](Node*) {},
            [this](IOSeedPacket& p) { p.crop = carrot; });
        can = Good<IOWateringCan>("Can", {-8, 0, 20}, {1.3f, 1.0f});
        Step();
        // Sound counts in the tests start from zero here, whatever the set-up played.
        engine::ClearSoundLog();
    }

    // The first callback gives the node its "Plant" and "Water" children, which the tests look up
    // by name; the second fills in the pot's pictures and sounds.
    IOPlantPot* MakePot(const std::string& name, Vector3 at) {
        return Good<IOPlantPot>(
            name, at, {0.9f, 1.1f},
            [](Node* n) {
                Node* plant = Node::Create("Plant", n);
                plant->AddComponent<engine::SpriteRenderer>();
                Node::Create("Water", n);
            },
            [](IOPlantPot& p) {
                // The order matters: shownStage() is an index into this list, 0 for the soil up to
                // 3 for the bud. Four pictures over 30 s of growth give 7.5 s each.
                for (const char* picture : {"Art/Garden/plant_soil", "Art/Garden/plant_sprout",
                                            "Art/Garden/plant_leaves", "Art/Garden/plant_bud"})
                    p.stages.emplace_back(engine::Sprite::Load(picture));
                p.seedClip = engine::AudioClip::Load("Audio/seed drop");
                p.waterClip = engine::AudioClip::Load("Audio/watering");
                p.growClip = engine::AudioClip::Load("Audio/grow pop");
                p.emptyClip = engine::AudioClip::Load("Audio/soil tip");
            });
    }

    /// Brings `good` over the pot and lets it go, as a finger would.
    void DropOnPot(IObject* good) {
        // The press must land on the good itself, so it starts from where the good is now. The
        // target is fixed at the place of `pot`, so pots made elsewhere cannot be reached with
        // this. The 20 frames after the release count as growing time once the can has been used.
        const Vector3 from = good->node()->position();
        Down(0, {from.x, from.y});
        Drag(0, {0.0f, 0.3f});
        Step(40);
        Up(0, {0.0f, 0.3f});
        Step(20);
    }
    Node* Plant() const { return pot->node()->Find("Plant"); }
    // Tells by the renderer, not by the node's active state, whether the plant picture is visible.
    bool PlantShows() const {
        auto* r = Plant()->GetComponent<engine::SpriteRenderer>();
        return r->enabled();
    }
};

TEST_F(GardenTest, SeedWateredGrowsInStepsIntoAPickableCrop) {
    EXPECT_TRUE(seeds->onReleaseFilter.IsMatch(S::POT));
    EXPECT_TRUE(can->onReleaseFilter.IsMatch(S::POT));
    EXPECT_EQ(pot->id, S::POT);
    EXPECT_FALSE(PlantShows());

    DropOnPot(seeds);
    EXPECT_EQ(pot->stage(), IOPlantPot::SOWN);
    EXPECT_EQ(pot->shownStage(), 0);
    EXPECT_TRUE(PlantShows());
    EXPECT_EQ(SoundsOf("seed drop"), 1);
    // The packet goes on to what lies below: it is not held by the pot.
    EXPECT_NE(seeds->Parent(), pot);

    // Ten seconds, longer than one 7.5 s growth step, so growth without water would show.
    Step(600);  // a sown pot does not grow without water
    EXPECT_EQ(pot->stage(), IOPlantPot::SOWN);

    DropOnPot(can);
    EXPECT_EQ(pot->stage(), IOPlantPot::GROWING);
    EXPECT_EQ(SoundsOf("watering"), 1);
    EXPECT_TRUE(pot->node()->Find("Water")->activeSelf());
    EXPECT_NE(can->Parent(), pot);

    // One picture per step of 7.5 s, then ripe at 30 s (20 frames have gone since watering).
    struct Step_ {
        // The underscore keeps this type from hiding the Step() function, which the loop below
        // calls.
        int frames;
        int shown;
    };
    // Frames since watering add up to 420, 470, 920 and 1370, that is 7.0, 7.8, 15.3 and 22.8 s.
    // The first two lie on either side of the change at 7.5 s, the others just past 15 and 22.5 s.
    for (const Step_ s : {Step_{400, 0}, Step_{50, 1}, Step_{450, 2}, Step_{450, 3}}) {
        Step(s.frames);
        EXPECT_EQ(pot->shownStage(), s.shown) << "after " << pot->Grown() << " s";
        EXPECT_EQ(pot->stage(), IOPlantPot::GROWING);
    }
    EXPECT_FALSE(pot->node()->Find("Water")->activeSelf());
    // One pop for each change of picture, 0 to 1, 1 to 2 and 2 to 3; sowing showed picture 0
    // without one.
    EXPECT_EQ(SoundsOf("grow pop"), 3);
    EXPECT_EQ(pot->Crop(), nullptr);
    // 1830 frames since watering, 30.5 s, so just past ripeness at 30 s.
    Step(460);
    ASSERT_EQ(pot->stage(), IOPlantPot::RIPE);
    IObject* crop = pot->Crop();
    ASSERT_NE(crop, nullptr);
    EXPECT_FALSE(PlantShows());
    EXPECT_EQ(crop->node()->name, "Carrot");
    EXPECT_EQ(crop->madeFrom.get(), carrot);
    EXPECT_EQ(crop->Parent(), pot);
    EXPECT_TRUE(crop->node()->activeInHierarchy());
    EXPECT_NEAR(crop->LocalPosition().y, pot->cropY, 1e-4f);
    EXPECT_EQ(crop->id, S::FRUIT);  // food: a monster may eat it
    // Eaten or binned, it comes back by the templates, not into the pot.
    auto* good = dynamic_cast<IOSObject*>(crop);
    ASSERT_NE(good, nullptr);
    EXPECT_FLOAT_EQ(good->initPos.x, 12.0f);

    // Picked by a finger: the pot is empty and can be sown again.
    const Vector3 at = crop->node()->position();
    // The press alone frees the pot, one frame later and before any drag.
    Down(0, {at.x, at.y});
    Step();
    EXPECT_EQ(pot->stage(), IOPlantPot::EMPTY);
    EXPECT_EQ(pot->Crop(), nullptr);
    Drag(0, {4, 0});
    Step(30);
    Up(0, {4, 0});
    Step(20);
    EXPECT_EQ(pot->stage(), IOPlantPot::EMPTY);
    // Sow accepts a crop only while the pot is empty, so its result proves the pot is usable
    // again.
    EXPECT_TRUE(pot->Sow(carrot));
}

TEST_F(GardenTest, OffersThatDoNotFitChangeNothing) {
    // Water on an empty pot, a second sowing, watering twice.
    EXPECT_FALSE(pot->Water());
    EXPECT_EQ(pot->stage(), IOPlantPot::EMPTY);
    EXPECT_EQ(SoundsOf("watering"), 0);
    EXPECT_FALSE(pot->Sow(nullptr));
    EXPECT_TRUE(pot->Sow(carrot));
    EXPECT_FALSE(pot->Sow(carrot));
    EXPECT_TRUE(pot->Water());
    Step(60);
    // About 1 s. Had the second watering started growth over, the value one frame later would be
    // near 0.02 s and the comparison below would fail.
    const float grown = pot->Grown();
    EXPECT_FALSE(pot->Water());  // it splashes but the growth does not start over
    EXPECT_EQ(SoundsOf("watering"), 2);
    Step();
    EXPECT_GT(pot->Grown(), grown);
    // A good that is neither seeds nor a can is passed on.
    auto* apple = Good<IOSuperMarketFruit>("Apple", {0, 0.2f, 5}, {0.7f, 0.75f});
    Step();
    EXPECT_FALSE(pot->OnHandleInteractee(apple));
    EXPECT_EQ(pot->stage(), IOPlantPot::GROWING);
}

// The cases share one pot, so each one also relies on the tap before it having emptied the pot.
TEST_F(GardenTest, TapEmptiesAPotWhateverIsInIt) {
    struct Case {
        const char* what;
        // -1 leaves the pot unwatered and therefore sown; 1820 frames are 30.3 s, just past
        // ripeness.
        int frames;  // after sowing and (when > 0) watering
        IOPlantPot::Stage before;
    };
    for (const Case c :
         {Case{"sown", -1, IOPlantPot::SOWN}, Case{"growing", 100, IOPlantPot::GROWING},
          Case{"ripe", 1820, IOPlantPot::RIPE}}) {
        ASSERT_TRUE(pot->Sow(carrot)) << c.what;
        if (c.frames >= 0) {
            pot->Water();
            Step(c.frames);
        }
        ASSERT_EQ(pot->stage(), c.before) << c.what;
        // The reference turns false once its object is destroyed, even while held here. It is null
        // from the start for the sown and growing cases, so the check after the frame tells
        // something only for the ripe one.
        engine::Ref<IObject> crop = pot->Crop();
        engine::ClearSoundLog();
        EXPECT_TRUE(pot->OnTap({0, 0}, 0)) << c.what;
        EXPECT_EQ(pot->stage(), IOPlantPot::EMPTY) << c.what;
        EXPECT_EQ(pot->Crop(), nullptr) << c.what;
        EXPECT_FALSE(PlantShows()) << c.what;
        EXPECT_EQ(SoundsOf("soil tip"), 1) << c.what;
        Step();
        EXPECT_FALSE(crop) << c.what << ": the crop is gone with the soil";
    }
    // An empty pot is tapped as a plain good: nothing to empty.
    engine::ClearSoundLog();
    pot->OnTap({0, 0}, 0);
    EXPECT_EQ(SoundsOf("soil tip"), 0);
}

TEST_F(GardenTest, KeptGrowthComesBackAndBrokenEntriesLeaveThePotEmpty) {
    pot->Sow(carrot);
    pot->Water();
    Step(600);  // 10 s
    nlohmann::json kept;
    pot->KeepState(kept);
    EXPECT_EQ(kept["stage"], 2);
    // The crop is kept as the template's path from the room, so renaming either node makes an
    // older entry unusable, as in the "crop not in the room" case below.
    EXPECT_EQ(kept["crop"], "Crop Templates/Carrot");
    EXPECT_NEAR(kept["grown"].get<float>(), 10.0f, 0.05f);

    IOPlantPot* again = MakePot("Pot 2", {3, 0, 20});
    Step();
    again->RestoreState(kept);
    EXPECT_EQ(again->stage(), IOPlantPot::GROWING);
    EXPECT_NEAR(again->Grown(), 10.0f, 0.05f);
    // 10 s is past the first change at 7.5 s and short of the second at 15 s. Growth then goes on
    // without new water.
    EXPECT_EQ(again->shownStage(), 1);
    Step(1230);  // 20.5 s more: ripe
    EXPECT_EQ(again->stage(), IOPlantPot::RIPE);
    ASSERT_NE(again->Crop(), nullptr);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        nlohmann::json in;
        IOPlantPot::Stage stage;
        float grown;
    };
    // A stage or crop that cannot be used costs the whole entry and leaves the pot empty, while a
    // bad growth time only falls back to 0 and the plant stays. Stage 3 on its own does not bring
    // a crop back.
    const Case cases[] = {
        {"nothing", nlohmann::json::object(), IOPlantPot::EMPTY, 0.0f},
        {"stage not a number",
         {{"stage", "two"}, {"crop", "Crop Templates/Carrot"}},
         IOPlantPot::EMPTY,
         0.0f},
        {"stage out of range",
         {{"stage", 7}, {"crop", "Crop Templates/Carrot"}},
         IOPlantPot::EMPTY,
         0.0f},
        {"crop not in the room",
         {{"stage", 2}, {"crop", "Nowhere/Carrot"}, {"grown", 3}},
         IOPlantPot::EMPTY,
         0.0f},
        {"grown negative",
         {{"stage", 2}, {"crop", "Crop Templates/Carrot"}, {"grown", -40}},
         IOPlantPot::GROWING,
         0.0f},
        {"grown not finite",
         {{"stage", 2}, {"crop", "Crop Templates/Carrot"}, {"grown", nan}},
         IOPlantPot::GROWING,
         0.0f},
        {"ripe without its crop",
         {{"stage", 3}, {"crop", "Crop Templates/Carrot"}},
         IOPlantPot::EMPTY,
         0.0f},
        {"sown", {{"stage", 1}, {"crop", "Crop Templates/Carrot"}}, IOPlantPot::SOWN, 0.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Names run from "Pot 10" to "Pot 17", apart from the two pots already in the room.
        IOPlantPot* p = MakePot("Pot " + std::to_string(10 + n++), {-3, 0, 20});
        Step();
        p->RestoreState(c.in);
        EXPECT_EQ(p->stage(), c.stage) << c.what;
        // No frame runs between restoring and checking, so this is the restored time itself.
        EXPECT_NEAR(p->Grown(), c.grown, 0.02f) << c.what;
    }
}

}  // namespace
