// A thousand lift rides back and forth in the shipped play scene, the trolley (with its goods)
// riding along each time: nothing is left behind, nothing piles up. Under the sanitizer build
// the leak check at exit covers what the rooms made and dropped on the way.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Screen.h"
#include "engine/input/PointerDispatcher.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/PlayerPrefs.h"
#include "game/core/InteractiveSystem.h"
#include "game/flow/RoomKeeper.h"
#include "game/flow/SceneManager.h"
#include "game/supermarket/entity/IELift.h"
#include "game/supermarket/object/IOSceneSwitch.h"
#include "game/supermarket/object/IOTrolly.h"

namespace {

using Core::SceneManager;
using Core::Systems::InteractiveSystem;
using engine::Node;

constexpr float DT = 1.0f / 60.0f;

void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i)
        engine::Engine::Instance().Step(DT);
}

int NodeCount() {
    int n = 0;
    for (Node* root : engine::Engine::Instance().Roots())
        root->Walk([&](Node*) { ++n; });
    return n;
}

/// The component on the node at `path` (from a root), active or not.
template <class T>
T* Find(const std::string& path) {
    const size_t slash = path.find('/');
    for (Node* root : engine::Engine::Instance().Roots())
        if (root->name == path.substr(0, slash))
            if (Node* n = root->Find(path.substr(slash + 1))) return n->GetComponent<T>();
    return nullptr;
}

struct Sizes {
    size_t nodes, entities, objects, touch;
    bool operator==(const Sizes&) const = default;
};

class RoomSwitchSoak : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        dir = std::filesystem::path(::testing::TempDir()) /
              ("wobblemart-soak-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        engine::Application::SetPersistentDataPath(dir.string());
        engine::PlayerPrefs::Reset();
        engine::Screen::width = 1280;
        engine::Screen::height = 720;
        SceneManager::Reset();
        engine::InstallPointerDispatcher();
        ASSERT_TRUE(engine::Scenes::LoadSceneNow("GameScene"));
        Step(60);
        // The rooms' keeper would write its file after every ride: not what is measured here.
        if (Node* keeper = Node::FindByName("Room Keeper")) keeper->SetActive(false);
        trolley = Find<SuperMarket::Object::IOTrolly>("Supermarket/Trolley");
        ASSERT_NE(trolley, nullptr);
    }
    void TearDown() override {
        engine::Engine::Reset();
        SceneManager::Reset();
        Core::RoomKeeper::Reset();
        std::filesystem::remove_all(dir);
    }

    /// The trolley into the active floor's lift (its door closed, so the button sends it at
    /// once), then the lift to the other floor.
    void Ride(const std::string& from) {
        auto* lift = Find<SuperMarket::Entity::IELift>(from + "/Lift/Car");
        auto* button = Find<SuperMarket::Object::IOLiftFloorButton>(from + "/Lift/Panel/Button 2");
        ASSERT_NE(lift, nullptr);
        ASSERT_NE(button, nullptr);
        trolley->node()->SetPosition(lift->node()->position());  // lifted into the car
        ASSERT_TRUE(lift->OnHandleInteractee(trolley));
        Step();
        button->OnTap({0.0f, 0.0f}, 0);
        Step(2);
    }
    Sizes Now() const {
        InteractiveSystem* room = SceneManager::Instance()->currentISystem.get();
        return {static_cast<size_t>(NodeCount()), room->iEntities.size(), room->iObjects.size(),
                room->touchColliders.size()};
    }

    SuperMarket::Object::IOTrolly* trolley = nullptr;
    std::filesystem::path dir;
};

TEST_F(RoomSwitchSoak, AThousandLiftRidesBackAndForthLeaveTheBuildingAsItWas) {
    Ride("Supermarket");
    Ride("Upper Floor");
    ASSERT_EQ(SceneManager::Instance()->currentISystem->node()->name, "Supermarket");
    const Sizes first = Now();
    for (int i = 2; i < 1000; i += 2) {
        Ride("Supermarket");
        Ride("Upper Floor");
    }
    Step(60);
    EXPECT_EQ(SceneManager::Instance()->currentISystem->node()->name, "Supermarket");
    EXPECT_EQ(Now(), first);
    EXPECT_EQ(trolley->node()->parent()->name, "Supermarket");
    EXPECT_NE(Find<SuperMarket::Object::IOSObject>("Supermarket/Trolley/Inside/Trolley Milk"),
              nullptr);
    for (const char* room : {"Supermarket", "Upper Floor"}) {
        auto* lift = Find<SuperMarket::Entity::IELift>(std::string(room) + "/Lift/Car");
        ASSERT_NE(lift, nullptr);
        EXPECT_TRUE(lift->iObjects.empty()) << room;
        EXPECT_TRUE(lift->sceneSwitch->parcels.empty()) << room;
    }
    for (const auto& line : engine::Log::Captured())
        EXPECT_NE(line.level, engine::LogLevel::Error) << line.text;
}

}  // namespace
