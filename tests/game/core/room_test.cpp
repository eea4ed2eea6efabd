// The entity base, the room's registries and frame loop, and the input system.
#include "game/support/RoomFixture.h"

#include <nlohmann/json.hpp>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Serialization.h"
#include "platform/shared/RecordingMixer.h"

using namespace testing_room;

namespace {

// Adds nothing to the room fixture; it only gives the entity tests a group name of their own.
class EntityTest : public RoomTest {};

// Boxes overlap only when they share area. A covers x −1 to 1 and B, two wide at x 2, covers 1 to
// 3, so touching edges do not count; moved to 1.9, B begins at 0.9 and reaches 0.1 into A.
TEST_F(EntityTest, GeometryQueries) {
    auto* a = MakeReceiver("A", {0, 0, 10}, {2, 2}, ID::SIMPLE);
    auto* b = MakeReceiver("B", {2, 0, 10}, {2, 2}, ID::SIMPLE);  // shares the edge x = 1
    EXPECT_FALSE(a->IsOverlapAABB(b));
    b->node()->SetPosition({1.9f, 0, 10});
    EXPECT_TRUE(a->IsOverlapAABB(b));

    // The collider's offset has to be part of the sum. The box is 2 high and shifted up by 0.5, so
    // its bottom lies 0.5 below the pivot; a bottom at 1.0 therefore needs the pivot at 1.5.
    a->MainCollider()->SetOffset({0, 0.5f});
    EXPECT_FLOAT_EQ(a->PositionAfterSettingBottom(1.0f).y, 1.5f);
}

// An entity entry without its body (a typo, a deleted entry) is reported with the file, the
// node path and the reason, and skipped; the rest of the file loads and the room plays on.
TEST_F(EntityTest, EntryWithoutItsColliderIsReportedAndSkipped) {
    // The log is emptied first, so the error lines looked for below can only come from this load.
    engine::Log::Reset();
    engine::Log::SetConsole(false);
    // Three of the four children lack a usable body: Ghost and Floor list no collider, and Typo
    // misspells its type name. Kept is complete and shows that a bad sibling does not stop the
    // load.
    const auto scene = nlohmann::json::parse(R"({"nodes": [{"name": "Stock", "children": [
        {"name": "Ghost", "position": [0, 0, 10], "components": [{"type": "IOSimple"}]},
        {"name": "Typo", "position": [2, 0, 10], "components": [
            {"type": "BoxColider2D"}, {"type": "IEWall"}, {"type": "SpriteRenderer"}]},
        {"name": "Floor", "components": [{"type": "IEGround"}]},
        {"name": "Kept", "position": [4, 0, 10], "components": [
            {"type": "BoxCollider2D"}, {"type": "IOSimple"}]}]}]})");
    auto roots = engine::BuildSceneFromJson(scene, "rooms/bad.json");
    ASSERT_EQ(roots.size(), 1u);
    roomNode->Adopt(std::move(roots[0]));
    for (const char* line :
         {"rooms/bad.json: Stock/Ghost:IOSimple: an entity needs a BoxCollider2D",
          "rooms/bad.json: Stock/Typo:IEWall: an entity needs a BoxCollider2D",
          "rooms/bad.json: Stock/Floor:IEGround: an entity needs a BoxCollider2D"})
        EXPECT_TRUE(engine::Log::ContainsError(line)) << line;
    // What is skipped is the entity, not its node: Ghost can still be found by name, and Typo
    // keeps the sprite renderer listed after the bad entries.
    Node* stock = roomNode->Find("Stock");
    EXPECT_EQ(stock->Find("Ghost")->GetComponent<IEntity>(), nullptr);
    EXPECT_NE(stock->Find("Typo")->GetComponent<engine::SpriteRenderer>(), nullptr);
    EXPECT_NE(stock->Find("Kept")->GetComponent<IEntity>(), nullptr);
    // The same in a prefab, instantiated into the running room.
    const auto* prefab = engine::Prefab::FromJson(
        "Bare", nlohmann::json::parse(R"({"name": "Bare", "components": [{"type": "IOSimple"}]})"));
    // The prefab's name stands where a file name would, and the node path starts at the prefab's
    // root, which is why the message reads Bare twice.
    Node* bare = engine::Instantiate(prefab, roomNode);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetComponent<IEntity>(), nullptr);
    EXPECT_TRUE(engine::Log::ContainsError("Bare: Bare:IOSimple: an entity needs a BoxCollider2D"));
    // Nothing is asserted from here on. The frames and the drag, which starts where Ghost lies,
    // must simply run through with nodes in the room that have no entity.
    Step(3);
    Down(0, {0, 0});
    Drag(0, {3, 1});
    Up(0, {3, 1});
    Step(3);
}

// Walks one source through its states. A forced call starts the clip, an unforced one is dropped
// while that clip runs and accepted after its end, and a closed gate refuses even a forced call.
// The mixer's voice count shows which calls made a sound.
TEST_F(EntityTest, PlaySoundRespectsForceTheClipsEndAndTheGate) {
    platform::shared::RecordingMixer mixer;
    engine::SetAudioMixer(&mixer);
    engine::AudioClip::ClearCache();  // clips measured by the null mixer have no length
    auto* o = MakeObject("Apple", {0, 0, 10});
    engine::AudioClip* clip = engine::AudioClip::Load("Audio/drop");
    ASSERT_GT(clip->length, 0.0);
    o->Sound(clip, true);
    o->Sound(clip, false);  // still playing: nothing
    EXPECT_EQ(mixer.voices().size(), 1u);
    // Enough frames to pass the clip's end: the division is cut down to whole frames and two are
    // added. At 60 frames a second a clip of half a second would give 30 + 2 = 32.
    const int frames = static_cast<int>(clip->length / DT) + 2;
    Step(frames);
    o->Sound(clip, false);  // ended: plays again
    EXPECT_EQ(mixer.voices().size(), 2u);
    {
        // The hold lasts for this block, so its destructor opens the gate again at the closing
        // brace. The tap is forced, which shows that force does not get past the gate.
        const Core::SoundHold hold(Core::SoundHoldReason::Advert);
        o->Sound(engine::AudioClip::Load("Audio/tap"), true);
        EXPECT_EQ(mixer.voices().size(), 2u);
    }
    o->Sound(clip, false);  // the gate left the current clip alone: it still counts as playing
    EXPECT_EQ(mixer.voices().size(), 2u);
    // The mixer is a local object, so it is unhooked before it goes out of scope. Clearing the
    // cache then makes later tests measure their clips anew.
    engine::SetAudioMixer(nullptr);
    engine::AudioClip::ClearCache();
}

// Three sounds start on a single node: music on the source it already had and one from each of two
// entities. Three voices, none of them stopped, mean that no entity borrowed the node's source or
// its neighbour's.
TEST_F(EntityTest, EveryEntityPlaysThroughItsOwnSource) {
    platform::shared::RecordingMixer mixer;
    engine::SetAudioMixer(&mixer);
    engine::AudioClip::ClearCache();
    // A node that already carries a source, and a second entity on the same node.
    Node* n = Node::Create("Speaker", roomNode);
    n->AddComponent<engine::BoxCollider2D>();
    auto* music = n->AddComponent<engine::AudioSource>();
    auto* first = static_cast<TestObject*>(n->AddComponent(std::make_unique<TestObject>()));
    auto* second = static_cast<TestObject*>(n->AddComponent(std::make_unique<TestObject>()));
    music->clip = engine::AudioClip::Load("Audio/tap");
    music->Play();
    first->Sound(engine::AudioClip::Load("Audio/drop"), true);
    second->Sound(engine::AudioClip::Load("Audio/ground_hit"), true);
    ASSERT_EQ(mixer.voices().size(), 3u);
    for (const auto& v : mixer.voices())
        EXPECT_FALSE(v.stopped) << v.clip;  // nobody cut off another's sound
    engine::SetAudioMixer(nullptr);
    engine::AudioClip::ClearCache();
}

// The object is parented to a shelf and then loses its room pointer. Detaching with no room given
// has to look the room up first, because the room's node is where the object's node must end up.
TEST_F(EntityTest, DetachWithoutRoomFindsTheRoomFirst) {
    auto* o = MakeObject("Apple", {0, 0, 10});
    auto* shelf = MakeReceiver("Shelf", {0, 0, 10}, {2, 2}, ID::GROUNDSURFACE);
    o->SetParent(shelf, nullptr);
    o->SetISystem(nullptr);
    ASSERT_EQ(o->GetISystem(), nullptr);
    o->SetParent(nullptr, nullptr);
    EXPECT_EQ(o->GetISystem(), room);
    EXPECT_EQ(o->node()->parent(), roomNode);
    EXPECT_EQ(o->Parent(), nullptr);
    // The old parent must still hear about the removal, although the object had no room when the
    // detach began.
    EXPECT_TRUE(engine::Log::Contains("OnChildRemoved(Apple)"));
}

// Registration and initialisation are counted apart. Going inactive and back runs the registration
// callback a second time, while the one-time initialisation stays at 1; work put in the wrong
// callback would be repeated or lost.
TEST_F(EntityTest, DeactivatingTheRoomUnregistersAndReactivatingRegistersWithoutInit) {
    auto* o = MakeObject("Apple", {0, 0, 10});
    EXPECT_EQ(o->inits, 1);
    EXPECT_EQ(o->registered, 1);
    room->RegisterIEntity(o);  // twice: stored once, nothing runs again
    EXPECT_EQ(o->registered, 1);
    EXPECT_EQ(room->iObjects.size(), 1u);
    // Switching off the room's node empties all three registries, the touch colliders included; a
    // leftover entry would keep an inactive object reachable.
    roomNode->SetActive(false);
    EXPECT_EQ(o->unregistered, 1);
    EXPECT_TRUE(room->iEntities.empty());
    EXPECT_TRUE(room->iObjects.empty());
    EXPECT_TRUE(room->touchColliders.empty());
    roomNode->SetActive(true);
    EXPECT_EQ(o->registered, 2);
    EXPECT_EQ(o->inits, 1);
    EXPECT_EQ(room->GetIEntityByInstanceId(o->GetIEInstanceID()), o);
}

// Presses are caught by a separate collider on a node of its own, on layer 9, while the entity
// sits on layer 8. It takes the body's size and is registered under the collider's instance id,
// not the object's.
TEST_F(EntityTest, EntityOnBodyLayerAndObjectGetsATouchCollider) {
    auto* o = MakeObject("Apple", {0, 0, 10}, {2, 3});
    EXPECT_EQ(o->node()->layer(), 8);
    engine::BoxCollider2D* touch = o->TouchCollider();
    EXPECT_EQ(touch->node()->name, "TouchCollider");
    EXPECT_EQ(touch->node()->layer(), 9);
    EXPECT_EQ(touch->size(), Vector2(2, 3));
    EXPECT_EQ(room->touchColliders.count(touch->GetInstanceID()), 1u);
}

// Adds three decorations through the fixture's scene hook, so that they are in place before the
// first check. They cover a pivot without a collider, a collider's bottom edge, and an inactive
// node.
class RoomLoopTest : public RoomTest {
protected:
    Node* bare = nullptr;
    Node* onEdge = nullptr;
    Node* atTop = nullptr;
    void ExtraScene(Node* root) override {
        bare = Node::Create("Plant", root);
        bare->tag = "SortOnInitialize";
        bare->SetPosition({3, -3, 7});  // pivot y −3: halfway up the ground
        onEdge = Node::Create("Crate", root);
        onEdge->tag = "SortOnInitialize";
        onEdge->SetPosition({0, -4, 7});
        onEdge->AddComponent<engine::BoxCollider2D>()->SetSize({1, 2});  // bottom −5
        atTop = Node::Create("Sign", root);
        atTop->tag = "SortOnInitialize";
        atTop->SetActive(false);  // inactive decorations are sorted too
        atTop->SetPosition({0, 0, 7});
        atTop->AddComponent<engine::BoxCollider2D>()->SetSize({1, 2});  // bottom −1
    }
};

// The ground runs from y −5 at depth 0 to y −1 at depth 50, so z = (bottom + 5) / 4 × 50. The
// plant at −3 gets 25, the crate's bottom at −5 gets 0 and the sign's at −1 gets 50. Only z is
// replaced; x stays as placed.
TEST_F(RoomLoopTest, DecorationsGetTheDepthOfTheirBottomEdge) {
    EXPECT_FLOAT_EQ(bare->position().z, 25.0f);
    EXPECT_FLOAT_EQ(onEdge->position().z, 0.0f);  // startZ
    EXPECT_FLOAT_EQ(atTop->position().z, 50.0f);  // startZ + depth
    EXPECT_FLOAT_EQ(bare->position().x, 3.0f);
}

// The room writes the camera's position at the end of a frame, so a value set directly on the node
// lasts only until then. A lasting change of height goes through CameraPositionY.
TEST_F(RoomLoopTest, CameraPositionWinsAtTheEndOfEveryFrame) {
    Step();
    camera->node()->SetLocalPosition({4, 2, -10});
    Step();
    EXPECT_EQ(camera->node()->localPosition(), Vector3(0, 0, -50));
    room->CameraPositionY(1.5f);
    Step();
    EXPECT_EQ(camera->node()->localPosition(), Vector3(0, 1.5f, -50));
}

// The first step does the set-up work: it creates the missing scrolling object and releases the
// objects from the greatest z to the smallest. The scrolling object hangs under the room's node
// but stays out of iObjects.
TEST_F(RoomLoopTest, FirstFrameCreatesScrollingObjectAndSettlesFarthestFirst) {
    std::vector<std::string> order;
    // Made neither in rising nor in falling order of z, so the expected order cannot come about
    // from the order of creation.
    for (auto [name, z] : {std::pair{"Near", 5.0f}, {"Far", 30.0f}, {"Mid", 12.0f}}) {
        auto* o = MakeObject(name, {0, -2, z});
        o->releaseLog = &order;
    }
    // Pinned lies farthest back but has no release log, so it shows up in the count of four and
    // not in the order.
    MakeObject("Pinned", {1, -2, 40})->onRelease = false;
    Step();
    ASSERT_NE(Scrolling(), nullptr);
    EXPECT_EQ(Scrolling()->node()->parent(), roomNode);
    EXPECT_EQ(Scrolling()->node()->localPosition(), Vector3(0, 0, 100));
    EXPECT_EQ(room->iObjects.size(), 4u);  // the scrolling object is not an object of the room
    EXPECT_EQ(order, (std::vector<std::string>{"Far", "Mid", "Near"}));
    // Each settled onto the floor at the depth of its bottom edge (y −2.5: z 31.25).
    EXPECT_FLOAT_EQ(room->iObjects.begin()->second->Position().z, 31.25f);
}

// Notes its turn in the shared log before doing the normal update. The log is used without a null
// check, so it must be set before the first frame.
class OrderScrolling : public IOScrollingObject {
public:
    std::vector<std::string>* log = nullptr;
    void IUpdate() override {
        log->push_back("scrolling");
        IOScrollingObject::IUpdate();
    }
};
// The same for an ordinary object, which writes its node's name; here too the log must be set
// before a step.
class OrderObject : public TestObject {
public:
    std::vector<std::string>* log = nullptr;
    void IUpdate() override {
        log->push_back(node()->name);
        TestObject::IUpdate();
    }
};

TEST_F(RoomTest, ObjectsUpdateInKeyOrderThenTheScrollingObject) {
    std::vector<std::string> log;
    Node* s = Node::Create("Scroller", roomNode);
    s->AddComponent<engine::BoxCollider2D>();
    auto* scrolling = s->AddComponent<OrderScrolling>();
    scrolling->log = &log;
    // Put in place before the first frame, so that the room updates this logging object as its
    // scrolling object.
    room->scrollingListner = scrolling;
    auto* b = MakeObject<OrderObject>("B", {0, 0, 10});
    auto* a = MakeObject<OrderObject>("A", {2, 0, 10});
    a->log = b->log = &log;
    Step();
    // The ids are handed out at run time, so the expected order is worked out from them. The
    // scrolling object comes last whatever its own id is.
    const bool bFirst = b->GetTouchableInstanceID() < a->GetTouchableInstanceID();
    EXPECT_EQ(log, (std::vector<std::string>{bFirst ? "B" : "A", bFirst ? "A" : "B", "scrolling"}));
}

// --- input ------------------------------------------------------------------------------------

class InputTest : public RoomTest {};

// An object held by one finger is passed over for the next, whose press goes to the scrolling
// object as if the spot were empty. The first step is needed because the scrolling object is
// created in it.
TEST_F(InputTest, DownOnEmptySpaceGoesToScrollingAndHeldObjectsRefuseSecondFinger) {
    Step();
    auto* o = MakeObject("Apple", {0, 0, 10});
    Down(-1, {9, 0});
    EXPECT_EQ(Input().GetPointerEventListener(-1), Scrolling());
    Down(0, {0, 0});
    EXPECT_EQ(Input().GetPointerEventListener(0), o);
    Down(1, {0, 0});
    EXPECT_EQ(Input().GetPointerEventListener(1), Scrolling());
    // Each pointer keeps its own handler.
    Drag(0, {1, 0});
    Drag(1, {-1, 0});
    EXPECT_EQ(Input().GetPointerEventListener(0), o);
    EXPECT_EQ(Input().GetPointerEventListener(1), Scrolling());
    Up(0, {1, 0});
    EXPECT_EQ(Input().GetPointerEventListener(0), nullptr);
    EXPECT_FALSE(o->IsSelected());
}

// The limit itself is no longer a tap: at 60 frames a second 14 frames are about 0.233 s and
// count, while 15 frames are 0.25 s and do not.
TEST_F(InputTest, PressShorterThanAQuarterSecondIsATap) {
    Step();
    for (auto [frames, tap] : {std::pair{14, true}, {15, false}}) {
        auto* o = MakeObject("Button" + std::to_string(frames), {0, 0, 5});
        o->tapHandled = true;
        Down(0, {0, 0});
        Step(frames);
        Up(0, {0, 0});
        EXPECT_EQ(o->taps, tap ? 1 : 0) << frames;
        EXPECT_EQ(HasEvent("Tapped Button" + std::to_string(frames)), tap) << frames;
        // Taken out of the way, because the next button is made at the same spot and has to
        // receive its own press.
        o->node()->SetActive(false);
    }
}

// The object is asked first and its counter rises, but it does not handle the tap, so no event may
// be recorded in its name.
TEST_F(InputTest, TapFallsThroughToScrollingWithoutEvent) {
    Step();
    auto* plain = MakeObject("Plain", {0, 0, 5});
    Down(0, {0, 0});
    Up(0, {0, 0});
    EXPECT_EQ(plain->taps, 1);
    EXPECT_FALSE(plain->IsSelected());  // released first, then tapped
    // Searching backwards from position 0 can match only at the start of the name, so the result
    // is 0 exactly when the name begins with the word.
    for (const auto& e : OrvPlugin::Stub::RecordedEvents())
        EXPECT_NE(e.name.rfind("Tapped", 0), 0u);
}

// B is pressed first with pointer 4 and A second with pointer 2, yet A is released first: the slot
// decides, not the order of the presses. The call with false is the return from a pause and must
// release nothing.
TEST_F(InputTest, PauseReleasesHeldPointersInSlotOrder) {
    Step();
    std::vector<std::string> order;
    auto* a = MakeObject("A", {-3, 0, 5});
    auto* b = MakeObject("B", {3, 0, 5});
    a->releaseLog = b->releaseLog = &order;
    room->OnApplicationPause(true);  // nothing held: nothing happens
    EXPECT_TRUE(order.empty());
    Down(4, {3, 0});
    Down(2, {-3, 0});
    room->OnApplicationPause(false);
    EXPECT_TRUE(order.empty());
    room->OnApplicationPause(true);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
}

// The mouse, pointer −1, and finger 0 must not share a slot. If they did, the second press would
// replace the first and one object would stay selected after its own release.
TEST_F(InputTest, MouseAndFingerZeroEachReleaseWhatTheyTook) {
    Step();
    auto* a = MakeObject("A", {-3, 0, 5});
    auto* b = MakeObject("B", {3, 0, 5});
    Down(-1, {-3, 0});
    Down(0, {3, 0});
    EXPECT_EQ(Input().GetPointerEventListener(-1), a);
    EXPECT_EQ(Input().GetPointerEventListener(0), b);
    // A quick flick: the mouse lets go far from where its object has got to.
    Drag(-1, {-9, 0});
    Up(-1, {-9, 0});
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    Up(0, {3, 0});
    EXPECT_FALSE(b->IsSelected());
    // Pause with both down releases both, the mouse after the fingers.
    std::vector<std::string> order;
    a->releaseLog = b->releaseLog = &order;
    Down(-1, {-3, 0});
    Down(0, {3, 0});
    room->OnApplicationPause(true);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "A"}));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
}

// Ids above 9 are squeezed into slot 9. The listener is looked up by slot alone, so 9 and 12 both
// find the apple, while the event data is also matched against the pointer's id.
TEST_F(InputTest, HighPointerIdsShareTheLastSlot) {
    Step();
    auto* o = MakeObject("Apple", {0, 0, 5});
    Down(12, {0, 0});
    EXPECT_EQ(Input().GetPointerEventListener(9), o);
    EXPECT_EQ(Input().GetPointerEventListener(12), o);
    EXPECT_NE(Input().GetPointerEventData(12), nullptr);
    EXPECT_EQ(Input().GetPointerEventData(9), nullptr);  // slot 9 holds pointer 12's record
}

}  // namespace
