// The child's world is kept: the shipped play scene left and started again, in the same run
// and after a restart; what play made or switched (gift boxes, fixtures, full cups, the
// palette's scroll); broken and older saves set aside; tidying up; a save that is killed at any
// moment.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/PlayerPrefs.h"
#include "game/characters/IEHead.h"
#include "game/core/IObject.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/RoomKeeper.h"
#include "game/flow/SceneManager.h"
#include "game/supermarket/entity/IEShelf.h"
#include "game/supermarket/object/IODrinkingObject.h"
#include "game/supermarket/object/IOGiftPaper.h"
#include "game/supermarket/object/IOTap.h"
#include "game/world/IEPalette.h"
#include "game/world/IODustbin.h"

namespace {

namespace fs = std::filesystem;
using Core::RoomKeeper;
using Core::Enitites::IObject;
using engine::Log;
using engine::Node;
using engine::Vector2;
using engine::Vector3;

class RoomKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        dir = fs::path(::testing::TempDir()) / ("wobblemart-keeper-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reset();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        ASSERT_TRUE(engine::Scenes::LoadBuildList());
    }
    void TearDown() override {
        engine::Engine::Reset();
        Core::SceneManager::Reset();
        RoomKeeper::Reset();
        fs::remove_all(dir);
    }

    static void Frames(int n) {
        for (int i = 0; i < n; ++i)
            engine::Engine::Instance().Step(1.0f / 60.0f);
    }
    /// Into the supermarket; the placed goods settle.
    static void Play() {
        engine::InstallPointerDispatcher();
        ASSERT_TRUE(engine::Scenes::LoadSceneNow("GameScene"));
        Frames(90);
    }
    /// The program ends and starts again: nothing of the run is left but the user folder.
    static void Restart() {
        engine::Engine::Reset();
        engine::Scenes::Reset();
        Core::SceneManager::Reset();
        RoomKeeper::Reset();
        ASSERT_TRUE(engine::Scenes::LoadBuildList());
    }
    /// The first node of that name in the rooms (templates left out).
    static Node* Named(const std::string& name) {
        Node* found = nullptr;
        for (Node* root : engine::Engine::Instance().Roots())
            root->Walk([&](Node* n) {
                if (found == nullptr && n->name == name &&
                    n->Path().find("Templates") == std::string::npos)
                    found = n;
            });
        return found;
    }
    static IObject* Object(const std::string& name) {
        Node* n = Named(name);
        return n != nullptr ? n->GetComponent<IObject>() : nullptr;
    }
    /// A child's drag of `o` by its centre to `to`, let go once it got there.
    static void Move(IObject* o, Vector2 to) {
        const Vector3 at = o->Position();
        ASSERT_EQ(o->OnPointerDown({at.x, at.y}, 0), o);
        o->OnPointerDrag(to, 0);
        Frames(60);
        o->OnPointerUp(to, 0);
        Frames(60);
    }
    /// Makes the room of that name the active one, as a ride there would.
    static void GoTo(const std::string& room) {
        Core::SceneManager::SetScene(Named(room)->GetComponent<Core::Systems::InteractiveSystem>());
        Frames(30);
    }
    /// The gift boxes standing in the rooms (the hidden template left out).
    static std::vector<Node*> GiftBoxes() {
        std::vector<Node*> boxes;
        for (Node* root : engine::Engine::Instance().Roots())
            root->Walk([&](Node* n) {
                if (n->name == "Gift Box" && n->activeSelf()) boxes.push_back(n);
            });
        return boxes;
    }
    /// A toy laid on the upper floor's gift paper, wrapped into a box.
    static void WrapAToy() {
        GoTo("Upper Floor");
        Node* floor = Named("Upper Floor");
        auto* paper = floor->GetComponentsInChildren<SuperMarket::Object::IOGiftPaper>()[0];
        IObject* toy = nullptr;
        floor->Walk([&](Node* n) {
            if (n->name == "Toy Ball") toy = n->GetComponent<IObject>();
        });
        ASSERT_NE(toy, nullptr);
        ASSERT_TRUE(paper->OnHandleInteractee(toy));
        Frames(150);
        ASSERT_EQ(GiftBoxes().size(), 1u);
    }
    std::string File() const { return (dir / RoomKeeper::FILE_NAME).string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static size_t Errors() {
        size_t n = 0;
        for (const auto& e : Log::Captured())
            n += e.level == engine::LogLevel::Error ? 1 : 0;
        return n;
    }

    fs::path dir;
};

TEST_F(RoomKeeperTest, BackToPlayAndARestartShowTheRoomsAsTheyWereLeft) {
    Play();
    Move(Object("Banana"), {-12.0f, 4.8f});
    Node* banana = Named("Banana");
    ASSERT_EQ(banana->parent()->name, "Fruit Counter");
    const Vector3 left = banana->localPosition();

    for (const char* way : {"home and back", "restart"}) {
        if (std::string(way) == "restart") {
            Restart();
        } else {
            ASSERT_TRUE(engine::Scenes::LoadSceneNow("StartScene"));
            Frames(2);
        }
        Log::Reset();
        Log::SetConsole(false);
        Play();
        banana = Named("Banana");
        ASSERT_NE(banana, nullptr) << way;
        EXPECT_EQ(banana->parent()->name, "Fruit Counter") << way;
        EXPECT_LT(Vector3::Distance(banana->localPosition(), left), 1e-4f) << way;
        EXPECT_TRUE(Object("Banana")->placeRestored) << way;
        // Put back, not released again: no receiver was asked to take it.
        EXPECT_FALSE(Log::Contains("Banana handled By")) << way;
        EXPECT_TRUE(Log::Contains("RoomKeeper: rooms put back as they were left")) << way;
        EXPECT_EQ(Errors(), 0u) << way;
    }
}

// What play makes and switches besides places: each is changed as a child changes it, and is
// found so after a restart.
TEST_F(RoomKeeperTest, WhatPlayMadeOrSwitchedIsFoundAgainAfterARestart) {
    using SuperMarket::Object::IODrinkingObject;
    using SuperMarket::Object::IOOpenDoor;
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<void()> check;
    };
    std::string boxOn;
    Vector3 boxAt;
    float appleX = 0.0f;
    const Case cases[] = {
        {"a gift box made of a toy",
         [&] {
             WrapAToy();
             Frames(60);
             boxOn = GiftBoxes()[0]->parent()->Path();
             boxAt = GiftBoxes()[0]->position();
         },
         [&] {
             const std::vector<Node*> boxes = GiftBoxes();
             ASSERT_EQ(boxes.size(), 1u);
             auto* box = boxes[0]->GetComponent<IObject>();
             EXPECT_TRUE(box->madeFrom);
             EXPECT_TRUE(box->placeRestored);
             EXPECT_EQ(box->node()->parent()->Path(), boxOn);
             EXPECT_LT(Vector3::Distance(box->node()->position(), boxAt), 1e-3f);
             EXPECT_TRUE(box->IsAtRest());
         }},
        {"the fridge door left open",
         [] {
             auto* door = Named("Door")->GetComponent<IOOpenDoor>();
             const Vector3 at = door->node()->position();
             ASSERT_TRUE(door->OnTap({at.x, at.y}, 0));
             Frames(30);
         },
         [] {
             auto* door = Named("Door")->GetComponent<IOOpenDoor>();
             EXPECT_TRUE(door->IsOpen());
             EXPECT_TRUE(Named("Open")->activeSelf());
             Frames(2);  // the shelves behind it follow a frame later
             for (const auto& shelf : door->iEShelves)
                 EXPECT_TRUE(shelf->MainCollider()->enabled()) << shelf->node()->name;
         }},
        {"the lift door opened by its button",
         [] {
             auto* button = Named("Door Button")->GetComponent<SuperMarket::Object::IOLiftButton>();
             const Vector3 at = button->node()->position();
             ASSERT_TRUE(button->OnTap({at.x, at.y}, 0));
             Frames(30);
         },
         [] {
             auto* button = Named("Door Button")->GetComponent<SuperMarket::Object::IOLiftButton>();
             EXPECT_TRUE(button->IsDoorOpen());
             EXPECT_TRUE(button->IsOpen());
             EXPECT_TRUE(Named("Door Open")->activeSelf());
             EXPECT_FALSE(Named("Door Closed")->activeSelf());
             // The car takes passengers only while its door is open.
             EXPECT_TRUE(Named("Car")->GetComponent<engine::BoxCollider2D>()->enabled());
         }},
        {"a cup filled by the drinks machine",
         [] {
             Object("Cup")->GetComponent<IODrinkingObject>()->PlayAnim0();
             Frames(60);
         },
         [] {
             auto* cup = Object("Cup")->GetComponent<IODrinkingObject>();
             EXPECT_FALSE(cup->drank);
             Node* tea = cup->node()->Find("Tea");
             EXPECT_TRUE(tea->activeSelf());
             EXPECT_NEAR(tea->localScale().y, 1.0f, 1e-4f);
             EXPECT_TRUE(Object("Cup 2")->GetComponent<IODrinkingObject>()->drank);
         }},
        {"the palette scrolled to its end",
         [] {
             auto* palette = Named("Palette")->GetComponent<Core::Enitites::IEPalette>();
             palette->TogglePalette(false);
             Frames(5);
             const Vector3 at = palette->contents->position();
             ASSERT_EQ(palette->OnPointerDown({at.x, at.y}, 0), palette);
             palette->OnPointerDrag({at.x - 4.0f, at.y}, 0);
             Frames(2);
             palette->OnPointerDrag({at.x - 30.0f, at.y}, 0);
             Frames(2);
             palette->OnPointerUp({at.x - 30.0f, at.y}, 0);
             Frames(90);
             ASSERT_LT(palette->contents->localPosition().x, -1.0f);
         },
         [] {
             auto* palette = Named("Palette")->GetComponent<Core::Enitites::IEPalette>();
             EXPECT_NEAR(palette->contents->localPosition().x, palette->leftLimitSoft, 1e-3f);
             Frames(30);  // and it stays there
             EXPECT_NEAR(palette->contents->localPosition().x, palette->leftLimitSoft, 1e-3f);
         }},
        {"the dustbin with its lid on, as the scene starts",
         [] { ASSERT_TRUE(Named("Dustbin")->GetComponent<Core::Enitites::IODustbin>()->isClosed); },
         [] {
             // The lid is put back on the rim without a release: the bin must still be closed.
             EXPECT_EQ(Named("Dustbin Lid")->parent()->name, "Dustbin");
             EXPECT_TRUE(Named("Dustbin")->GetComponent<Core::Enitites::IODustbin>()->isClosed);
         }},
        {"a hat worn by a monster",
         [] {
             auto* head = Named("Green Monster")
                              ->GetComponentInChildren<Core::Enitites::Character::IEHead>();
             ASSERT_TRUE(head->OnHandleInteractee(Object("Hat")));
             Frames(40);
         },
         [] {
             Node* hat = Named("Hat");
             EXPECT_NE(hat->parent()->GetComponent<Core::Enitites::Character::IEHead>(), nullptr);
             // Drawn above the face, as when it was put on.
             EXPECT_EQ(hat->GetComponent<engine::SpriteRenderer>()->sortingOrder,
                       Core::Enitites::Character::IEHead::WORN_SORTING_ORDER);
         }},
        {"an apple saved riding the checkout belt",
         [&] {
             auto* belt = Named("Belt")->GetComponent<IObject>();
             ASSERT_TRUE(belt->OnHandleInteractee(Object("Checkout Apple")));
             Frames(15);  // laid on the belt and saved there, while the belt runs on
             appleX = Named("Checkout Apple")->position().x;
         },
         [&] {
             // Put back on the belt where it was, it rides on (at most the 1.5 s since) and
             // drops off the far end onto the scanner, as it would have without the restart.
             Node* apple = Named("Checkout Apple");
             if (apple->parent()->name == "Contents") {
                 EXPECT_LT(apple->position().x, appleX + 0.5f);
                 EXPECT_GT(apple->position().x, appleX - 5.0f);
                 Frames(200);
             }
             EXPECT_EQ(apple->parent()->name, "Scanner") << apple->Path();
             EXPECT_TRUE(apple->GetComponent<IObject>()->IsAtRest());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        fs::remove_all(dir);
        Play();
        c.change();
        Restart();
        Log::Reset();
        Log::SetConsole(false);
        Play();
        c.check();
        EXPECT_EQ(Errors(), 0u);
        // A second round keeps it as it is (nothing made twice, nothing switched back).
        ASSERT_TRUE(RoomKeeper::Instance()->Save());
        Restart();
        Play();
        SCOPED_TRACE("put back a second time");
        c.check();
    }
}

// The layout kept its version when fixtures, vessels, the palette's scroll and things made in
// play were added: a save written before them (only places, poses, body states and the
// palette's order) still puts the rooms back, with everything else as the scene has it.
TEST_F(RoomKeeperTest, ASaveFromBeforeTheKeptStatesIsStillRead) {
    Play();
    Move(Object("Banana"), {-12.0f, 4.8f});
    ASSERT_TRUE(RoomKeeper::Instance()->Save());
    nlohmann::json file = nlohmann::json::parse(std::ifstream(File()));
    nlohmann::json& objects = file["scenes"]["GameScene"]["objects"];
    for (nlohmann::json& e : objects) {
        if (!e.contains("state")) continue;
        nlohmann::json older = nlohmann::json::object();
        for (const char* key : {"state", "pose", "list"})
            if (e["state"].contains(key)) older[key] = e["state"][key];
        e["state"] = older;
    }
    std::ofstream(File()) << file.dump(1);
    Restart();
    Log::Reset();
    Log::SetConsole(false);
    Play();
    EXPECT_EQ(Named("Banana")->parent()->name, "Fruit Counter");
    EXPECT_FALSE(Named("Door")->GetComponent<SuperMarket::Object::IOOpenDoor>()->IsOpen());
    EXPECT_TRUE(Object("Cup")->GetComponent<SuperMarket::Object::IODrinkingObject>()->drank);
    EXPECT_EQ(Errors(), 0u);
    EXPECT_TRUE(Log::Contains("RoomKeeper: rooms put back as they were left"));
}

TEST_F(RoomKeeperTest, TidyingUpTakesAwayTheGiftBoxesMadeInPlay) {
    Play();
    WrapAToy();
    Frames(60);
    RoomKeeper::TidyUp();
    Frames(1);
    Frames(90);
    EXPECT_TRUE(GiftBoxes().empty());
    Restart();
    Play();
    EXPECT_TRUE(GiftBoxes().empty());
}

TEST_F(RoomKeeperTest, WhatIsStillMovingKeepsTheLastPlaceItRestedIn) {
    Play();
    Move(Object("Banana"), {-12.0f, 4.8f});
    IObject* banana = Object("Banana");
    const Vector3 rested = banana->node()->localPosition();
    // Picked up again and held when the window loses focus: the save knows it on the counter.
    const Vector3 at = banana->Position();
    banana->OnPointerDown({at.x, at.y}, 0);
    banana->OnPointerDrag({at.x + 3.0f, at.y - 2.0f}, 0);
    Frames(20);
    ASSERT_TRUE(RoomKeeper::Instance()->Save());
    Restart();
    Play();
    EXPECT_EQ(Named("Banana")->parent()->name, "Fruit Counter");
    EXPECT_LT(Vector3::Distance(Named("Banana")->localPosition(), rested), 1e-4f);
}

TEST_F(RoomKeeperTest, ABrokenOrOlderSaveIsSetAsideWithOneLineAndTheRoomsStartFresh) {
    Play();
    const Vector3 fresh = Named("Banana")->position();
    const std::string cases[] = {
        "{\"version\": 1, \"scenes\": {\"GameScene\": {\"objects\": [",  // cut short
        "{\"version\": 0, \"scenes\": {}}",                              // an older layout
        "[1, 2, 3]",                                                     // not a save
        // one entry that cannot be right: nothing at all is applied
        R"({"version": 1, "scenes": {"GameScene": {"objects": [
            {"key": "Supermarket/Banana", "parent": {"key": "Supermarket", "path": ""},
             "position": [1, 2, "x"], "rotation": 0, "scale": [1, 1, 1], "active": true}]}}})",
    };
    for (const std::string& text : cases) {
        Restart();
        for (const auto& name : Entries())
            fs::remove(dir / name);
        std::ofstream(File()) << text;
        Log::Reset();
        Log::SetConsole(false);
        Play();
        EXPECT_EQ(Errors(), 1u) << text;
        EXPECT_TRUE(Log::ContainsError("cannot be used")) << text;
        EXPECT_LT(Vector3::Distance(Named("Banana")->position(), fresh), 1e-3f) << text;
        const std::vector<std::string> names = Entries();
        ASSERT_FALSE(names.empty());
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) {
            return n.rfind("rooms.json.old-", 0) == 0;
        })) << text;
    }
}

// A save whose numbers are finite but out of reach (a position a room away or absurdly far, a
// scale or rotation no pose has, a holder the scene lacks): that one object starts where the
// scene has it, with one line, and everything else is put back as left.
TEST_F(RoomKeeperTest, APlaceOutOfReachStartsAtTheScenesPlaceAndTheRestIsKept) {
    Play();
    const std::string chairParent = Named("Chair")->parent()->name;
    const Vector3 start = Named("Chair")->position();
    Move(Object("Chair"), {-8.0f, 1.0f});
    Move(Object("Banana"), {-12.0f, 4.8f});
    ASSERT_GT(Vector3::Distance(Named("Chair")->position(), start), 1.0f);
    const Vector3 banana = Named("Banana")->localPosition();
    ASSERT_TRUE(RoomKeeper::Instance()->Save());
    const nlohmann::json saved = nlohmann::json::parse(std::ifstream(File()));

    using nlohmann::json;
    const struct {
        const char* what;
        std::function<void(json&)> spoil;
    } cases[] = {
        {"position 1e30", [](json& e) { e["position"][0] = 1e30; }},
        {"position -1e6", [](json& e) { e["position"][1] = -1e6; }},
        {"a room away", [](json& e) { e["position"][0] = 200.0; }},
        {"depth 1e20", [](json& e) { e["position"][2] = 1e20; }},
        {"scale 1e30",
         [](json& e) {
             e["scale"] = {1e30, 1e30, 1};
         }},
        {"scale 0",
         [](json& e) {
             e["scale"] = {0, 1, 1};
         }},
        {"rotation 1e9", [](json& e) { e["rotation"] = 1e9; }},
        {"no such holder",
         [](json& e) {
             e["entityParent"] = {{"node", {{"key", "Ground Floor"}, {"path", "Nowhere"}}},
                                  {"type", "IEGroundSurface"}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json file = saved;
        int spoilt = 0;
        for (json& e : file["scenes"]["GameScene"]["objects"])
            if (e["key"].get<std::string>().ends_with("/Chair")) {
                c.spoil(e);
                ++spoilt;
            }
        ASSERT_EQ(spoilt, 1);
        Restart();
        std::ofstream(File()) << file.dump(1);
        Log::Reset();
        Log::SetConsole(false);
        Play();
        EXPECT_EQ(Errors(), 1u);
        EXPECT_TRUE(Log::ContainsError("could not be used"));
        EXPECT_EQ(Named("Chair")->parent()->name, chairParent);
        EXPECT_LT(Vector3::Distance(Named("Chair")->position(), start), 1e-3f);
        EXPECT_LT(Vector3::Distance(Named("Banana")->localPosition(), banana), 1e-4f);
        EXPECT_EQ(Named("Banana")->parent()->name, "Fruit Counter");
    }
}

// Thousands of gift boxes in a save (damaged or hostile): each room makes again only the
// newest up to the cap, with one line; the save written next holds just those.
TEST_F(RoomKeeperTest, MadeThingsBeyondTheCapAreDroppedOldestFirst) {
    Play();
    WrapAToy();
    Frames(60);
    ASSERT_TRUE(RoomKeeper::Instance()->Save());
    nlohmann::json file = nlohmann::json::parse(std::ifstream(File()));
    nlohmann::json& objects = file["scenes"]["GameScene"]["objects"];
    nlohmann::json box;
    for (const auto& e : objects)
        if (e.contains("made")) box = e;
    ASSERT_FALSE(box.is_null());
    for (int i = 2; i <= 40; ++i) {
        nlohmann::json copy = box;
        copy["key"] = "+" + std::to_string(i);
        copy["position"][0] = box["position"][0].get<float>() + 0.01f * static_cast<float>(i);
        objects.push_back(copy);
    }
    std::ofstream(File()) << file.dump(1);
    Restart();
    engine::Config::Set("rooms.maxMadePerRoom", nlohmann::json(5));
    Log::Reset();
    Log::SetConsole(false);
    Play();
    engine::Config::Reset();
    EXPECT_EQ(GiftBoxes().size(), 5u);
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(Log::ContainsError("35 of the oldest things made in play"));
    ASSERT_TRUE(RoomKeeper::Instance()->Save());
    std::vector<std::string> kept;
    const nlohmann::json saved = nlohmann::json::parse(std::ifstream(File()));
    for (const auto& e : saved["scenes"]["GameScene"]["objects"])
        if (e.contains("made")) kept.push_back(e["key"].get<std::string>());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"+36", "+37", "+38", "+39", "+40"}));
}

TEST_F(RoomKeeperTest, TidyingUpPutsEveryRoomBackAsTheSceneHasIt) {
    Play();
    const Vector3 fresh = Named("Banana")->position();
    Move(Object("Banana"), {-12.0f, 4.8f});
    ASSERT_NE(Named("Banana")->parent()->name, "Supermarket");
    RoomKeeper::TidyUp();
    Frames(1);  // the open play scene loads again
    Frames(90);
    EXPECT_FALSE(Object("Banana")->placeRestored);
    EXPECT_LT(Vector3::Distance(Named("Banana")->position(), fresh), 1e-3f);
    // And from the start screen, with no play scene open.
    Move(Object("Banana"), {-12.0f, 4.8f});
    ASSERT_TRUE(engine::Scenes::LoadSceneNow("StartScene"));
    Frames(2);
    RoomKeeper::TidyUp();
    Play();
    EXPECT_LT(Vector3::Distance(Named("Banana")->position(), fresh), 1e-3f);
}

// A player killed at random moments while it keeps moving goods: the next start always finds a
// whole save (no error, nothing set aside, no temporary file) and never an older one than the
// start before it found.
TEST_F(RoomKeeperTest, KilledAtAnyMomentTheSaveIsWholeAndOnlyTheLastChangeIsLost) {
    constexpr int ROUNDS = 20;
    std::mt19937 random(7);
    long last = -1;
    int interrupted = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        // The player says when its rooms are up, so that the kill falls among the moves however
        // slowly the build loads a scene (a sanitizer build takes seconds).
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The player: the banana goes back and forth between the counter and the floor,
            // and every landing is saved; the count of moves rides in the preferences.
            Log::SetConsole(false);
            ::close(ready[0]);
            Play();
            const char up = 'u';
            if (::write(ready[1], &up, 1) != 1) std::_Exit(2);
            long moves = engine::PlayerPrefs::GetInt("moves", 0);
            for (;;) {
                Move(Object("Banana"),
                     moves % 2 == 0 ? Vector2{-12.0f, 4.8f} : Vector2{-15.0f, 1.0f});
                ++moves;
                engine::PlayerPrefs::SetInt("moves", static_cast<int>(moves));
                engine::PlayerPrefs::Save();
            }
        }
        ::close(ready[1]);
        char up = 0;
        pollfd wait{ready[0], POLLIN, 0};
        const bool started = ::poll(&wait, 1, 120000) == 1 && ::read(ready[0], &up, 1) == 1;
        ::close(ready[0]);
        if (started)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(60, 400)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(started) << "round " << round << ": the player never got its rooms up";

        Restart();
        engine::PlayerPrefs::Reset();
        Log::Reset();
        Log::SetConsole(false);
        Play();
        const long moves = engine::PlayerPrefs::GetInt("moves", 0);
        interrupted += Log::Contains("RoomKeeper: removed") ? 1 : 0;
        ASSERT_EQ(Errors(), 0u) << "round " << round;
        for (const std::string& name : Entries()) {
            ASSERT_EQ(name.find(".tmp-"), std::string::npos) << "round " << round << ": " << name;
            ASSERT_EQ(name.find(".old-"), std::string::npos) << "round " << round << ": " << name;
        }
        // The banana lies on the counter or on the floor, never in between or in the air.
        Node* banana = Named("Banana");
        const std::string on = banana->parent()->name;
        ASSERT_TRUE(on == "Fruit Counter" || on == "Supermarket")
            << "round " << round << ": " << on;
        ASSERT_TRUE(Object("Banana")->IsAtRest()) << "round " << round;
        ASSERT_GE(moves, last) << "round " << round;
        last = moves;
        Restart();
    }
    EXPECT_GT(last, 0);
    std::printf("%d of %d kills landed inside a save of the rooms\n", interrupted, ROUNDS);
}

}  // namespace
