// A small room built in code on the headless engine: a room node with its box collider and
// camera, a main ground, and helpers for objects, receivers and pointer events.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "game/core/ID.h"
#include "game/core/IInputSystem.h"
#include "game/core/IOScrollingObject.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/SceneManager.h"
#include "game/plugin/Stub.h"
#include "game/world/IEMainGround.h"

namespace testing_room {

using namespace Core;
using namespace Core::Enitites;
using Core::Systems::InteractiveSystem;
using engine::Node;
using engine::Vector2;
using engine::Vector3;

// Tests build a detached node tree, attach it to the engine, and from then on drive it by hand:
// pointer helpers call the room's handlers directly, and time passes only when the fixture steps
// the engine by this fixed frame length. The objects and receivers added to the live room take
// their settings before they are attached, because their start-up reads them. They record calls in
// counters and in caller-owned lists, which a test then checks.
constexpr float DT = 1.0f / 60.0f;

/// A plain draggable object with a settable filter and a record of what happened to it.
class TestObject : public IObject {
public:
    // Copied into onReleaseFilter by Init, so changing it after the component has been added does
    // not alter what the object matches.
    std::vector<int> filter = {ID::GROUND};
    bool tapHandled = false;
    int hoverKind = -1;  // OnHover claims entities of this kind
    int inits = 0, registered = 0, unregistered = 0, taps = 0;
    // Not owned; one list can be shared by several objects to check the order of their releases.
    std::vector<std::string>* releaseLog = nullptr;

    void Init() override {
        ++inits;
        id = ID::SIMPLE;
        onReleaseFilter.AddInteractors(filter);
    }
    void OnRegistered() override {
        ++registered;
        IObject::OnRegistered();
    }
    void OnUnRegistered() override {
        ++unregistered;
        IObject::OnUnRegistered();
    }
    void OnReleased() override {
        // Logged before the base class handles the release, so if a receiver's offers go to the
        // same list, the object's name comes ahead of them.
        if (releaseLog != nullptr) releaseLog->push_back(node()->name);
        IObject::OnReleased();
    }
    bool OnTap(Vector2, int) override {
        ++taps;
        return tapHandled;
    }
    bool OnHover(IEntity* e) override { return e->id == hoverKind; }
    void Sound(engine::AudioClip* c, bool force) { PlaySound(c, force, false); }
};

/// A receiver that takes or refuses, may obstruct, and records the offers.
class TestReceiver : public IEntity {
public:
    // Init copies this into id, so it has to be set before the component is added.
    int kind = ID::GROUNDSURFACE;
    bool accept = true;
    bool obstruct = false;
    int inits = 0;
    std::vector<std::string>* offers = nullptr;

    void Init() override {
        ++inits;
        id = kind;
    }
    bool OnHandleInteractee(IObject*) override {
        // Recorded before the answer is given, so refused offers appear in the list too.
        if (offers != nullptr) offers->push_back(node()->name);
        return accept;
    }
    bool OnObstructInteractee(IObject*) override { return obstruct; }
};

class RoomTest : public ::testing::Test {
protected:
    // These pointers own nothing; the tree belongs to the engine once BuildRoom has attached it.
    Node* roomNode = nullptr;
    InteractiveSystem* room = nullptr;
    IEMainGround* ground = nullptr;
    engine::Camera* camera = nullptr;

    /// Room x −20…20, y −5…5; camera at the origin, view 17.78 × 10; ground y −5…−1 at z 50
    /// (startZ 0, depth 50, height 4).
    void SetUp() override {
        // Keeps HasEvent from finding an event recorded by an earlier test.
        OrvPlugin::Stub::ClearRecorded();
        // A failure here returns before BuildRoom, leaving the room pointers null.
        ASSERT_TRUE(SceneManager::soundEnabled);  // no test leaves a sound hold behind
        BuildRoom(40.0f);
    }
    void TearDown() override { EXPECT_TRUE(SceneManager::soundEnabled) << "a sound hold was left"; }

    // The width sets both the room's collider and the ground, so 40 gives x from −20 to 20 for
    // each. Everything is wired while the tree is detached, so the ground's size and the room's
    // mainGround are in place when the room wakes.
    void BuildRoom(float width) {
        auto root = Node::CreateDetached("Room");
        root->AddComponent<engine::BoxCollider2D>()->SetSize({width, 10.0f});
        Node* cam = Node::Create("Camera", root.get());
        cam->SetLocalPosition({0.0f, 0.0f, -50.0f});
        camera = cam->AddComponent<engine::Camera>();
        Node* g = Node::Create("Ground", root.get());
        // The centre at −3 with height 4 spans −3 ± 2, which gives the ground's y range of −5 to
        // −1.
        g->SetLocalPosition({0.0f, -3.0f, 50.0f});
        g->AddComponent<engine::BoxCollider2D>();
        ground = g->AddComponent<IEMainGround>();
        ground->width = width;
        ground->height = 4.0f;
        ground->depth = 50.0f;
        room = root->AddComponent<InteractiveSystem>();
        room->mainGround = ground;
        ExtraScene(root.get());
        roomNode = engine::Engine::Instance().AttachRoot(std::move(root), 1);
    }
    /// Hook for tests that need nodes in place before the room wakes.
    virtual void ExtraScene(Node*) {}

    // The position is in world space. The filter applies only to TestObject; for another T it is
    // ignored, and that type's own Init decides what it matches.
    template <class T = TestObject>
    T* MakeObject(const std::string& name, Vector3 pos, Vector2 size = {1.0f, 1.0f},
                  std::vector<int> filter = {ID::GROUND}) {
        Node* n = Node::Create(name, roomNode);
        n->SetPosition(pos);
        n->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        if constexpr (std::is_same_v<T, TestObject>) {
            // The filter must be in place before Awake runs Init.
            auto o = std::make_unique<TestObject>();
            o->filter = std::move(filter);
            return static_cast<T*>(n->AddComponent(std::move(o)));
        } else {
            return n->AddComponent<T>();
        }
    }
    // The offers list must outlive the receiver, which keeps only the pointer.
    TestReceiver* MakeReceiver(const std::string& name, Vector3 pos, Vector2 size, int kind,
                               std::vector<std::string>* offers = nullptr) {
        Node* n = Node::Create(name, roomNode);
        n->SetPosition(pos);
        n->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        auto r = std::make_unique<TestReceiver>();
        r->kind = kind;
        r->offers = offers;
        return static_cast<TestReceiver*>(n->AddComponent(std::move(r)));
    }

    // Thirty frames make half a second of game time; zero frames do nothing.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine::Engine::Instance().Step(DT);
    }
    // Converts through the camera as it stands at the call, so after the room has scrolled the
    // same world point gives a different pixel position.
    engine::PointerEventData Event(int id, Vector2 world) const {
        engine::PointerEventData e;
        e.pointerId = id;
        const Vector3 s = camera->WorldToScreenPoint(Vector3(world.x, world.y, 0.0f));
        e.position = {s.x, s.y};
        return e;
    }
    // Takes pixels as they are, for gestures that must not depend on where the camera is.
    engine::PointerEventData ScreenEvent(int id, Vector2 pixels) const {
        engine::PointerEventData e;
        e.pointerId = id;
        e.position = pixels;
        return e;
    }
    // Runs no frame, so follow it with Step when the test relies on per-frame work such as an
    // object moving to the pointer.
    void Down(int id, Vector2 w) {
        auto e = Event(id, w);
        room->OnPointerDown(e);
    }
    void Drag(int id, Vector2 w) {
        auto e = Event(id, w);
        room->OnDrag(e);
    }
    void Up(int id, Vector2 w) {
        auto e = Event(id, w);
        room->OnPointerUp(e);
    }
    IOScrollingObject* Scrolling() const { return room->scrollingListner.get(); }
    Systems::IInputSystem& Input() const { return *room->iInputSystem; }
    // Matches the whole name exactly, among events recorded since SetUp cleared them.
    static bool HasEvent(const std::string& name) {
        for (const auto& e : OrvPlugin::Stub::RecordedEvents())
            if (e.name == name) return true;
        return false;
    }
};

}  // namespace testing_room
