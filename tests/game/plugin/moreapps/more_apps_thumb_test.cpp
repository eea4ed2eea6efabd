// The corner thumbnail and the bottom strip against a loopback catalogue server: what is
// downloaded and cached when, the display cycle across restarts, and the way from a tap
// through the gate and the web view to the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Scenes.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/WebViewHost.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/moreapps/MoreAppsThumb.h"
#include "game/plugin/ui/ParentalGate.h"
#include "platform/desktop/CurlTransport.h"
#include "platform/headless/PageHost.h"
#include "support/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using OrvPlugin::PluginManager;
using OrvPlugin::MoreApps::MoreAppsThumb;

// Returns the raw bytes of a shipped file. Binary mode keeps PNG data unchanged on platforms that
// translate line endings. A path that does not open gives an empty string, so a mistyped name
// shows up later as a picture that cannot be decoded.
std::string Shipped(const std::string& relative) {
    std::ifstream in(std::string(WOBBLEMART_SOURCE_DIR "/data/MoreApps/") + relative,
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a catalogue: thumbnail entries sit directly under LOAD, strip entries inside Icon. The
// Icon element is written even when there are no strip entries.
std::string Catalogue(const std::string& imgs, const std::string& bottoms = "") {
    return "<LOAD>" + imgs + "<Icon>" + bottoms + "</Icon></LOAD>";
}

// One thumbnail entry. The priority is the number of turns the entry gets in the display cycle.
// Both links are relative paths, and the tests expect them back with the server's base address in
// front.
std::string Img(int priority, const std::string& name, const std::string& align = "topright") {
    return "<Img priority=\"" + std::to_string(priority) + "\" scale=\"0.25\" Align=\"" + align +
           "\" Imagelink=\"/pics/" + name + ".png\" ImageClicklink=\"/pages/" + name + ".html\"/>";
}

class MoreAppsTest : public plugintest::PluginTest {
protected:
    static constexpr const char* VERSION = "/versionInfo/Playvalesupermarket_Android.txt";
    static constexpr const char* XML = "/xmlForThumbs/Playvalesupermarket_Android.xml";

    void SetUp() override {
        PluginTest::SetUp();
        // A failure here leaves SetUp at once, and gtest then skips the test body but still runs
        // TearDown, which therefore has to cope with a half-finished setup.
        ASSERT_TRUE(server.running());
        // The inner quotes belong to the override text, which makes the value a string. The
        // address is only known at run time, because it comes from the running server.
        engine::Config::Override("moreApps.catalogueHost=\"" + server.base() + "\"");
        // The text that marks a link in the page as one for the store; the tap test follows such a
        // link and expects the marker to be cut off before the address is opened.
        engine::Config::Override("moreApps.markerText=\"&src=moreapps\"");
        engine::WebRequest::SetCacheFolder((userDir / "cache").string());
        engine::WebRequest::SetTransport(&transport);
        // A fixed answer keeps the tests independent of the network state of the machine they run
        // on.
        engine::Application::SetReachabilityProvider(
            [] { return engine::NetworkReachability::ReachableViaLocalAreaNetwork; });
        // Reports success without starting a browser. Tests read the requested addresses from
        // OpenedURLs instead.
        engine::Application::SetOpenURLHandler([](const std::string&) { return true; });
        engine::SetWebViewHost(&pages);
        for (const char* name : {"bakery", "farm", "aquarium"})
            server.Set(std::string("/pics/") + name + ".png",
                       Shipped(std::string("thumbs/") + name + ".png"), "image/png");
        server.Set(VERSION, "1.0", "text/plain");
        // Priorities 3, 1 and 0 give a cycle of 3 + 1 + 0 = 4 turns. The zero entry is there to
        // show that it is parsed but gets no turn.
        server.Set(XML, Catalogue(Img(3, "bakery") + Img(1, "farm") + Img(0, "aquarium")),
                   "text/xml");
    }
    void TearDown() override {
        // The engine is reset while the transport and the page host are still installed. Both are
        // members of this fixture, so the global pointers to them are cleared before they are
        // destroyed.
        engine::Engine::Reset();
        engine::SetWebViewHost(nullptr);
        engine::WebRequest::SetTransport(nullptr);
        transport.Shutdown();
        engine::Application::SetReachabilityProvider(nullptr);
        engine::Application::SetOpenURLHandler(nullptr);
        PluginTest::TearDown();
    }

    /// A fresh front object (a new run, with the stored preferences of the last one).
    MoreAppsThumb* Start() {
        // Destroying the front object and running a frame lets the removal take effect, so that
        // the next Instance() call builds a new one. Tests take the returned pointer again after
        // each restart instead of using the old one.
        if (PluginManager::HasInstance()) {
            engine::Object::Destroy(PluginManager::Instance()->node());
            Frames(1);
        }
        MoreAppsThumb* thumb = PluginManager::Instance()->moreAppsThumb();
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(RunUntil([thumb] { return thumb->readyToDisplay; }));
        return thumb;
    }
    // Steps frames until the condition holds, for at most 3000 rounds. The 2 ms sleep gives the
    // loopback transfers real time to finish, so the limit is at least 6 seconds. The condition is
    // called many times, and once more after the loop, so it must have no side effects.
    static bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 3000 && !done(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    /// A start-screen canvas, standing for scene 0.
    static engine::Node* Canvas() {
        engine::Node* c = engine::Node::Create("Canvas");
        c->AddComponent<engine::Canvas>();
        c->AddComponent<engine::RectTransform>();
        return c;
    }
    // Gives null while no gate is open, so it also serves as the test for whether one is.
    static OrvPlugin::UI::Parentalgate::ParentalGate* Gate() {
        engine::Node* n = engine::Node::FindByName("ParentalGate");
        return n ? n->GetComponent<OrvPlugin::UI::Parentalgate::ParentalGate>() : nullptr;
    }
    // Waits a frame for the gate to appear, then either closes it or types its own stored answer.
    // The last character completes the answer and starts the check, so no confirm key is needed.
    // The 1.2 s outlast the two half-second pauses before the gate reports. The ASSERT only leaves
    // this helper, not the calling test.
    static void AnswerGate(bool right) {
        Frames(1);
        auto* gate = Gate();
        ASSERT_NE(gate, nullptr);
        if (!right) {
            gate->Exit();
        } else {
            for (char c : gate->answer)
                gate->ButtonPressed(std::string(1, c));
        }
        Seconds(1.2f);
    }
    std::string CachedCatalogue() const {
        return (userDir / "MoreApps/XmlForThumbs/moreApps.xml").string();
    }

    testsupport::LoopbackServer server;
    platform::desktop::CurlTransport transport;
    platform::headless::PageHost pages;
};

TEST_F(MoreAppsTest, TheCatalogueIsDownloadedOnceAndAgainOnlyForANewVersion) {
    MoreAppsThumb* thumb = Start();
    EXPECT_EQ(server.Hits(XML), 1);
    EXPECT_TRUE(thumb->xmlReady);
    // The length of the cycle, 3 + 1 + 0, not the number of entries, which is 3.
    EXPECT_EQ(thumb->totalDisplay, 4);
    EXPECT_TRUE(fs::is_regular_file(CachedCatalogue()));
    EXPECT_EQ(engine::PlayerPrefs::GetString("version"), "1.0");
    fs::create_directories(userDir / "MoreApps/Thumbs");
    // Plants a file in the picture cache to see which start clears it. The temporary stream closes
    // at the end of the statement, so the file is complete before the restart.
    std::ofstream(userDir / "MoreApps/Thumbs/old.png") << "x";

    thumb = Start();  // same version: nothing downloaded
    EXPECT_EQ(server.Hits(XML), 1);
    EXPECT_EQ(thumb->xmlContents.size(), 3u);
    EXPECT_TRUE(fs::exists(userDir / "MoreApps/Thumbs/old.png"));

    server.Set(VERSION, "2.0", "text/plain");
    // One entry instead of three, so the entry count below tells the downloaded catalogue from the
    // cached one.
    server.Set(XML, Catalogue(Img(1, "farm")), "text/xml");
    thumb = Start();
    EXPECT_EQ(server.Hits(XML), 2);
    EXPECT_EQ(thumb->xmlContents.size(), 1u);
    EXPECT_FALSE(fs::exists(userDir / "MoreApps/Thumbs"));  // a new version drops the pictures
    EXPECT_EQ(engine::PlayerPrefs::GetString("version"), "2.0");
}

TEST_F(MoreAppsTest, OfflineOrWithABrokenNewCatalogueTheCachedOneStays) {
    Start();
    // Only the two text paths go. The reachability provider still reports a network, so this
    // covers a request that fails, not a device that knows it is offline.
    server.Remove(VERSION);
    server.Remove(XML);
    MoreAppsThumb* thumb = Start();  // the server is gone
    EXPECT_EQ(thumb->xmlContents.size(), 3u);

    server.Set(VERSION, "3.0", "text/plain");
    // Cut off in the middle of a tag, so it cannot be parsed. The new version number makes sure
    // that it is requested at all.
    server.Set(XML, "<LOAD><Img", "text/xml");
    thumb = Start();
    EXPECT_EQ(thumb->xmlContents.size(), 3u);
    EXPECT_TRUE(engine::Log::Contains("the catalogue is refused"));
    // Not stored: the next start asks for the new version again.
    EXPECT_EQ(engine::PlayerPrefs::GetString("version"), "1.0");
    EXPECT_TRUE(fs::is_regular_file(CachedCatalogue()));
}

TEST_F(MoreAppsTest, TheCycleShowsEachEntryItsPriorityTimesAndItsPositionSurvivesARestart) {
    MoreAppsThumb* thumb = Start();
    // A multiset, because how often an entry comes up is what matters here.
    std::multiset<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        // Sets the position by hand to visit the turns 0 to 3 one by one. Only the counts are
        // checked afterwards, not the order of the entries.
        engine::PlayerPrefs::SetInt("index", i);
        const auto* entry = thumb->GetXmlContent();
        ASSERT_NE(entry, nullptr);
        shown.insert(entry->buttonDownloadLink);
    }
    EXPECT_EQ(shown.count(server.base() + "/pics/bakery.png"), 3u);
    EXPECT_EQ(shown.count(server.base() + "/pics/farm.png"), 1u);
    EXPECT_EQ(shown.count(server.base() + "/pics/aquarium.png"), 0u);

    engine::PlayerPrefs::SetInt("index", 2);
    engine::PlayerPrefs::Save();
    Start();
    EXPECT_EQ(engine::PlayerPrefs::GetInt("index"), 2);
    // With four turns the valid positions are 0 to 3, so 4 is the first one out of range.
    engine::PlayerPrefs::SetInt("index", 4);  // past the end: back to the start
    ASSERT_NE(PluginManager::Instance()->moreAppsThumb()->GetXmlContent(), nullptr);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("index"), 0);
}

TEST_F(MoreAppsTest, ATapGoesThroughTheGateToThePageAndAStoreLinkToTheStore) {
    // A single entry of priority 1 makes a cycle of one turn: position 0 is valid, and 1 is
    // already past the end.
    server.Set(XML, Catalogue(Img(1, "bakery", "topright")), "text/xml");
    MoreAppsThumb* thumb = Start();
    engine::Node* canvas = Canvas();
    thumb->DisplayMoreAppsThumb(canvas, engine::Scenes::GetActiveScene().buildIndex);
    // The button is not there right after the call; frames have to run before it is looked at.
    ASSERT_TRUE(RunUntil([thumb] { return thumb->moreAppButton.get() != nullptr; }));
    auto* rt = thumb->moreAppButton->GetComponent<engine::RectTransform>();
    // Anchor and pivot at (1, 1) pin the button's top right corner to that of the canvas.
    EXPECT_EQ(rt->anchorMin, engine::Vector2(1, 1));
    EXPECT_EQ(rt->pivot, engine::Vector2(1, 1));
    EXPECT_TRUE(thumb->moreAppButtonImage->enabled());
    EXPECT_TRUE(thumb->moreAppButtonImage->sprite);
    EXPECT_EQ(pages.currentUrl(), server.base() + "/pages/bakery.html");  // loaded out of sight

    // The gate refused: nothing shows, but the cycle moves on.
    thumb->moreAppButtonComp->Press();
    // The thumbnail is hidden by the press itself, before the gate has been answered.
    EXPECT_FALSE(thumb->moreAppButtonImage->enabled());
    AnswerGate(false);
    EXPECT_FALSE(pages.isShown());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("index"), 1);  // wraps at the next choice

    // Presses the component directly, so the hidden image does not matter. The stored position is
    // 1 at this point, and the choice wraps back to the only entry.
    thumb->moreAppButtonComp->Press();
    AnswerGate(true);
    EXPECT_TRUE(pages.isShown());
    // Remembers the count, so that addresses opened earlier do not affect the check.
    const size_t opened = engine::Application::OpenedURLs().size();
    pages.FollowLink(
        "https://play.google.com/store/apps/details?id=com.playvale.bakery&src=moreapps");
    EXPECT_FALSE(pages.isShown());
    // Leaving for the store asks a second time: the gate passed above covered only the page.
    ASSERT_TRUE(RunUntil([] { return Gate() != nullptr; }));
    AnswerGate(true);
    ASSERT_EQ(engine::Application::OpenedURLs().size(), opened + 1);
    EXPECT_EQ(engine::Application::OpenedURLs().back(),
              "https://play.google.com/store/apps/details?id=com.playvale.bakery");
}

TEST_F(MoreAppsTest, TheStripCachesItsPicturesOnceAndIsBuiltOnlyOnTheStartScreen) {
    std::string bottoms;
    for (const char* name : {"bakery", "farm", "aquarium", "firestation", "garden"}) {
        server.Set(std::string("/icons/") + name + ".png",
                   Shipped(std::string("icons/") + name + ".png"), "image/png");
        bottoms += std::string("<Bottom Imagelink=\"/icons/") + name +
                   ".png\" ImageClicklink=\"https://play.google.com/store/apps/details?id=" + name +
                   "\"/>";
    }
    // The last part of this path is "..", which cannot name a file in the cache folder.
    bottoms += "<Bottom Imagelink=\"/icons/..\" ImageClicklink=\"https://x.example/\"/>";
    server.Set(XML, Catalogue(Img(1, "bakery"), bottoms), "text/xml");
    MoreAppsThumb* thumb = Start();
    // A precondition: on scene 0 the strip would be built, and the check for a missing Background
    // below would make no sense.
    ASSERT_NE(engine::Scenes::GetActiveScene().buildIndex, 0);
    engine::Node* canvas = Canvas();
    thumb->DisplayMoreAppsThumbBottom(canvas);
    const fs::path cache = userDir / "MoreApps/Thumbs";
    // Garden is the last usable entry, so its file is awaited first and the other four are checked
    // after that.
    ASSERT_TRUE(RunUntil([&] { return fs::is_regular_file(cache / "garden.png"); }));
    Frames(5);
    for (const char* name : {"bakery", "farm", "aquarium", "firestation"})
        EXPECT_TRUE(fs::is_regular_file(cache / (std::string(name) + ".png"))) << name;
    EXPECT_EQ(thumb->xmlContentBottoms.size(), 5u);  // the ".." entry is skipped, with a line
    EXPECT_TRUE(engine::Log::Contains("has no usable file name"));
    EXPECT_EQ(engine::Node::FindByName("Background"), nullptr);  // not the start screen
    // %3D is an encoded "=", which keeps utm_source and its value together inside the one referrer
    // parameter. The catalogue above has no such text, so it is added while the entries are read.
    for (const auto& b : thumb->xmlContentBottoms)
        EXPECT_NE(b.buttonClickLink.find("&referrer=utm_source%3DPlayvale_Supermarket"),
                  std::string::npos);

    // Counts requests for all paths, so a repeated download of any kind would show.
    const int before = server.TotalHits();
    thumb->DisplayMoreAppsThumbBottom(canvas);
    Frames(20);
    EXPECT_EQ(server.TotalHits(), before);  // every picture was in the cache
}

TEST_F(MoreAppsTest, BadPicturesKeepTheThumbnailSafe) {
    // The content type claims PNG while the bytes are no picture, so the download succeeds and the
    // decoding fails.
    server.Set("/pics/bakery.png", std::string(100, 'x'), "image/png");  // not a picture
    // "middle" is not a known corner. The button is still created, and the log names the value.
    server.Set(XML, Catalogue(Img(1, "bakery", "middle")), "text/xml");
    MoreAppsThumb* thumb = Start();
    thumb->DisplayMoreAppsThumb(Canvas(), engine::Scenes::GetActiveScene().buildIndex);
    ASSERT_TRUE(RunUntil([thumb] { return thumb->moreAppButton.get() != nullptr; }));
    EXPECT_FALSE(thumb->moreAppButtonImage->enabled());  // no picture ever: hidden
    EXPECT_TRUE(engine::Log::Contains("unknown corner 'middle'"));
    EXPECT_TRUE(engine::Log::Contains("was not shown"));
}

}  // namespace
