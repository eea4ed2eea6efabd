// A play scene of two floors built in code: a scene manager (tagged "Player", playing music)
// over two rooms side by side at one origin, each with a floor, a lift (car, door pictures,
// door button, lift switch, floor button to the other floor) and an arrival point in front of
// the lift; the ground floor also has an escalator whose sign takes riders upstairs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "game/characters/CharacterFixture.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/SceneManager.h"
#include "game/supermarket/entity/IEElevator.h"
#include "game/supermarket/entity/IELift.h"
#include "game/supermarket/object/IOPlainGoods.h"
#include "game/supermarket/object/IOSceneSwitch.h"
#include "game/supermarket/object/IOTap.h"
#include "game/support/SoundCount.h"
#include "game/world/IEMainGround.h"
#include "platform/shared/RecordingMixer.h"

namespace testing_floors {

using testing_sounds::SoundsOf;

using Core::SceneManager;
using Core::Enitites::IEMainGround;
using Core::Enitites::IObject;
using Core::Enitites::IOSceneSwitch;
using Core::Systems::InteractiveSystem;
using engine::Node;
using engine::Vector2;
using engine::Vector3;
using SuperMarket::Entity::IEElevator;
using SuperMarket::Entity::IELift;
using SuperMarket::Object::IOLiftButton;
using SuperMarket::Object::IOLiftFloorButton;
using SuperMarket::Object::IOSceneSwitch_D;
using SuperMarket::Object::IOSpeakerTap;

// Length of one test frame in seconds, so 30 steps are half a second of game time.
constexpr float DT = 1.0f / 60.0f;

// Plain pointers into the scene, filled by BuildFloor and null before it. They own nothing: the
// nodes belong to the scene root, which Build hands to the engine, so they must not be used once
// that scene is gone.
struct Floor {
    Node* node = nullptr;
    InteractiveSystem* room = nullptr;
    IEMainGround* ground = nullptr;
    Node* camera = nullptr;
    IELift* lift = nullptr;
    IOLiftButton* door = nullptr;
    IOSceneSwitch_D* liftSwitch = nullptr;
    IOLiftFloorButton* floorButton = nullptr;
    IOSpeakerTap* speaker = nullptr;
    Node* arrival = nullptr;
};

// Builds the scene afresh for each test and leaves it with the ground floor started and the sound
// log empty. Tests reach the parts through floors and the escalator pointers, move time on with
// Step, and ask Active which floor is current.
class FloorsTest : public ::testing::Test {
protected:
    SceneManager* manager = nullptr;
    engine::AudioSource* music = nullptr;
    // Index 0 is the ground floor and 1 the upper one; Build and Active both rely on this order.
    std::array<Floor, 2> floors;
    IEElevator* escalator = nullptr;
    IOSceneSwitch* escalatorSign = nullptr;
    Node* escalatorArrival = nullptr;

    /// A mixer that knows what is playing (sounds carried on, speakers left on).
    platform::shared::RecordingMixer mixer;

    void SetUp() override {
        // Comes before Build so that the music source and the speaker clips are created with the
        // recording mixer already in place. The clip cache and the manager's static state are
        // cleared as well, because they would outlive the previous test.
        engine::SetAudioMixer(&mixer);
        engine::AudioClip::ClearCache();
        SceneManager::Reset();
        engine::ClearSoundLog();
        Build();
        Step();                      // the ground floor's first frame
        manager->StopAllRoutines();  // the start-up room switch gives its sound hold back
        // Checked here because the sound switch is static: if start-up left it off, each test that
        // counts sounds would fail for a reason that is hard to find.
        ASSERT_TRUE(SceneManager::soundEnabled);
        // Cleared a second time to drop what the start-up frame played, so tests count from zero.
        engine::ClearSoundLog();
    }
    void TearDown() override {
        SceneManager::Reset();
        // The mixer is a member of this fixture, so the engine must let go of it before the
        // fixture is destroyed.
        engine::SetAudioMixer(nullptr);
        engine::AudioClip::ClearCache();
    }

    // The position is local to the parent and marks the middle of the box: a car at y 1 with
    // height 4 reaches from −1 to 3.
    static Node* Box(const std::string& name, Node* parent, Vector3 pos, Vector2 size) {
        Node* n = Node::Create(name, parent);
        n->SetLocalPosition(pos);
        n->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        return n;
    }

    /// Each room: x −20…20, y −5…5; floor y −5…−1 at z 50 (startZ 0, depth 50); the lift car
    /// x −1.5…1.5, y −1…3 at z 10 (its floor line at y −0.9); the arrival at (0, −2).
    void BuildFloor(Floor& f, Node* root, const std::string& name) {
        f.node = Node::Create(name, root);
        f.node->AddComponent<engine::BoxCollider2D>()->SetSize({40.0f, 10.0f});
        f.camera = Node::Create("Camera", f.node);
        f.camera->SetLocalPosition({0.0f, 0.0f, -50.0f});
        f.camera->AddComponent<engine::Camera>();
        Node* g = Box("Floor", f.node, {0.0f, -3.0f, 50.0f}, {40.0f, 4.0f});
        f.ground = g->AddComponent<IEMainGround>();
        // The ground keeps its own size, apart from its collider, so these figures must be changed
        // together with the box above.
        f.ground->width = 40.0f;
        f.ground->height = 4.0f;
        f.ground->depth = 50.0f;
        f.room = f.node->AddComponent<InteractiveSystem>();
        f.room->mainGround = f.ground;

        Node* car = Box("Car", f.node, {0.0f, 1.0f, 10.0f}, {3.0f, 4.0f});
        f.lift = car->AddComponent<IELift>();
        // Measured from the car's middle: 1 − 1.9 gives the floor line at y −0.9, a little above
        // the car's lower edge at −1.
        f.lift->localY = -1.9f;
        f.lift->localZ = -0.5f;
        Node* doorOpen = Node::Create("Door Open", f.node);
        // The open picture starts hidden and the closed one visible, matching a door that starts
        // shut.
        doorOpen->SetActive(false);
        Node* doorClosed = Node::Create("Door Closed", f.node);
        Node* holder = Node::Create("Door Button Holder", f.node);
        // The holder carries the position and the button sits at its origin, so the button's local
        // position is zero while its place in the room is (3, 1, 5).
        holder->SetLocalPosition({3.0f, 1.0f, 5.0f});
        Node* button = Box("Door Button", holder, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f});
        // The "open" and "close" children are made before the component is added, as for the floor
        // button and the speaker below, so it finds them whenever it looks.
        Node::Create("open", button);
        Node::Create("close", button);
        // The fields are set while the component is still loose, so it has them from the moment it
        // joins the node. AddComponent then takes ownership, and the cast gets the typed pointer
        // back from what it returns.
        auto door = std::make_unique<IOLiftButton>();
        door->LiftDoorOpen = doorOpen;
        door->LiftDoorClosed = doorClosed;
        door->iELift = car;
        f.door = static_cast<IOLiftButton*>(button->AddComponent(std::move(door)));

        Node* sw = Box("Lift Switch", f.node, {-3.0f, 3.0f, 5.0f}, {0.5f, 0.5f});
        auto liftSwitch = std::make_unique<IOSceneSwitch_D>();
        // The parts are made in the order they refer to each other: the switch needs the door
        // button, and the lift and the floor button need the switch. Moving one up would store a
        // null pointer.
        liftSwitch->liftButton = f.door;
        f.liftSwitch = static_cast<IOSceneSwitch_D*>(sw->AddComponent(std::move(liftSwitch)));
        f.lift->sceneSwitch = f.liftSwitch;

        Node* fb = Box("Floor Button", f.node, {-3.0f, 1.0f, 5.0f}, {1.0f, 1.0f});
        Node::Create("open", fb);
        Node::Create("close", fb);
        auto floorButton = std::make_unique<IOLiftFloorButton>();
        floorButton->sceneSwitch = f.liftSwitch;
        f.floorButton = static_cast<IOLiftFloorButton*>(fb->AddComponent(std::move(floorButton)));

        Node* sp = Box("Speaker", f.node, {8.0f, 3.0f, 40.0f}, {1.0f, 1.0f});
        Node::Create("open", sp);
        Node::Create("close", sp);
        auto speaker = std::make_unique<IOSpeakerTap>();
        speaker->openClip = engine::AudioClip::Load("Audio/speaker tune 1");
        f.speaker = static_cast<IOSpeakerTap*>(sp->AddComponent(std::move(speaker)));

        // Only a marker node; the other floor's button uses it as the point where its riders
        // appear.
        f.arrival = Node::Create("Arrival", f.node);
        f.arrival->SetLocalPosition({0.0f, -2.0f, 0.0f});
    }

    /// The escalator on the ground floor: body x 6…14, y −5…3; foot (7, −2.5, 8), top (13, 1, 8).
    void BuildEscalator(Floor& f, Floor& up) {
        Node* e = Box("Escalator", f.node, {10.0f, -1.0f, 8.0f}, {8.0f, 8.0f});
        Node* foot = Node::Create("Foot", f.node);
        foot->SetLocalPosition({7.0f, -2.5f, 8.0f});
        Node* top = Node::Create("Top", f.node);
        top->SetLocalPosition({13.0f, 1.0f, 8.0f});
        Node* sign = Box("Escalator Sign", f.node, {14.0f, 4.0f, 5.0f}, {1.0f, 1.0f});
        escalatorArrival = Node::Create("Escalator Arrival", up.node);
        escalatorArrival->SetLocalPosition({12.0f, -2.0f, 0.0f});
        auto s = std::make_unique<IOSceneSwitch>();
        s->targetScene = up.room;
        s->spawnPoint = escalatorArrival;
        // Lets a tap on the sign switch rooms too, not only a ride on the escalator.
        s->switchOnTap = true;
        escalatorSign = static_cast<IOSceneSwitch*>(sign->AddComponent(std::move(s)));
        auto el = std::make_unique<IEElevator>();
        el->moveFrom = foot;
        el->moveTo = top;
        el->sceneSwitch = escalatorSign;
        escalator = static_cast<IEElevator*>(e->AddComponent(std::move(el)));
    }

    void Build() {
        // The root stays detached until the last line, so the engine gets the scene only when both
        // floors and all links between them are complete.
        auto root = Node::CreateDetached("Scene");
        root->tag = "Player";
        manager = root->AddComponent<SceneManager>();
        music = root->AddComponent<engine::AudioSource>();
        BuildFloor(floors[0], root.get(), "Ground");
        BuildFloor(floors[1], root.get(), "Upper");
        for (int i = 0; i < 2; ++i) {
            // 1 − i picks the other floor, so the ground button leads upstairs and the upper one
            // down. This has to wait until both floors exist.
            floors[i].floorButton->targetScene = floors[1 - i].room;
            floors[i].floorButton->spawnPoint = floors[1 - i].arrival;
            // Rooms are listed ground floor first, the same order as floors.
            manager->iSystems.emplace_back(floors[i].room);
        }
        BuildEscalator(floors[0], floors[1]);
        // Ownership of the whole tree moves to the engine here; manager, music and the floor
        // pointers stay valid because the nodes themselves do not move.
        engine::Engine::Instance().AttachRoot(std::move(root), 1);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine::Engine::Instance().Step(DT);
    }
    // Anything other than the ground floor's room counts as the upper floor, even when no room is
    // current, so a test that must tell these apart has to look at currentISystem itself.
    Floor& Active() { return floors[manager->currentISystem.get() == floors[0].room ? 0 : 1]; }

    /// A plain good (a blanket) standing in the ground floor at `pos`.
    SuperMarket::Object::IOBlanket* Good(const std::string& name, Vector3 pos) {
        Node* n = Box(name, floors[0].node, pos, {0.6f, 0.6f});
        // The sprite renderer goes on before the good, since goods take it at start-up.
        n->AddComponent<engine::SpriteRenderer>();
        return n->AddComponent<SuperMarket::Object::IOBlanket>();
    }
    Core::Enitites::Character::IOCharacter* Monster(const std::string& name, Vector3 pos) {
        return testing_characters::AddCharacter(floors[0].node, name, pos);
    }
    /// Opens the ground floor's lift and lets the objects go over it.
    void PutInLift(std::initializer_list<IObject*> objects) {
        // The door is tapped only when it is not open yet, so the helper can be called again to
        // add more. It does not move the objects: they must already stand over the lift when they
        // are released. The 30 frames then give them half a second to settle.
        if (!floors[0].door->IsDoorOpen()) floors[0].door->OnTap({100, 100}, 0);
        for (IObject* o : objects)
            o->OnReleased();
        Step(30);
    }
};

}  // namespace testing_floors
