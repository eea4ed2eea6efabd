// The plug-in's utilities against a loopback server (cpp-httplib) over the real transport: the
// cache, server and shipped-copy order, what is saved, GET, storage names and the probe.
#include <gtest/gtest.h>

#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/Utilities.h"
#include "platform/desktop/CurlTransport.h"
#include "support/LoopbackServer.h"

namespace {

namespace fs = std::filesystem;
using OrvPlugin::Utilities;
using Req = std::shared_ptr<engine::WebRequest>;

// Fixture that gives each of the three sources its own text, so a test can tell from the string
// alone where it came from: the server answers "server " plus the path, the shipped file holds
// "shipped", and a test writes its own cached text. The folders, transport and reachability
// provider set here are static engine state, so TearDown must undo them for the next test.
class UtilitiesTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        server_.set_keep_alive_max_count(1);  // each answer closes: stop() never waits
        // One catch-all route, so any path gets an answer and is counted. The handler runs on the
        // server's threads while the test reads the counts, which is why both sides take mutex_.
        server_.Get(R"(/(.*))", [this](const httplib::Request& r, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                ++hits_[r.path];
            }
            // The two checks differ: "/missing" is a prefix, so "/missing2" and "/missing/a.txt"
            // also give 404, while "/down" must match exactly. The hit is counted before this
            // point, so refused requests show up in Hits() too.
            if (r.path.rfind("/missing", 0) == 0 || r.path == "/down") {
                res.status = 404;
                return;
            }
            res.set_content("server " + r.path, "text/plain");
        });
        listener_.emplace(server_);
        ASSERT_TRUE(listener_->running());

        shipped_ = userDir / "shipped";
        fs::create_directories(shipped_ / "xml");
        std::ofstream(shipped_ / "xml" / "list.xml") << "shipped";
        engine::Application::SetDataPath(shipped_.string());
        engine::WebRequest::SetCacheFolder((userDir / "cache").string());
        transport_ = std::make_unique<platform::desktop::CurlTransport>();
        engine::WebRequest::SetTransport(transport_.get());
        // The provider reads reach at the moment it is asked, so a test can go offline or online
        // midway by assigning the field. It captures this and must be removed before the fixture
        // is destroyed.
        engine::Application::SetReachabilityProvider([this] { return reach; });
    }
    void TearDown() override {
        // WebRequest holds only a raw pointer to the transport, so it is detached first, then the
        // transport is shut down, and the server goes last.
        engine::WebRequest::SetTransport(nullptr);
        transport_->Shutdown();
        listener_.reset();
        engine::Application::SetReachabilityProvider(nullptr);
        engine::Application::SetDataPath(WOBBLEMART_SOURCE_DIR "/data");
        PluginTest::TearDown();
    }

    std::string Server() const { return listener_->base(); }
    // A path that was never asked for gives 0, because operator[] inserts a zero count; that is
    // also why the method is not const.
    int Hits(const std::string& path) {
        std::lock_guard lock(mutex_);
        return hits_[path];
    }
    // Runs frames until done() holds, pausing 2 ms after each because the answer comes over a real
    // socket. The 5000 turns bound the wait at 10 seconds or a little more, and the result says
    // whether the condition was met.
    static bool RunUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    // One fetch to its end: the text handed over, "<null>" for null.
    std::string Fetch(const std::string& path) {
        bool called = false;
        std::string got;
        Utilities::GetDataFromCacheOrInternetOrAssets(Server(), path, [&](Req r) {
            called = true;
            got = r ? r->text() : "<null>";
        });
        EXPECT_TRUE(RunUntil([&] { return called; })) << path;
        return got;
    }
    // What the utilities save lands directly under userDir, by the same relative path.
    fs::path Stored(const std::string& rel) const { return userDir / rel; }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    engine::NetworkReachability reach = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    fs::path shipped_;

private:
    // Declared before listener_, so it is destroyed after the listener that was built on it.
    httplib::Server server_;
    std::optional<testsupport::LoopbackListener> listener_;
    std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::unique_ptr<platform::desktop::CurlTransport> transport_;
};

TEST_F(UtilitiesTest, ACachedCopyIsUsedWithoutAskingTheServer) {
    // The server and the shipped folder both have this path too, so "cached" can only come from
    // storage.
    ASSERT_TRUE(Utilities::SaveTextInPersistantStorage("xml/list.xml", "cached"));
    EXPECT_EQ(Fetch("xml/list.xml"), "cached");
    EXPECT_EQ(Hits("/xml/list.xml"), 0);
}

TEST_F(UtilitiesTest, ADownloadIsSavedUnderItsPathAndServesTheNextCall) {
    EXPECT_EQ(Fetch("xml/list.xml"), "server /xml/list.xml");
    EXPECT_EQ(Read(Stored("xml/list.xml")), "server /xml/list.xml");
    // The text is the same as before, so only the hit count of 1 below proves that the second call
    // was served from storage.
    EXPECT_EQ(Fetch("xml/list.xml"), "server /xml/list.xml");
    EXPECT_EQ(Hits("/xml/list.xml"), 1);
}

TEST_F(UtilitiesTest, OfflineOrAfterAFailedDownloadTheShippedCopyIsUsedAndNothingSaved) {
    reach = engine::NetworkReachability::NotReachable;
    EXPECT_EQ(Fetch("xml/list.xml"), "shipped");
    EXPECT_EQ(Hits("/xml/list.xml"), 0);
    EXPECT_FALSE(fs::exists(Stored("xml/list.xml")));

    // Carrier data counts as online: the server is asked once, answers 404, and the shipped file
    // steps in.
    reach = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    fs::create_directories(shipped_ / "missing");
    std::ofstream(shipped_ / "missing" / "a.txt") << "shipped a";
    EXPECT_EQ(Fetch("missing/a.txt"), "shipped a");
    EXPECT_EQ(Hits("/missing/a.txt"), 1);
    EXPECT_FALSE(fs::exists(Stored("missing/a.txt")));
    // With no stored, served or shipped copy left, the callback still comes, with a null request.
    EXPECT_EQ(Fetch("missing/none.txt"), "<null>");
}

TEST_F(UtilitiesTest, NamesThatWouldLeaveTheStorageFolderAreRefused) {
    fs::create_directories(userDir / "inner");
    // The link makes "inner/out/escaped.txt" lead to the parent of userDir although the name has
    // no "..", so checking the text of the name alone would not pass this case.
    fs::create_directory_symlink(userDir.parent_path(), userDir / "inner" / "out");
    for (const char* bad : {"../escaped.txt", "/tmp/escaped.txt", "a/../../escaped.txt", "", "a//b",
                            "inner/out/escaped.txt", "a\\..\\b"}) {
        // The log is emptied for each name, so an error from an earlier one cannot satisfy the
        // check.
        engine::Log::Reset();
        EXPECT_FALSE(Utilities::SaveTextInPersistantStorage(bad, "x")) << bad;
        EXPECT_TRUE(engine::Log::ContainsError("it would leave the storage folder")) << bad;
        // Reading is refused like saving. The loopback server would have answered these paths with
        // text, so "<null>" also shows that no download was handed over.
        EXPECT_EQ(Fetch(bad), "<null>") << bad;
    }
    EXPECT_FALSE(fs::exists(userDir.parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
    // Spaces, "%" and "#" are legal in a name. The zero in the middle of the data checks that the
    // bytes are kept by length and not cut at a terminator.
    EXPECT_TRUE(Utilities::SaveDataInPersistantStorage("a/b c%#.bin", {1, 2, 0, 3}));
    EXPECT_EQ(fs::file_size(Stored("a/b c%#.bin")), 4u);
    // The explicit length 4 is needed because a string built from the literal alone would end at
    // the zero byte, after two characters.
    EXPECT_EQ(Fetch("a/b c%#.bin"), std::string("\x01\x02\x00\x03", 4));
}

TEST_F(UtilitiesTest, GetHandsOverTheRequestHoweverItEnded) {
    // Shared pointers keep both requests readable after their callbacks have returned. Unlike the
    // cache lookup, a failed GET hands over a request with its result and code, not null.
    Req ok, failed;
    Utilities::SendGetRequest(Server() + "/hello", [&](Req r) { ok = r; });
    Utilities::SendGetRequest(Server() + "/missing", [&](Req r) { failed = r; });
    ASSERT_TRUE(RunUntil([&] { return ok && failed; }));
    EXPECT_EQ(ok->text(), "server /hello");
    EXPECT_EQ(failed->result(), engine::WebResult::ProtocolError);
    EXPECT_EQ(failed->responseCode(), 404);
}

TEST_F(UtilitiesTest, TheProbeStopsAtTheFirstSiteThatAnswers) {
    struct Case {
        std::vector<std::string> sites;
        bool online;
        std::map<std::string, int> hits;
    };
    // Hits add up over the rows, since one server lives for the whole test. "/down" is asked once
    // in the second row and once in the third, which gives the 2 there; "/three" is still 0 after
    // the first row because "/one" had answered.
    const Case cases[] = {
        {{"/one", "/two", "/three"}, true, {{"/one", 1}, {"/two", 0}, {"/three", 0}}},
        {{"/down", "/missing", "/three"}, true, {{"/down", 1}, {"/missing", 1}, {"/three", 1}}},
        {{"/down", "/missing", "/missing2"}, false, {{"/down", 2}, {"/missing2", 1}}},
    };
    for (const Case& c : cases) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& s : c.sites)
            list.push_back(Server() + s);
        engine::Config::Set("network.probeSites", list);
        // -1 stands for no answer yet; the callback's bool turns it into 0 or 1, which ends the
        // wait either way.
        int answer = -1;
        Utilities::CheckInternetConnection([&](bool online) { answer = online; });
        ASSERT_TRUE(RunUntil([&] { return answer >= 0; }));
        EXPECT_EQ(answer == 1, c.online);
        for (const auto& [path, n] : c.hits)
            EXPECT_EQ(Hits(path), n) << path;
    }
}

}  // namespace
