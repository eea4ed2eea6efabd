/*
 * Builds a small play scene in code and checks what a room switch does to the active room, the
 * palette and the sound gate, and how the music starts. Each test calls Build, which attaches the
 * finished tree to the engine, and then mostly Frames, which steps it by sixtieths of a second so
 * that timed effects end at known frames. The gate, SceneManager::soundEnabled, is static and
 * answers to room switches, sound holds, pause events and StopAudio alike, so the fixture resets
 * the manager before and after each test.
 */
#include <gtest/gtest.h>

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIActions.h"
#include "game/characters/CharacterFixture.h"
#include "game/core/InteractiveSystem.h"
#include "game/core/SoundHold.h"
#include "game/flow/SceneManager.h"
#include "game/world/IEMainGround.h"
#include "game/world/IEPalette.h"

namespace {

using Core::SceneManager;
using Core::Enitites::IEMainGround;
using Core::Enitites::IEPalette;
using Core::Systems::InteractiveSystem;
using engine::Node;

/// A play scene in code: a manager with `rooms` rooms, all active in the data, each with a
/// camera, a main ground and one object that makes a sound.
class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::Reset();
        engine::ClearSoundLog();
    }
    void TearDown() override { SceneManager::Reset(); }

    /// `withPalette`: the manager also carries a palette with one character.
    void Build(int rooms, bool music, bool withPalette = false) {
        // The tree is put together detached and attached as the last step, so the manager already
        // has its rooms, music and palette when it starts. The tests read the first room's state
        // straight after Build, without a frame in between.
        auto root = Node::CreateDetached("Manager");
        manager = root->AddComponent<SceneManager>();
        if (music) manager->backgroundMusic = engine::AudioClip::Load("Audio/background music");
        for (int i = 0; i < rooms; ++i) {
            Node* r = Node::Create("Room " + std::to_string(i), root.get());
            r->AddComponent<engine::BoxCollider2D>()->SetSize({40.0f, 10.0f});
            Node* cam = Node::Create("Camera", r);
            cam->SetLocalPosition({0.0f, 0.0f, -50.0f});
            cam->AddComponent<engine::Camera>();
            Node* g = Node::Create("Ground", r);
            g->SetLocalPosition({0.0f, -3.0f, 50.0f});
            g->AddComponent<engine::BoxCollider2D>();
            auto* ground = g->AddComponent<IEMainGround>();
            ground->width = 40.0f;
            ground->height = 4.0f;
            auto* room = r->AddComponent<InteractiveSystem>();
            room->mainGround = ground;
            manager->iSystems.emplace_back(room);
            // Filled in step with iSystems, so roomNodes[i] is the node that carries iSystems[i],
            // and its name is "Room i", counted from 0.
            roomNodes.push_back(r);
        }
        if (withPalette) {
            Node* templates = Node::Create("Templates", root.get());
            // Switched off, so the character below it serves as a template for the palette and
            // does not appear as an active character of the scene.
            templates->SetActive(false);
            Node* p = Node::Create("Palette", root.get());
            p->AddComponent<engine::BoxCollider2D>();
            palette = p->AddComponent<IEPalette>();
            palette->showPositionCamera = -2.0f;
            palette->characterTemplates.emplace_back(
                testing_characters::AddCharacter(templates, "Blue", {0, 0, 0}));
        }
        // The engine takes over the tree here. The raw pointers kept by the fixture point into it
        // and stay usable as long as the engine keeps the root.
        engine::Engine::Instance().AttachRoot(std::move(root), 1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Instance().Step(1.0f / 60.0f);
    }

    SceneManager* manager = nullptr;
    IEPalette* palette = nullptr;
    std::vector<Node*> roomNodes;
};

TEST_F(SceneManagerTest, StartsWithOnlyTheFirstRoomActive) {
    Build(3, false);
    EXPECT_EQ(SceneManager::Instance(), manager);
    EXPECT_TRUE(roomNodes[0]->activeSelf());
    EXPECT_FALSE(roomNodes[1]->activeSelf());
    EXPECT_FALSE(roomNodes[2]->activeSelf());
    EXPECT_EQ(manager->currentISystem.get(), manager->iSystems[0].get());
    // Without music the manager adds no audio source.
    Frames(1);
    EXPECT_EQ(manager->GetComponent<engine::AudioSource>(), nullptr);
}

TEST_F(SceneManagerTest, TheSetSceneBindingActivatesARoomByNameAndReportsAnUnknownOne) {
    Build(3, false);
    Frames(1);
    // The binding carries its argument inside the brackets. Names count from 0, so "Room 2" is the
    // third and last room, iSystems[2].
    ASSERT_TRUE(engine::UIActions::Invoke(manager->node(), "SceneManager.SetScene(Room 2)", ""));
    EXPECT_EQ(manager->currentISystem.get(), manager->iSystems[2].get());
    EXPECT_FALSE(roomNodes[0]->activeSelf());
    EXPECT_TRUE(roomNodes[2]->activeSelf());
    // An unknown name logs an error and changes nothing: the room chosen just before, iSystems[2],
    // is still the current one afterwards.
    engine::UIActions::Invoke(manager->node(), "SceneManager.SetScene(Cellar)", "");
    EXPECT_TRUE(engine::Log::ContainsError("SceneManager.SetScene: no room named \"Cellar\""));
    EXPECT_EQ(manager->currentISystem.get(), manager->iSystems[2].get());
}

TEST_F(SceneManagerTest, SwitchClosesTheSoundGateForHalfASecond) {
    Build(2, false);
    Frames(40);  // the start-up gate has opened again
    ASSERT_TRUE(SceneManager::soundEnabled);
    SceneManager::SetScene(manager->iSystems[0].get());  // already active: no gate
    EXPECT_TRUE(SceneManager::soundEnabled);

    SceneManager::SetScene(manager->iSystems[1].get());
    EXPECT_FALSE(roomNodes[0]->activeSelf());
    EXPECT_TRUE(roomNodes[1]->activeSelf());
    EXPECT_FALSE(SceneManager::soundEnabled);
    Frames(29);  // 29/60 s: still closed
    EXPECT_FALSE(SceneManager::soundEnabled);
    Frames(1);  // 0.5 s
    EXPECT_TRUE(SceneManager::soundEnabled);
}

// Every reason holds the gate on its own: whichever gives its hold back first, the sounds stay
// off until the last one has.
TEST_F(SceneManagerTest, OverlappingHoldsOpenTheGateOnlyWhenTheLastIsGivenBack) {
    enum class Do {
        Frames,
        Switch,
        AdOpen,
        AdClose,
        Restore,
        Restored,
        Page,
        PageClosed,
        Pause,
        Resume
    };
    struct Step {
        Do what;
        int frames = 0;
        // Left out in the table, this means the gate must be closed after the step. Only the last
        // step of each case sets it to true.
        bool open = false;  // the gate after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Frame counts are chosen around the 30 frames of a switch's hold. In the first case 10 + 25 =
    // 35 frames pass, so the switch has ended and the advert alone keeps the gate closed. With two
    // switches, 10 + 20 = 30 frames end the first one while the second has had 20, and its last 10
    // open the gate.
    const std::vector<Case> cases = {
        {"an advert opens during a room switch's half second",
         {{Do::Switch}, {Do::Frames, 10}, {Do::AdOpen}, {Do::Frames, 25}, {Do::AdClose, 0, true}}},
        {"a room switch under an advert does not reopen it",
         {{Do::AdOpen}, {Do::Switch}, {Do::Frames, 40}, {Do::AdClose, 0, true}}},
        {"two room switches: open when the second one ends",
         {{Do::Switch}, {Do::Frames, 10}, {Do::Switch}, {Do::Frames, 20}, {Do::Frames, 10, true}}},
        {"a restore during an advert",
         {{Do::AdOpen}, {Do::Restore}, {Do::Restored}, {Do::AdClose, 0, true}}},
        {"a page shown over the play scene and closed",
         {{Do::Page}, {Do::Frames, 40}, {Do::PageClosed, 0, true}}},
        {"paused and resumed during a room switch",
         {{Do::Switch}, {Do::Pause}, {Do::Frames, 40}, {Do::Resume, 0, true}}},
        {"paused and resumed during an advert",
         {{Do::AdOpen}, {Do::Pause}, {Do::AdClose}, {Do::Frames, 5}, {Do::Resume, 0, true}}},
        {"paused and resumed under a page",
         {{Do::Page}, {Do::Pause}, {Do::Resume}, {Do::PageClosed, 0, true}}},
        {"paused and resumed during a restore",
         {{Do::Restore}, {Do::Pause}, {Do::Restored}, {Do::Resume, 0, true}}},
    };
    Build(2, false);
    Frames(40);  // the start-up switch's hold has been given back
    // The cases run one after another on the same manager, so each must end with the gate open, or
    // the assertion at the top of the next one stops the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SceneManager::soundEnabled);
        // Now::Later makes a hold without taking it: the gate stays open until Take is called. The
        // three are made afresh for each case, so no hold is carried into the next.
        Core::SoundHold advert(Core::SoundHoldReason::Advert, Core::SoundHold::Now::Later);
        Core::SoundHold restore(Core::SoundHoldReason::Restore, Core::SoundHold::Now::Later);
        Core::SoundHold page(Core::SoundHoldReason::PageShown, Core::SoundHold::Now::Later);
        // Earlier cases may have left either room active. Starting from the current one, 1 - room
        // names the other room, which matters because setting the room that is already active does
        // not close the gate.
        int room = manager->currentISystem.get() == manager->iSystems[0].get() ? 0 : 1;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.what) {
                case Do::Frames:
                    Frames(step.frames);
                    break;
                case Do::Switch:
                    room = 1 - room;
                    SceneManager::SetScene(manager->iSystems[static_cast<size_t>(room)].get());
                    break;
                case Do::AdOpen:
                    advert.Take();
                    break;
                case Do::AdClose:
                    advert.Release();
                    break;
                case Do::Restore:
                    restore.Take();
                    break;
                case Do::Restored:
                    restore.Release();
                    break;
                case Do::Page:
                    page.Take();
                    break;
                case Do::PageClosed:
                    page.Release();
                    break;
                case Do::Pause:
                case Do::Resume: {
                    // As the backend reports it: an event taken at the next frame.
                    engine::InputEvent e;
                    e.kind = step.what == Do::Pause ? engine::InputEvent::Kind::Pause
                                                    : engine::InputEvent::Kind::Resume;
                    engine::Engine::Instance().QueueInput(e);
                    // The queued event is handled in this frame, so a Pause or Resume step also
                    // uses up a sixtieth of a second.
                    Frames(1);
                    break;
                }
            }
            // The gate is checked after every step, not just at the end, so an opening that comes
            // too early is caught at the step that caused it.
            EXPECT_EQ(static_cast<bool>(SceneManager::soundEnabled), step.open)
                << "after step " << i;
        }
    }
}

TEST_F(SceneManagerTest, StopAndResumeAudioHoldTheGateOnceHoweverOftenCalled) {
    Build(1, false);
    Frames(40);
    manager->StopAudio();
    // The second call adds nothing to count: a single ResumeAudio below opens the gate again.
    manager->StopAudio();
    EXPECT_FALSE(SceneManager::soundEnabled);
    manager->ResumeAudio();
    EXPECT_TRUE(SceneManager::soundEnabled);
    manager->ResumeAudio();  // nothing left to give back
    EXPECT_TRUE(SceneManager::soundEnabled);
}

TEST_F(SceneManagerTest, AnOpenPaletteIsClosedBeforeItMovesToTheNewRoom) {
    Build(2, false, true);
    Frames(1);
    // Build never sets manager->palette. The manager has found the palette by itself and tied it
    // to the first room.
    ASSERT_EQ(manager->palette.get(), palette);
    EXPECT_EQ(palette->GetISystem(), manager->iSystems[0].get());
    palette->TogglePalette(true);
    Frames(60);
    // Asserted first, because the check that the camera returns means something only if the
    // palette has really moved it. One second of frames brings it to the showPositionCamera of -2
    // set in Build.
    ASSERT_FLOAT_EQ(manager->iSystems[0]->CameraPosition().y, -2.0f);
    SceneManager::SetScene(manager->iSystems[1].get());
    EXPECT_FALSE(palette->isShowing);
    EXPECT_FALSE(palette->TouchCollider()->enabled());
    // The old room's camera is back at once; the strip hangs hidden below the new camera.
    EXPECT_FLOAT_EQ(manager->iSystems[0]->CameraPosition().y, palette->origCamPos);
    EXPECT_EQ(palette->GetISystem(), manager->iSystems[1].get());
    // The palette changes parent as well as room: it now hangs under the new room's camera, so the
    // position checked next is relative to that camera.
    EXPECT_EQ(palette->node()->parent(), manager->iSystems[1]->Camera()->node());
    EXPECT_EQ(palette->node()->localPosition(), engine::Vector3(0, -10, 10));
}

TEST_F(SceneManagerTest, MusicLoopsOnItsOwnSource) {
    Build(1, true);
    Frames(1);
    auto* source = manager->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->clip->resourcePath, "Audio/background music");
    // SetUp empties the sound log, so an entry found here was made by this test's own scene.
    ASSERT_FALSE(engine::SoundLog().empty());
    EXPECT_EQ(engine::SoundLog().back().clip, "Audio/background music");
}

}  // namespace
