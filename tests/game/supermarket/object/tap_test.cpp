// Tap-operated fixtures: two states shown by their children, taps that attached goods take,
// the light's click, the fridge door and its shelves, the speaker's fades, the drinks machine's
// button and the lift button with a door.
#include <nlohmann/json.hpp>

#include "engine/render/Animator.h"
#include "game/supermarket/GoodsFixture.h"
#include "game/supermarket/entity/IECounterMachines.h"
#include "game/supermarket/entity/IEShelf.h"
#include "game/supermarket/object/IODrinkingObject.h"
#include "game/supermarket/object/IOPlainGoods.h"
#include "game/supermarket/object/IOTap.h"
#include "platform/shared/RecordingMixer.h"

using namespace testing_goods;
using namespace SuperMarket::Entity;
using namespace SuperMarket::Object;

namespace {

// Adds a mixer to the goods fixture so that a source can really be asked whether it is playing,
// and gives helpers for fixtures with two state children.
class TapTest : public GoodsTest {
protected:
    // Sounds really play (and stop) on the recording mixer.
    platform::shared::RecordingMixer mixer;
    // The mixer goes in before the base setup, and the clip cache is emptied so that no clip
    // loaded before the mixer was set is reused.
    void SetUp() override {
        engine::SetAudioMixer(&mixer);
        engine::AudioClip::ClearCache();
        GoodsTest::SetUp();
    }
    // Runs in the reverse order: the scene goes first, while its sources still have a mixer, and
    // only then is the mixer detached. It is a member of this object, so leaving it registered
    // would leave a dangling pointer.
    void TearDown() override {
        GoodsTest::TearDown();
        engine::SetAudioMixer(nullptr);
        engine::AudioClip::ClearCache();
    }
    /// A fixture 2 × 2 at (x, 0) with state children named `on` and `off`.
    template <class T, class F>
    T* Fixture(const std::string& name, float x, const char* on, const char* off, F setup) {
        // The children are created in the node callback so that they are there when the component
        // starts and looks them up by name.
        return Good<T>(
            name, {x, 0, 10}, {2, 2},
            [&](Node* n) {
                Node::Create(on, n);
                Node::Create(off, n);
            },
            [&](T& t) { setup(t); });
    }
    // Looks at direct children only and gives nullptr when none has the name; the tests use the
    // result unchecked, so the name has to match the one passed to Fixture.
    static Node* Child(IEntity* e, const std::string& name) {
        for (size_t i = 0; i < e->node()->childCount(); ++i)
            if (e->node()->GetChild(i)->name == name) return e->node()->GetChild(i);
        return nullptr;
    }
    engine::AudioClip* Clip(const char* path) { return engine::AudioClip::Load(path); }
};

// A tap toggles the fixture unless a good attached to it lies under the finger.
TEST_F(TapTest, FixturesStartClosedToggleOnTapsAndLeaveTapsToAttachedGoods) {
    auto* tap = Fixture<IOTap>("Tap", 0, "open", "close", [&](IOTap& t) {
        t.openClip = Clip("Audio/tap");
        t.closeClip = Clip("Audio/button");
    });
    EXPECT_EQ(tap->id, Core::ID_Supermarket::SIMPLETAP);
    EXPECT_TRUE(tap->isStatic);
    EXPECT_FALSE(Child(tap, "open")->activeSelf());
    EXPECT_TRUE(Child(tap, "close")->activeSelf());
    // A press yields no object, so there is nothing to drag; the fixture reacts to the tap alone.
    EXPECT_EQ(tap->OnPointerDown({0, 0}, 0), nullptr);
    ASSERT_TRUE(tap->OnTap({0, 0}, 0));
    EXPECT_TRUE(tap->IsOpen());
    EXPECT_TRUE(Child(tap, "open")->activeSelf());
    EXPECT_FALSE(Child(tap, "close")->activeSelf());
    EXPECT_EQ(SoundsOf("Audio/tap"), 1);
    // A good attached to it under the finger takes the tap.
    auto* good = Good<IOBlanket>("Box", {0.5f, 0.5f, 9});
    // Attached as a child entity. The tap at its position now returns false and leaves the state
    // alone.
    good->SetParent(tap, nullptr);
    EXPECT_FALSE(tap->OnTap({0.5f, 0.5f}, 0));
    EXPECT_TRUE(tap->IsOpen());
    // Detached but still in the same place, the good no longer takes the tap. The attachment
    // decides, not the overlap.
    good->SetParent(nullptr, nullptr);
    EXPECT_TRUE(tap->OnTap({0.5f, 0.5f}, 0));
    EXPECT_FALSE(tap->IsOpen());
}

// The same two taps are run with the flag off and on. After the second tap the source has to be
// silent without the flag and playing with it.
TEST_F(TapTest, ClosingIsSilentAndCutsTheOpenSoundUnlessFlagged) {
    for (bool flag : {false, true}) {
        // Placed at -5 and 5 because the first fixture is still in the room when the second is
        // made.
        auto* tap = Fixture<IOTap>(flag ? "Loud" : "Quiet", flag ? 5.0f : -5.0f, "open", "close",
                                   [&](IOTap& t) {
                                       t.openClip = Clip("Audio/escalator");
                                       t.closeClip = Clip("Audio/button");
                                       t.flag = flag;
                                   });
        auto* source = tap->node()->GetComponent<engine::AudioSource>();
        Step();  // taps come in frames of their own: a clip starts once per frame
        tap->OnTap({0, 0}, 0);
        ASSERT_TRUE(source->isPlaying());
        Step();
        tap->OnTap({0, 0}, 0);
        EXPECT_EQ(source->isPlaying(), flag) << flag;
    }
}

// Starting from off, odd taps switch the light on and even ones off, while the click count goes up
// with each tap.
TEST_F(TapTest, LightClicksOnEveryTapAndLightsItsCorner) {
    auto* light = Fixture<IOLight>("Light", 0, "LightOn", "LightOff", [](IOLight&) {});
    Node* on = Child(light, "LightOn");
    EXPECT_FALSE(on->activeSelf());
    for (int i = 1; i <= 3; ++i) {
        Step();  // taps come in frames of their own: a clip starts once per frame
        ASSERT_TRUE(light->OnTap({0, 0}, 0));
        EXPECT_EQ(on->activeSelf(), i % 2 == 1) << i;
        EXPECT_EQ(SoundsOf("light tap"), i);
    }
    // The click sounds even when an attached good takes the tap.
    auto* good = Good<IOBlanket>("Box", {0, 0, 9});
    // The good sits at the centre, right where the next tap goes.
    good->SetParent(light, nullptr);
    Step();
    EXPECT_FALSE(light->OnTap({0, 0}, 0));
    EXPECT_EQ(SoundsOf("light tap"), 4);
}

// The door itself moves at once, but the shelf and the goods behind it change a frame later. Each
// state is therefore checked on both sides of a single step.
TEST_F(TapTest, FridgeDoorSlidesAndTheShelvesAndGoodsBehindFollowAFrameLater) {
    auto* shelf = Make<IEShelf>("Fridge Shelf", {0, 0, 12}, {2, 1});
    Node* door = Node::Create("Door", roomNode);
    door->SetLocalPosition({0, 0, 0});
    Node* open = Node::Create("Open", door);
    Node* closed = Node::Create("Closed", door);
    door->AddComponent<engine::BoxCollider2D>()->SetSize({2, 2});
    door->AddComponent<engine::SpriteRenderer>();
    // The component is filled in before it is added, so its door pictures and shelves are already
    // set when it starts. The node then takes ownership, and the cast recovers the concrete type.
    auto d = std::make_unique<IOOpenDoor>();
    d->open = open;
    d->close = closed;
    d->iEShelves = {shelf};
    auto* fridge = static_cast<IOOpenDoor*>(door->AddComponent(std::move(d)));
    // A good behind the door, and one it holds (milk in a basket): out of reach while closed.
    auto* basket = Good<IOBlanket>("Basket", {0, 0, 11});
    auto* milk = Good<IOBlanket>("Milk", {0, 0.2f, 10.9f});
    milk->SetParent(basket, nullptr);
    Step();
    // Put on the shelf only now, after the door has started closed. The checks follow without a
    // step, so attaching to a closed shelf has to switch off the basket's touch area, and that of
    // the milk inside it, straight away.
    basket->SetParent(shelf, nullptr);
    EXPECT_FALSE(shelf->MainCollider()->enabled());  // starts closed
    EXPECT_FALSE(basket->TouchCollider()->enabled());
    EXPECT_FALSE(milk->TouchCollider()->enabled());
    ASSERT_TRUE(fridge->OnTap({0, 0}, 0));
    // Open is local depth 1 and closed is 0.
    EXPECT_FLOAT_EQ(door->localPosition().z, 1.0f);
    EXPECT_TRUE(open->activeSelf());
    // Still off in the frame of the tap; a finger reaches the shelf from the next frame on.
    EXPECT_FALSE(shelf->MainCollider()->enabled());
    Step();
    EXPECT_TRUE(shelf->MainCollider()->enabled());
    EXPECT_TRUE(basket->TouchCollider()->enabled());
    EXPECT_TRUE(milk->TouchCollider()->enabled());
    // At least one, since the exact number of starts is not what matters here.
    EXPECT_GE(SoundsOf("fridge door slider open"), 1);
    fridge->OnTap({0, 0}, 0);
    EXPECT_FLOAT_EQ(door->localPosition().z, 0.0f);
    Step();
    EXPECT_FALSE(shelf->MainCollider()->enabled());
    EXPECT_FALSE(basket->TouchCollider()->enabled());
    EXPECT_FALSE(milk->TouchCollider()->enabled());
    EXPECT_GE(SoundsOf("fridge door slider close"), 1);
}

// Puts a music source in the room before any speaker is made, because the speaker looks for it
// when it starts.
class SpeakerTest : public TapTest {
protected:
    engine::AudioSource* music = nullptr;
    void SetUp() override {
        TapTest::SetUp();
        Node* holder = Node::Create("Music", roomNode);
        // The test sets no reference on the speaker, so the holder has to be recognisable from the
        // scene, which this tag provides.
        holder->tag = "Player";
        music = holder->AddComponent<engine::AudioSource>();
    }
};

// Switching on starts the tune and lowers the music in steps of 0.1 every 0.2 s; switching off
// stops the tune at once and raises the music again.
TEST_F(SpeakerTest, SpeakerLoopsItsTuneAndFadesTheBackgroundOutAndBackIn) {
    auto* speaker = Fixture<IOSpeakerTap>("Speaker", 0, "open", "close", [&](IOSpeakerTap& s) {
        s.openClip = Clip("Audio/xylophone");
    });
    ASSERT_EQ(speaker->backgroundAudioSource.get(), music);
    ASSERT_TRUE(speaker->OnTap({0, 0}, 0));
    EXPECT_TRUE(speaker->thisAudioSource->loop);
    EXPECT_TRUE(speaker->thisAudioSource->isPlaying());
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    // 13 frames are 0.217 s, so exactly one step has been taken: 1.0 - 0.1 = 0.9.
    Step(13);  // a little over 0.2 s
    EXPECT_NEAR(music->volume, 0.9f, 1e-5f);
    // 133 frames in all are 2.2 s, enough for the ten steps down to 0.
    Step(120);
    EXPECT_FLOAT_EQ(music->volume, 0.0f);
    // Off: silent at once, and the music comes back over about 2 s.
    speaker->OnTap({0, 0}, 0);
    EXPECT_FALSE(speaker->thisAudioSource->isPlaying());
    EXPECT_FLOAT_EQ(music->volume, 0.0f);
    Step(60);
    // Halfway through the 2 s the volume is near 0.5; the tolerance leaves room for one step of
    // 0.1 either way.
    EXPECT_NEAR(music->volume, 0.5f, 0.11f);
    Step(80);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    // Switched on while the music is already silent: no fade.
    music->SetVolume(0.0f);
    // With the music at 0 already, fading must not push the volume below it or bring it back.
    speaker->OnTap({0, 0}, 0);
    Step(30);
    EXPECT_FLOAT_EQ(music->volume, 0.0f);
}

// The button fills the cup in the machine and closes itself 2 s after a tap. Closing it by hand
// does not cancel that pending close, which the later taps bring out.
TEST_F(TapTest, DrinksButtonFillsAnEmptyVesselAndSwitchesItselfBackOff) {
    auto* machine = Make<IETeaMachine>("Machine", {0, 3, 10}, {2, 1});
    auto* cup = Good<IOCup>(
        "Cup", {0, 3.2f, -45}, {0.6f, 0.6f},
        [](Node* n) {
            n->AddComponent<engine::Animator>()->states = nlohmann::json::parse(
                R"({"anim0": {"length": 0.5, "tracks": []}, "anim1": {"length": 0.5, "tracks": []}})");
        },
        [](IOCup&) {});
    // The cup has to be in the machine before the button is tapped, as the button reaches it only
    // through the machine.
    ASSERT_TRUE(machine->OnHandleInteractee(cup));
    auto* button = Fixture<IOTeaMachineTap>("Button", 3, "open", "close",
                                            [&](IOTeaMachineTap& b) { b.teaMachine = machine; });
    ASSERT_TRUE(button->OnTap({3, 0}, 0));
    EXPECT_TRUE(button->IsOpen());
    // False means full.
    EXPECT_FALSE(cup->drank);
    EXPECT_EQ(cup->animator->currentState(), "anim0");
    EXPECT_EQ(SoundsOf("coffee machine"), 1);
    // One second passes, so the 0.5 s animation is over. Playback is then stopped so that a second
    // filling would show up as the animator playing again.
    Step(60);
    cup->animator->StopPlayback();
    // Tapped again while open: it closes at once; a full cup is left alone.
    button->OnTap({3, 0}, 0);
    EXPECT_FALSE(button->IsOpen());
    button->OnTap({3, 0}, 0);
    EXPECT_TRUE(button->IsOpen());
    EXPECT_FALSE(cup->animator->isPlaying());
    // 120 frames after the first tap its pending close arrives, although the latest tap is only 60
    // frames old.
    Step(60);  // the first tap's switch-back
    EXPECT_FALSE(button->IsOpen());
    // The third tap's own close falls due in this stretch. It must leave a closed button closed
    // and not toggle it open.
    Step(120);
    EXPECT_FALSE(button->IsOpen());
}

// One button drives three things together: its own state, the two door pictures and the lift's
// collider, which accepts goods only while the door is open.
TEST_F(TapTest, LiftButtonOpensAndClosesTheDoorWithTheLiftsBody) {
    Node* lift = Node::Create("Lift", roomNode);
    auto* liftBody = lift->AddComponent<engine::BoxCollider2D>();
    Node* doorOpen = Node::Create("Door Open", roomNode);
    doorOpen->SetActive(false);  // the scene shows the closed door first
    Node* doorClosed = Node::Create("Door Closed", roomNode);
    auto* button = Fixture<IOLiftButton>("Lift Button", 0, "open", "close", [&](IOLiftButton& b) {
        b.LiftDoorOpen = doorOpen;
        b.LiftDoorClosed = doorClosed;
        b.iELift = lift;
    });
    // Switched off by the button when it starts, since a new collider is enabled.
    EXPECT_FALSE(liftBody->enabled());
    EXPECT_FALSE(doorOpen->activeSelf());
    ASSERT_TRUE(button->OnTap({0, 0}, 0));
    EXPECT_TRUE(button->IsDoorOpen());
    EXPECT_TRUE(button->IsOpen());
    EXPECT_TRUE(liftBody->enabled());
    EXPECT_TRUE(doorOpen->activeSelf());
    EXPECT_FALSE(doorClosed->activeSelf());
    // The depth is set outright and not added: the button was made at depth 10 and goes to 1 when
    // open and 0 when closed.
    EXPECT_FLOAT_EQ(button->node()->localPosition().z, 1.0f);
    EXPECT_GE(SoundsOf("lift sound"), 1);
    button->OnTap({0, 0}, 0);
    EXPECT_FALSE(button->IsDoorOpen());
    EXPECT_FALSE(liftBody->enabled());
    EXPECT_FLOAT_EQ(button->node()->localPosition().z, 0.0f);
}

// Each fixture is made without its state children or references. The missing part is reported by
// name, and the open state still changes because it does not depend on the pictures.
TEST_F(TapTest, MissingStatePicturesAreReportedAndTheFixtureStillToggles) {
    struct Case {
        IOTap* fixture;
        const char* line;
    };
    // Placed 3 apart at a width of 2, so the fixtures do not overlap.
    for (const Case& c : {
             Case{Good<IOTap>("Bare Tap", {-6, 0, 10}, {2, 2}), "Bare Tap (IOTap): no open"},
             Case{Good<IOLight>("Bare Light", {-3, 0, 10}, {2, 2}),
                  "Bare Light (IOLight): no LightOn"},
             Case{Good<IOOpenDoor>("Bare Door", {0, 0, 10}, {2, 2}),
                  "Bare Door (IOOpenDoor): no open"},
             Case{Good<IOTeaMachineTap>("Bare Button", {3, 0, 10}, {2, 2}),
                  "Bare Button (IOTeaMachineTap): no teaMachine"},
             Case{Good<IOLiftButton>("Bare Lift Button", {6, 0, 10}, {2, 2}),
                  "Bare Lift Button (IOLiftButton): no iELift"},
         }) {
        EXPECT_TRUE(Logged(c.line)) << c.line;
        EXPECT_FALSE(c.fixture->IsOpen()) << c.line;
        // The point is far outside the fixture, which is 2 high. OnTap does not test it against
        // its own body; the point only matters for finding attached goods, and there are none
        // here.
        EXPECT_TRUE(c.fixture->OnTap({0, 50}, 0)) << c.line;
        EXPECT_TRUE(c.fixture->IsOpen()) << c.line;
    }
}

}  // namespace
