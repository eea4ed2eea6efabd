/*
 * Checks the plug-in's front object: there is one instance, it outlives scene loads, and it either
 * adopts a resources node already in the scene or brings its own. The tests step frames by hand
 * through Frames, so a change made between two frames shows its effect at a known point. The later
 * tests cross threads: a flag or a button tap comes from a worker and has to be handled on the
 * main thread during a frame, with nothing lost or reordered.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "game/plugin/NativePluginManager.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/PluginResources.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/ui/DialogCallback.h"
#include "game/plugin/ui/UIManager.h"

using OrvPlugin::PluginManager;

namespace {

using plugintest::PluginTest;

// Looks at root nodes only, so a node of that name hanging under another one is not counted.
size_t CountNamed(const std::string& name) {
    size_t n = 0;
    for (engine::Node* r : engine::Engine::Instance().Roots())
        n += r->name == name;
    return n;
}

TEST_F(PluginTest, InstanceMakesOneFrontWithItsServices) {
    PluginManager* a = PluginManager::Instance();
    PluginManager* b = PluginManager::Instance();
    EXPECT_EQ(a, b);
    EXPECT_EQ(CountNamed("OrvPlugin"), 1u);
    ASSERT_NE(a->ui(), nullptr);
    ASSERT_NE(a->localization(), nullptr);
    EXPECT_TRUE(a->localization()->isReady);
    ASSERT_NE(a->Resources(), nullptr);
    EXPECT_EQ(a->Resources()->node()->parent(), a->node());
}

TEST_F(PluginTest, ASecondFrontRemovesItself) {
    PluginManager* first = PluginManager::Instance();
    engine::Node* other = engine::Node::Create("Scene copy");
    other->AddComponent<PluginManager>();
    // The extra component gets one frame to notice the existing front and take its whole node
    // away, which is why the count below is zero.
    Frames(1);
    EXPECT_EQ(PluginManager::Instance(), first);
    EXPECT_EQ(CountNamed("Scene copy"), 0u);
}

TEST_F(PluginTest, FrontAndServicesSurviveSceneLoads) {
    ASSERT_TRUE(engine::Scenes::LoadBuildList());
    PluginManager* pm = PluginManager::Instance();
    auto* ui = pm->ui();
    ASSERT_TRUE(engine::Scenes::LoadSceneNow("GameScene"));
    Frames(1);
    EXPECT_EQ(PluginManager::Instance(), pm);
    EXPECT_EQ(pm->ui(), ui);
}

// The node and its child are made before Instance is called, so that the front finds them when it
// looks for its resources and moves the node under itself instead of making a new one.
TEST_F(PluginTest, AResourcesObjectInTheSceneIsAdopted) {
    engine::Node* res = engine::Node::Create("PluginResources");
    res->AddComponent<OrvPlugin::PluginResources>();
    engine::Node::Create("Toast", res);
    PluginManager* pm = PluginManager::Instance();
    EXPECT_EQ(pm->Resources()->node(), res);
    EXPECT_EQ(res->parent(), pm->node());
    EXPECT_EQ(pm->Resources()->GetChild("Toast")->name, "Toast");
    EXPECT_EQ(pm->Resources()->GetChild("Nope"), nullptr);
    EXPECT_EQ(pm->Resources()->GetComponent<OrvPlugin::PluginResources>("Nope"), nullptr);
}

TEST_F(PluginTest, WebViewClosedIsRaisedOnceOnTheNextFrame) {
    PluginManager* pm = PluginManager::Instance();
    Frames(1);
    pm->moreAppsClose = true;  // no subscriber: still cleared
    Frames(1);
    EXPECT_FALSE(pm->moreAppsClose);
    std::vector<bool> raised;
    int id = pm->webViewClosed.Add([&](bool status) { raised.push_back(status); });
    // The join guarantees the flag is set before the next check. The list must still be empty
    // then: setting the flag raises nothing by itself, the following frame does.
    std::thread([pm] { pm->moreAppsClose = true; }).join();
    EXPECT_TRUE(raised.empty());
    Frames(1);
    EXPECT_EQ(raised, std::vector<bool>{true});
    // Two more frames with the flag already cleared must not raise the event again.
    Frames(2);
    EXPECT_EQ(raised.size(), 1u);
    pm->webViewClosed.Remove(id);
    // The handler is gone by now, so the flag is set and consumed without adding to the list.
    pm->moreAppsClose = true;
    Frames(1);
    EXPECT_EQ(raised.size(), 1u);
}

TEST(PluginEvent, SubscriptionFromManyThreadsLosesNone) {
    OrvPlugin::WebViewClosed ev;
    std::vector<std::thread> threads;
    // The outer vector gets its full size up front and each thread touches only its own inner one,
    // so the ids need no lock and the event is the one object the threads contend for.
    std::vector<std::vector<int>> ids(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ev, &ids, t] {
            for (int i = 0; i < 500; ++i)
                ids[static_cast<size_t>(t)].push_back(ev.Add([](bool) {}));
        });
    for (auto& th : threads)
        th.join();
    // 4 threads with 500 subscriptions each make 2000; a lower number would mean that two Add
    // calls overwrote each other.
    EXPECT_EQ(ev.SubscriberCount(), 2000u);
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&ev, &ids, t] {
            for (int id : ids[static_cast<size_t>(t)])
                ev.Remove(id);
        });
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(ev.HasSubscribers());
}

// Native answers from a worker thread while frames run reach their handlers on the main thread,
// in order, none lost.
TEST_F(PluginTest, CallbackStormReachesTheMainThreadInOrder) {
    engine::Log::SetConsole(false);
    auto* ui = PluginManager::Instance()->ui();
    const std::thread::id mainThread = std::this_thread::get_id();
    // This vector and the flag below are written without a lock, which is sound only as long as
    // the handlers run on the main thread.
    std::vector<int> got;
    bool offMain = false;
    constexpr int kCount = 10000;
    std::vector<std::shared_ptr<OrvPlugin::UI::DialogCallback>> callbacks;
    for (int i = 0; i < kCount; ++i)
        callbacks.push_back(std::make_shared<OrvPlugin::UI::DialogCallback>(
            [&](const std::string& btn) {
                offMain = offMain || std::this_thread::get_id() != mainThread;
                got.push_back(std::stoi(btn));
            },
            ui->mainThread()));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i)
            callbacks[static_cast<size_t>(i)]->onButtonTapped(std::to_string(i));
        done = true;
    });
    int frames = 0;
    // Frames run while the worker is still tapping, so posting and handling overlap. The limit
    // ends the loop even if the worker is slow; the join below then waits for it.
    while (!done && frames < 100000) {
        Frames(1);
        ++frames;
    }
    worker.join();
    // The worker may post its last taps after the final frame of the loop, so one more frame is
    // needed to deliver them.
    Frames(1);
    ASSERT_EQ(got.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(got[static_cast<size_t>(i)], i);
    EXPECT_FALSE(offMain);
}

TEST_F(PluginTest, PluginHandlesAreOpenedOnce) {
    using OrvPlugin::UI::NativePluginManager;
    // The lookup counter may already have moved before this test, so the difference is compared:
    // three calls may add just one lookup.
    const int before = engine::NativeBridge::classLookups();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NativePluginManager::PluginInstance(), &recorder);
    EXPECT_EQ(engine::NativeBridge::classLookups(), before + 1);
    EXPECT_EQ(pluginClass.mainActivity(), engine::NativeBridge::CurrentActivity());
}

}  // namespace
