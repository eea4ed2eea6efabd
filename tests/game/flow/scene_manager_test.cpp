/*
 * Drives the scene manager through a node tree built in code and checks which room is active, when
 * the shared sound flag is shut, how the palette follows a switch and how music gets its source.
 * Build has to run before a test touches the manager, because it fills in the tree and then hands
 * it to the engine. After that, time moves only through Frames, in steps of 1/60 s. The manager's
 * static state outlives a test, so it is reset both before and after each one.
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
        // The tree stays detached while it is put together, so the manager's rooms, music and
        // palette are all in place before the engine sees them.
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
            // iSystems and roomNodes are filled in the same order, so one index means the same
            // room in both lists. Index 0 is the room the manager starts with.
            manager->iSystems.emplace_back(room);
            roomNodes.push_back(r);
        }
        if (withPalette) {
            Node* templates = Node::Create("Templates", root.get());
            // Switched off before the character is added, so the template has an inactive parent
            // from the start.
            templates->SetActive(false);
            Node* p = Node::Create("Palette", root.get());
            p->AddComponent<engine::BoxCollider2D>();
            palette = p->AddComponent<IEPalette>();
            // The height the room's camera has to reach once the palette is open; it rests at 0.
            palette->showPositionCamera = -2.0f;
            palette->characterTemplates.emplace_back(
                testing_characters::AddCharacter(templates, "Blue", {0, 0, 0}));
        }
        // Attaching is what sets the manager going: the first test finds the other rooms switched
        // off right after Build, before a frame has run.
        engine::Engine::Instance().AttachRoot(std::move(root), 1);
    }
    // Thirty frames make half a second, the length of one sound gate.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Instance().Step(1.0f / 60.0f);
    }

    // These stay null or empty until Build has run. The engine takes the tree over, so they only
    // point into it.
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
    // The text in the parentheses is matched against the room's node name. Build numbers from
    // zero, so "Room 2" is the third room.
    ASSERT_TRUE(engine::UIActions::Invoke(manager->node(), "SceneManager.SetScene(Room 2)", ""));
    EXPECT_EQ(manager->currentISystem.get(), manager->iSystems[2].get());
    EXPECT_FALSE(roomNodes[0]->activeSelf());
    EXPECT_TRUE(roomNodes[2]->activeSelf());
    // An unknown name must leave the current room alone, so Room 2 is still expected below.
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

TEST_F(SceneManagerTest, OverlappingGatesOpenWhenTheFirstEnds) {
    Build(2, false);
    Frames(40);
    // Counted from this switch, the first gate runs from frame 0 to 30 and the second from frame
    // 10 to 40. The checks fall on frames 30 and 40.
    SceneManager::SetScene(manager->iSystems[1].get());
    Frames(10);
    SceneManager::SetScene(manager->iSystems[0].get());
    Frames(20);  // the first gate ends here and opens the flag, though the second still runs
    EXPECT_TRUE(SceneManager::soundEnabled);
    // Shuts the flag by hand at frame 30, so that finding it open at frame 40 shows the second
    // gate's end.
    manager->StopAudio();
    EXPECT_FALSE(SceneManager::soundEnabled);
    Frames(10);  // the second gate ends: it opens the flag, whichever came last wins
    EXPECT_TRUE(SceneManager::soundEnabled);
}

TEST_F(SceneManagerTest, AnOpenPaletteIsClosedBeforeItMovesToTheNewRoom) {
    Build(2, false, true);
    Frames(1);
    // Build never assigns this field: the manager has found the palette in its tree by itself.
    ASSERT_EQ(manager->palette.get(), palette);
    EXPECT_EQ(palette->GetISystem(), manager->iSystems[0].get());
    palette->TogglePalette(true);
    // One second is enough for the camera to settle on showPositionCamera.
    Frames(60);
    ASSERT_FLOAT_EQ(manager->iSystems[0]->CameraPosition().y, -2.0f);
    SceneManager::SetScene(manager->iSystems[1].get());
    EXPECT_FALSE(palette->isShowing);
    EXPECT_FALSE(palette->TouchCollider()->enabled());
    // The old room's camera is back at once; the strip hangs hidden below the new camera.
    EXPECT_FLOAT_EQ(manager->iSystems[0]->CameraPosition().y, palette->origCamPos);
    EXPECT_EQ(palette->GetISystem(), manager->iSystems[1].get());
    // The palette now hangs under the new room's camera, ten units below it and ten along z.
    EXPECT_EQ(palette->node()->parent(), manager->iSystems[1]->Camera()->node());
    EXPECT_EQ(palette->node()->localPosition(), engine::Vector3(0, -10, 10));
}

TEST_F(SceneManagerTest, MusicLoopsOnItsOwnSource) {
    Build(1, true);
    Frames(1);
    // Build adds no audio source, so one found here was made by the manager because
    // backgroundMusic was set.
    auto* source = manager->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->loop);
    EXPECT_EQ(source->clip->resourcePath, "Audio/background music");
    // SetUp emptied the log, so an entry here comes from this test. The check also keeps back()
    // off an empty log.
    ASSERT_FALSE(engine::SoundLog().empty());
    EXPECT_EQ(engine::SoundLog().back().clip, "Audio/background music");
}

}  // namespace
