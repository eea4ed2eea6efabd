/*
 * Sends passengers and goods between two floors by lift and by escalator sign, and checks what
 * travels, what stays and when the current room changes. A press on the lift's button waits about
 * a second if the door stands open and switches at once if it is closed, so a test that starts
 * with an open door has to step frames before it looks. The load waits in the switch's parcels; on
 * arrival it belongs to the target room's node and system, and the list is empty.
 */
#include <gtest/gtest.h>

#include "game/plugin/Stub.h"
#include "game/supermarket/FloorsFixture.h"

namespace {

using namespace testing_floors;

class SceneSwitchTest : public FloorsTest {};

TEST_F(SceneSwitchTest, SendingAnOpenLiftClosesItWaitsASecondThenCarriesItsLoad) {
    Floor& g = floors[0];
    Floor& up = floors[1];
    auto* monster = Monster("Blue", {-0.9f, -0.5f, 5.0f});
    auto* good = Good("Box", {1.0f, 0.0f, 5.0f});
    PutInLift({monster, good});
    // Scrolls the ground floor away from its start, so that the 3.5 found upstairs later can only
    // have been carried over by the switch.
    g.room->ScrollingListner()->SetTargetPosition({3.5f, 0.0f});
    Step(60);
    ASSERT_NEAR(g.camera->localPosition().x, 3.5f, 0.01f);
    g.speaker->OnTap({100, 100}, 0);  // left playing: the music fades out
    Step(30);
    ASSERT_LT(music->volume, 1.0f);

    ASSERT_TRUE(g.floorButton->OnTap({100, 100}, 0));
    EXPECT_FALSE(g.door->IsDoorOpen());
    EXPECT_FALSE(g.door->IsOpen());
    // A passenger cannot be grabbed while the lift is closing; its touch collider comes back on
    // arrival.
    EXPECT_FALSE(monster->TouchCollider()->enabled());
    EXPECT_TRUE(g.liftSwitch->IsSending());
    EXPECT_TRUE(g.floorButton->OnTap({100, 100}, 0));  // a second press changes nothing
    // The two steps bracket the wait at 60 frames a second: after 55 frames (0.92 s) the ground
    // floor is still current, after 65 (1.08 s) the upper one is.
    Step(55);
    EXPECT_EQ(manager->currentISystem.get(), g.room);
    Step(10);
    ASSERT_EQ(manager->currentISystem.get(), up.room);
    EXPECT_FALSE(g.liftSwitch->IsSending());
    EXPECT_TRUE(g.liftSwitch->parcels.empty());
    EXPECT_TRUE(g.lift->iObjects.empty());

    for (IObject* o : {static_cast<IObject*>(monster), static_cast<IObject*>(good)}) {
        SCOPED_TRACE(o->node()->name);
        EXPECT_EQ(o->node()->parent(), up.node);
        EXPECT_EQ(o->GetISystem(), up.room);
        EXPECT_EQ(o->Parent(), nullptr);
        EXPECT_TRUE(o->TouchCollider()->enabled());
        EXPECT_FALSE(o->onRelease);
        // They stood at x -0.9 and 1.0 in the lift. Both arrive within 0.2 of x 0, so their places
        // in the lift are not kept.
        EXPECT_NEAR(o->node()->position().x, 0.0f, 0.2f);
    }
    // The switch turns off the speaker left playing, and the music it had faded is back at full
    // volume.
    EXPECT_FALSE(g.speaker->IsOpen());
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    // One frame later the upper floor's camera stands where the ground floor's stood.
    Step();
    EXPECT_NEAR(up.room->CameraPosition().x, 3.5f, 0.01f);
    EXPECT_NEAR(up.camera->localPosition().x, 3.5f, 0.01f);
    Step(40);
    // They settled onto the upper floor at the depth their height gives, and stay touchable.
    EXPECT_NEAR(good->node()->position().z, up.ground->GetZOrder(good->Bottom()), 1e-3f);
    // The upper room must know the monster by its instance id, and a new pointer must be able to
    // pick it up there.
    EXPECT_EQ(up.room->GetIEntityByInstanceId(monster->GetIEInstanceID()), monster);
    EXPECT_NE(monster->OnPointerDown({0.0f, -1.0f}, 2), nullptr);
    monster->OnPointerUp({0.0f, -1.0f}, 2);
    // Going back down with an empty lift moves nobody.
    up.floorButton->OnTap({100, 100}, 0);
    EXPECT_EQ(manager->currentISystem.get(), g.room);  // its door was closed: at once
    EXPECT_EQ(monster->node()->parent(), up.node);
}

TEST_F(SceneSwitchTest, ALiftWhoseRoomsNeverSawThePassengerDoesNotReleaseItTwice) {
    auto* good = Good("Box", {0.5f, 0.0f, 5.0f});
    PutInLift({good});
    floors[0].door->OnTap({100, 100}, 0);  // closed: the next press goes at once
    floors[0].floorButton->OnTap({100, 100}, 0);
    ASSERT_EQ(manager->currentISystem.get(), floors[1].room);
    // Taken before the upper floor has run a frame; a second release in its first frame would move
    // the good away from here.
    const Vector3 arrived = good->node()->position();
    Step(2);  // the upper floor's first frame releases what it holds, but not the parcel
    EXPECT_FALSE(good->onRelease);
    EXPECT_NEAR(good->node()->position().x, arrived.x, 1e-4f);
}

TEST_F(SceneSwitchTest, ALiftLeftBehindWhileClosingCanBeSentAgainLater) {
    Floor& g = floors[0];
    g.door->OnTap({100, 100}, 0);  // open
    g.floorButton->OnTap({100, 100}, 0);
    ASSERT_TRUE(g.liftSwitch->IsSending());
    Step(20);
    // Only 20 of the roughly 60 frames of the wait have passed, so the room changes while the send
    // is still pending.
    SceneManager::SetScene(floors[1].room);  // taken upstairs another way meanwhile
    Step(90);
    EXPECT_EQ(manager->currentISystem.get(), floors[1].room);
    SceneManager::SetScene(g.room);
    Step();
    // A press during a send changes nothing, so a flag left set here would swallow the next press.
    EXPECT_FALSE(g.liftSwitch->IsSending());
    g.floorButton->OnTap({100, 100}, 0);  // its door is closed now: it goes at once
    EXPECT_EQ(manager->currentISystem.get(), floors[1].room);
}

TEST_F(SceneSwitchTest, ASwitchMissingItsTargetOrSpawnPointSaysSoAndDoesNothingElse) {
    struct Case {
        bool target, spawn;
        const char* line;
    };
    Floor& g = floors[0];
    auto* good = Good("Box", {0.5f, 0.0f, 5.0f});
    PutInLift({good});
    // Each case leaves out one reference and keeps the other, so the error line must name the one
    // that is absent.
    for (const Case& c : {Case{false, true, "Lift Switch: no target room (targetScene)"},
                          Case{true, false, "Lift Switch: no spawn point (spawnPoint)"}}) {
        SCOPED_TRACE(c.line);
        // Drops what was captured before, so the single error counted below belongs to this case.
        engine::Log::Reset();
        engine::Log::SetConsole(false);
        g.floorButton->targetScene = c.target ? floors[1].room : nullptr;
        g.floorButton->spawnPoint = c.spawn ? floors[1].arrival : nullptr;
        g.floorButton->OnTap({100, 100}, 0);
        // A second and a half, longer than the wait of a lift with an open door, so a send that
        // had started anyway would show.
        Step(90);
        int lines = 0;
        for (const auto& l : engine::Log::Captured())
            if (l.level == engine::LogLevel::Error) ++lines;
        EXPECT_EQ(lines, 1);
        EXPECT_TRUE(engine::Log::ContainsError(c.line));
        EXPECT_EQ(manager->currentISystem.get(), g.room);
        EXPECT_TRUE(g.door->IsDoorOpen());  // not even closed
        EXPECT_EQ(good->Parent(), g.lift);
        // The parcel stays loaded, so the second case starts from the same state as the first.
        EXPECT_EQ(g.liftSwitch->parcels.size(), 1u);
    }
}

TEST_F(SceneSwitchTest, AParcelDestroyedBeforeTheSwitchIsSkipped) {
    auto* lost = Good("Lost", {0.5f, 0.0f, 5.0f});
    auto* kept = Good("Kept", {-0.5f, 0.0f, 5.0f});
    PutInLift({lost, kept});
    // The destroyed good comes first in the load, so a switch that gave up at it would leave the
    // other one behind.
    engine::Object::Destroy(lost->node());
    Step();
    floors[0].door->OnTap({100, 100}, 0);
    floors[0].floorButton->OnTap({100, 100}, 0);
    ASSERT_EQ(manager->currentISystem.get(), floors[1].room);
    EXPECT_EQ(kept->node()->parent(), floors[1].node);
    EXPECT_TRUE(floors[0].liftSwitch->parcels.empty());
}

TEST_F(SceneSwitchTest, EscalatorSignCarriesTheRidersUpstairs) {
    // Events recorded earlier must not satisfy the search for the report further down.
    OrvPlugin::Stub::ClearRecorded();
    escalatorSign->showSpawnPoint = true;
    auto* rider = Monster("Blue", {8.0f, -2.0f, 5.0f});
    // Let go above the escalator, the rider has a second to settle and be taken up as the sign's
    // only parcel.
    rider->OnReleased();
    Step(60);
    ASSERT_EQ(escalatorSign->parcels.size(), 1u);
    ASSERT_TRUE(escalatorSign->OnTap({14.0f, 4.0f}, 0));
    ASSERT_EQ(manager->currentISystem.get(), floors[1].room);
    EXPECT_EQ(rider->GetISystem(), floors[1].room);
    EXPECT_EQ(rider->node()->parent(), floors[1].node);
    EXPECT_NEAR(rider->node()->position().x, 12.0f, 1e-3f);
    bool reported = false;
    // The size is tested before the second parameter is read, so events with fewer parameters are
    // passed over.
    for (const auto& e : OrvPlugin::Stub::RecordedEvents())
        reported = reported || (e.name == "Switch Scene" && e.parameters.size() == 2 &&
                                e.parameters[1] == "Upper");
    EXPECT_TRUE(reported);
    Step();  // the upper floor opens looking at the arrival
    // Unlike the lift, which hands on the camera's place, the escalator opens the new floor at the
    // arrival point, x 12.
    EXPECT_NEAR(floors[1].room->CameraPosition().x, 12.0f, 1e-3f);
    Step(40);
    EXPECT_NEAR(rider->Bottom(), -2.0f, 1.2f);  // on the upper floor, not the escalator
    EXPECT_TRUE(escalatorSign->parcels.empty());
}

TEST_F(SceneSwitchTest, AGeneralSwitchIgnoresTapsUnlessBoundToThem) {
    escalatorSign->switchOnTap = false;
    // The tap is refused, not just without effect: OnTap returns false and the room stays current.
    EXPECT_FALSE(escalatorSign->OnTap({14.0f, 4.0f}, 0));
    EXPECT_EQ(manager->currentISystem.get(), floors[0].room);
}

}  // namespace
