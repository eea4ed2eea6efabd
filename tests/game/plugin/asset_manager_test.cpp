// Asset bundles against a loopback server (cpp-httplib) over the real transport and the real
// zip reader: downloads streamed into the cache, the cache used on the next run, and every kind
// of bad bundle refused with one line and nothing left in the cache.
#include <httplib.h>
#include <sys/resource.h>
#include <zip.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scenes.h"
#include "engine/scene/Serialization.h"
#include "game/plugin/AssetManager.h"
#include "game/plugin/PluginFixture.h"
#include "game/plugin/PluginManager.h"
#include "platform/desktop/CurlTransport.h"
#include "platform/desktop/ZipBundleArchive.h"

namespace {

namespace fs = std::filesystem;
using OrvPlugin::AssetManager;

// Runs a loopback server on its own thread beside the engine. MakeBundle packs files from source_
// into served_, the server hands them out by name, and Run drives an AssetManager until its
// routine ends. Both folders lie under the test's userDir, next to the cache folder that
// CacheFiles inspects.
class AssetManagerTest : public plugintest::PluginTest {
protected:
    void SetUp() override {
        // Goes first, because it sets userDir, on which the folders below are built, and resets
        // the engine's services before this class installs its own.
        PluginTest::SetUp();
        platform::desktop::InstallZipBundles();
        // Each connection is closed after one answer, so none is left open waiting for a further
        // request when the server is stopped.
        server_.set_keep_alive_max_count(1);
        server_.Get(R"(/bundles/(.*))", [this](const httplib::Request& r, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                // Counted before the name is looked at, so a 404 or a broken transfer is a hit
                // too. The handler runs on the server's threads, hence the lock, which is let go
                // before any file is read.
                ++hits_[r.matches[1]];
            }
            const std::string name = r.matches[1];
            if (name == "truncated") {
                // Says 64 KiB, sends 1 KiB, then drops the connection.
                res.set_content_provider(64 * 1024, "application/zip",
                                         [](size_t offset, size_t, httplib::DataSink& sink) {
                                             // The first call has offset 0 and sends 1024 bytes.
                                             // The next comes with offset 1024, and returning
                                             // false ends the transfer far short of the announced
                                             // 65536.
                                             if (offset > 0) return false;
                                             std::string part(1024, 'x');
                                             sink.write(part.data(), part.size());
                                             return true;
                                         });
                return;
            }
            const fs::path file = served_ / name;
            if (!fs::exists(file)) {
                res.status = 404;
                return;
            }
            std::ifstream in(file, std::ios::binary);
            res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "application/zip");
        });
        // Binding comes before the thread starts, so the free port that was picked is known here
        // and Uri() can use it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        listener_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about ten seconds for the server to enter its loop. TearDown's stop() works
        // on a running server, and without it the join there would not return.
        for (int i = 0; i < 10000 && !server_.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        transport_ = std::make_unique<platform::desktop::CurlTransport>();
        engine::WebRequest::SetTransport(transport_.get());
        served_ = userDir / "served";
        source_ = userDir / "source";
        fs::create_directories(served_);
        Write("Bundles/Test/dot.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
              "<circle cx='5' cy='5' r='4' fill='#f00'/></svg>");
        Write("Bundles/Test/Dot.prefab.json",
              R"({"name": "Dot", "components": [{"type": "SpriteRenderer",
                  "sprite": "Bundles/Test/dot"}]})");
        Write("Bundles/Test/notes.txt", "hello");
        Write("scenes/BundleRoom.json", R"({"name": "BundleRoom", "nodes": [{"name": "Inside"}]})");
    }
    // The order matters. The transport is detached and shut down while the server still answers,
    // stop() lets the listener thread end so that join can return, and the base class comes last
    // because it deletes userDir with the served files in it.
    void TearDown() override {
        engine::WebRequest::SetTransport(nullptr);
        transport_->Shutdown();
        server_.stop();
        listener_.join();
        engine::AssetBundle::SetArchiveOpener(nullptr);
        PluginTest::TearDown();
    }

    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((source_ / rel).parent_path());
        std::ofstream(source_ / rel, std::ios::binary) << text;
    }
    // Without a file list the bundle holds the three files under Bundles/Test that SetUp wrote,
    // the count the first test expects. A scene must be given twice: its file in `files` and its
    // name in `scenes`.
    void MakeBundle(const std::string& name, std::vector<std::string> files = {},
                    std::vector<std::string> scenes = {}) {
        if (files.empty())
            files = {"Bundles/Test/dot.svg", "Bundles/Test/Dot.prefab.json",
                     "Bundles/Test/notes.txt"};
        std::string why;
        ASSERT_TRUE(platform::desktop::WriteZipBundle((served_ / name).string(), "test",
                                                      source_.string(), files, scenes, why))
            << why;
    }
    /// Replaces one entry of a served bundle (the manifest or a file) with other bytes.
    void Replace(const std::string& bundle, const std::string& entry, const std::string& text) {
        int error = 0;
        zip_t* z = zip_open((served_ / bundle).string().c_str(), 0, &error);
        ASSERT_NE(z, nullptr);
        // libzip does not copy the buffer and reads it only in zip_close, so the text must live
        // until then. A list never moves the strings it already holds when another is added.
        keep_.push_back(text);
        zip_source_t* src = zip_source_buffer(z, keep_.back().data(), keep_.back().size(), 0);
        // The flag replaces an entry of the same name, and a name not yet present is added, so
        // this can also slip in unlisted files. The manifest is left as it was unless it is the
        // entry being replaced.
        ASSERT_GE(zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string Uri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/bundles/"; }
    int Hits(const std::string& name) {
        std::lock_guard lock(mutex_);
        // A name never requested gets a new entry with the value 0, which is why this method
        // cannot be const.
        return hits_[name];
    }
    /// Runs the routine to its end on a node of its own.
    static void Run(AssetManager& m, const std::string& name) {
        engine::Node* runner = engine::Node::Create("Runner");
        // Any component can host the routine; this one comes with the fixture and has no part in
        // the download.
        auto* c = runner->AddComponent<plugintest::BackKeyProbe>();
        engine::RoutineHandle h = c->StartRoutine(m.DownloadOrLoadAssetBundle(name));
        for (int i = 0; i < 5000 && h.IsRunning(); ++i) {
            Frames(1);
            // Frames advance game time only, while the transfer needs real time, so each turn also
            // sleeps. After 5000 turns, at least five seconds, the loop gives up and the check
            // below fails instead of hanging.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(h.IsRunning());
        engine::Object::Destroy(runner);
        Frames(1);
    }
    /// The regular files of the cache folder, hidden ones included; and whether any unpacked
    /// folder of `name` is left.
    std::vector<std::string> CacheFiles(const std::string& name = {}) const {
        std::vector<std::string> out;
        const fs::path folder = userDir / "DownloadedAssetBundles";
        // With an error code, a cache folder that does not exist yet gives an empty list instead
        // of an exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file()) out.push_back(e.path().filename().string());
        if (!name.empty() && fs::exists(folder / ".unpacked" / name)) out.push_back("unpacked");
        // An unpacking that was broken off would leave a folder with this ending, so it counts as
        // a leftover too.
        if (!name.empty() && fs::exists(folder / ".unpacked" / (name + ".unpacking")))
            out.push_back("unpacking");
        return out;
    }
    static size_t ErrorLines() {
        size_t n = 0;
        for (const auto& l : engine::Log::Captured())
            n += l.level == engine::LogLevel::Error;
        return n;
    }

    fs::path served_, source_;
    std::list<std::string> keep_;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread listener_;
    // Guards hits_, which the server's threads write and the test reads through Hits.
    std::mutex mutex_;
    std::map<std::string, int> hits_;
    std::unique_ptr<platform::desktop::CurlTransport> transport_;
};

TEST_F(AssetManagerTest, DownloadsOnceWithProgressThenLoadsFromTheCache) {
    MakeBundle("deco.bundle");
    {
        auto m = OrvPlugin::PluginManager::GetAssetManager(Uri());
        EXPECT_FALSE(m->GetAssetNames().has_value());
        std::vector<int> progress;
        m->downloadProgress.Add([&](int p) { progress.push_back(p); });
        Run(*m, "deco.bundle");
        EXPECT_EQ(Hits("deco.bundle"), 1);
        ASSERT_FALSE(progress.empty());
        // Progress must stay within 0 to 100 and never fall; equal values in a row are allowed.
        for (size_t i = 0; i < progress.size(); ++i) {
            EXPECT_GE(progress[i], 0);
            EXPECT_LE(progress[i], 100);
            if (i > 0) {
                EXPECT_GE(progress[i], progress[i - 1]);
            }
        }
        ASSERT_TRUE(m->GetAssetNames().has_value());
        EXPECT_EQ(m->GetAssetNames()->size(), 3u);
        auto* prefab = dynamic_cast<engine::Prefab*>(m->LoadAsset("Bundles/Test/Dot.prefab.json"));
        ASSERT_NE(prefab, nullptr);
        EXPECT_EQ(m->bundleRequest, prefab);
        auto* text =
            dynamic_cast<OrvPlugin::BundleTextAsset*>(m->LoadAsset("Bundles/Test/notes.txt"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, "hello");
        EXPECT_TRUE(engine::Log::Contains("assetBundle AssetBundle 'test' (3 files)"));
        EXPECT_EQ(CacheFiles(), std::vector<std::string>{"deco.bundle"});
    }
    // The manager is gone: so is the mount.
    EXPECT_FALSE(engine::Resources::ResolveFile("Bundles/Test/Dot", {".prefab.json"}));
    // The block above has ended the first manager, so this one knows nothing of the bundle and has
    // to find it in the cache folder. The hit count staying at 1 and the absence of progress
    // events show that no download took place.
    auto again = OrvPlugin::PluginManager::GetAssetManager(Uri());
    int events = 0;
    again->downloadProgress.Add([&](int) { ++events; });
    Run(*again, "deco.bundle");
    EXPECT_EQ(Hits("deco.bundle"), 1);  // served from the cache
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(engine::Log::Contains("file deco.bundle"));
    ASSERT_TRUE(again->GetAssetNames().has_value());
    EXPECT_EQ(ErrorLines(), 0u);
}

TEST_F(AssetManagerTest, UnloadDropsTheBundleAndItsAssets) {
    MakeBundle("deco.bundle");
    auto m = OrvPlugin::PluginManager::GetAssetManager(Uri());
    Run(*m, "deco.bundle");
    ASSERT_NE(m->LoadAsset("Bundles/Test/Dot.prefab.json"), nullptr);
    // Held through a Ref, which turns empty once the asset is gone. That lets the test see the
    // picture being dropped without touching freed memory.
    engine::Ref<engine::Asset> sprite = m->LoadAsset("Bundles/Test/dot.svg");
    ASSERT_TRUE(sprite);
    m->UnloadAssets();
    EXPECT_FALSE(m->GetAssetNames().has_value());
    EXPECT_FALSE(sprite);  // the cached picture went with the bundle
    EXPECT_FALSE(engine::Resources::ResolveFile("Bundles/Test/Dot", {".prefab.json"}));
    EXPECT_EQ(m->LoadAsset("Bundles/Test/Dot.prefab.json"), nullptr);
}

TEST_F(AssetManagerTest, ASceneBundleLoadsItsFirstSceneInTheBackground) {
    MakeBundle("rooms.bundle", {"scenes/BundleRoom.json"}, {"BundleRoom"});
    auto m = OrvPlugin::PluginManager::GetAssetManager(Uri());
    Run(*m, "rooms.bundle");
    m->LoadSceneFromBundle();
    EXPECT_TRUE(engine::Log::Contains("isStreamedSceneAssetBundle True"));
    // LoadSceneFromBundle only starts the load; these frames let it finish and make the scene the
    // active one.
    Frames(3);
    EXPECT_EQ(engine::Scenes::GetActiveScene().name, "BundleRoom");
    EXPECT_NE(engine::Node::FindByName("Inside"), nullptr);
}

TEST_F(AssetManagerTest, BadBundlesAreRefusedWithOneLineAndLeaveNothingInTheCache) {
    MakeBundle("badsum.bundle");
    // "HELLO" and "hello" are both five bytes, so a comparison of sizes would pass and the
    // checksum alone can tell them apart.
    Replace("badsum.bundle", "Bundles/Test/notes.txt", "HELLO");  // same size, other bytes
    MakeBundle("extra.bundle");
    Replace("extra.bundle", "Bundles/Test/unlisted.txt", "sneaked in");
    MakeBundle("escape.bundle");
    Replace("escape.bundle", "../escape.txt", "out");
    MakeBundle("badmanifest.bundle");
    Replace("badmanifest.bundle", "manifest.json", R"({"format": "wobblemart-bundle"})");
    std::ofstream(served_ / "notzip.bundle") << "this is not a zip archive";
    // The last four names have no bundle behind them: "truncated" is broken off by the server,
    // "absent.bundle" gets a 404, and the two with ".." are refused for the name itself, once with
    // the slash percent-encoded.
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"badsum.bundle", "does not match its SHA-256"}, {"extra.bundle", "is not in the manifest"},
        {"escape.bundle", "would leave the bundle"},     {"badmanifest.bundle", "version"},
        {"notzip.bundle", "not a readable zip archive"}, {"truncated", "was not downloaded"},
        {"absent.bundle", "was not downloaded"},         {"..%2Fescape", "refused the bundle name"},
        {"../escape", "refused the bundle name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the lines of the previous case, so the count of exactly one error below belongs
        // to this bundle.
        engine::Log::Reset();
        engine::Log::SetConsole(false);
        auto m = OrvPlugin::PluginManager::GetAssetManager(Uri());
        Run(*m, c.name);
        EXPECT_FALSE(m->GetAssetNames().has_value());
        EXPECT_EQ(ErrorLines(), 1u);
        EXPECT_TRUE(engine::Log::ContainsError(c.reason));
        EXPECT_TRUE(CacheFiles(c.name).empty());
    }
    EXPECT_FALSE(fs::exists(userDir / "escape.txt"));
    // From the folder ".unpacked/escape.bundle", the entry "../escape.txt" would land one level
    // up, at this path.
    EXPECT_FALSE(fs::exists(userDir / "DownloadedAssetBundles" / ".unpacked" / "escape.txt"));
}

TEST_F(AssetManagerTest, ACorruptCachedBundleIsRemovedAndDownloadsAgain) {
    MakeBundle("deco.bundle");
    fs::create_directories(userDir / "DownloadedAssetBundles");
    std::ofstream(userDir / "DownloadedAssetBundles" / "deco.bundle") << "damaged";
    auto m = OrvPlugin::PluginManager::GetAssetManager(Uri());
    Run(*m, "deco.bundle");
    EXPECT_TRUE(engine::Log::ContainsError("the cached bundle 'deco.bundle' is refused"));
    // The first run removes the damaged file but does not fetch a new one: the hit count is still
    // 1 after the second run, which does the download.
    EXPECT_TRUE(CacheFiles().empty());
    Run(*m, "deco.bundle");
    EXPECT_EQ(Hits("deco.bundle"), 1);
    EXPECT_TRUE(m->GetAssetNames().has_value());
}

TEST_F(AssetManagerTest, AFullDiskRefusesTheDownloadAndKeepsNoPartialFile) {
    // A bundle of 1 MiB of noise (it does not compress) against a 64 KiB limit on file size:
    // the write fails as it would on a full disk.
    std::string noise(1 << 20, '\0');
    // A fixed seed gives the same noise on each run. The unsigned arithmetic wraps at 32 bits, and
    // the top byte of x becomes the next character.
    uint32_t x = 12345;
    for (char& ch : noise) {
        x = x * 1664525u + 1013904223u;
        ch = static_cast<char>(x >> 24);
    }
    Write("Bundles/Test/noise.bin", noise);
    // Packed before the limit is lowered, since the limit holds for the whole process and would
    // stop this file of about 1 MiB as well.
    MakeBundle("big.bundle", {"Bundles/Test/noise.bin"});
    auto m = OrvPlugin::PluginManager::GetAssetManager(Uri());
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the download can report.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard one stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Run(*m, "big.bundle");
    // Put back before the checks, so that whatever the process writes from here on is not cut off
    // at 64 KiB.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_EQ(ErrorLines(), 1u);
    EXPECT_TRUE(engine::Log::ContainsError("was not downloaded"));
    // The system's own text for the failed write proves that the limit stopped the download, not
    // the network or the server.
    EXPECT_TRUE(engine::Log::ContainsError("File too large"));
    EXPECT_TRUE(CacheFiles("big.bundle").empty());
}

}  // namespace
