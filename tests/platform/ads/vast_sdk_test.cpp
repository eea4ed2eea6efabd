// The VAST SDK end to end over a loopback ad server: requests and their flags, wrapper chains,
// every kind of bad answer, the house adverts, and a showing with its trackers.
#include "platform/ads/VastSdk.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Camera.h"
#include "engine/render/DynamicImage.h"
#include "engine/services/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "platform/ads/AdOverlay.h"
#include "platform/desktop/CurlTransport.h"
#include "platform/desktop/FfmpegVideo.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/LoopbackServer.h"

namespace fs = std::filesystem;
using engine::AdFormat;

namespace {

// A 3×2 PNG.
const unsigned char PNG_BYTES[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12,
    0x16, 0xf1, 0x4d, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x41, 0x0c, 0x70, 0x16, 0x00, 0x41, 0xd2, 0x05, 0xfb, 0x87, 0xf0, 0xb9,
    0x48, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// The length is passed explicitly because the picture holds zero bytes. Built from the pointer
// alone, the string would end at the first zero, after eight bytes.
const std::string PNG_3X2(reinterpret_cast<const char*>(PNG_BYTES), sizeof PNG_BYTES);

// Builds a one-advert answer whose trackers all point back at `base`, so each one fired shows up
// in the server's log. The showing tests count frames against its times: skippable after 2 s,
// finished after 4 s. `media` goes into the XML unescaped, so an address holding & or < would
// break the document.
std::string Inline(const std::string& base, const std::string& media,
                   const std::string& type = "image/png") {
    return R"(<VAST version="4.2"><Ad id="x"><InLine><AdTitle>Test game</AdTitle>
<Impression>)" +
           base + R"(/imp</Impression><Creatives><Creative><Linear skipoffset="00:00:02">
<Duration>00:00:04</Duration><TrackingEvents>
<Tracking event="start">)" +
           base + R"(/start</Tracking>
<Tracking event="complete">)" +
           base + R"(/complete</Tracking>
<Tracking event="skip">)" +
           base + R"(/skip</Tracking></TrackingEvents>
<MediaFiles><MediaFile type=")" +
           type + R"(" width="3" height="2">)" + media +
           R"(</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>)";
}

// Builds an answer that holds no advert, only the address to ask next. CDATA lets `next` carry a
// query string without escaping. The error address is a fixed loopback port rather than `Base()`,
// which keeps error reports out of the request log the tests compare.
std::string Wrapper(const std::string& next) {
    return R"(<VAST version="3.0"><Ad><Wrapper><VASTAdTagURI><![CDATA[)" + next +
           R"(]]></VASTAdTagURI><Error>http://127.0.0.1:1/err?e=[ERRORCODE]</Error></Wrapper></Ad></VAST>)";
}

// The events of one advert in the order they were raised, written as text so that a whole showing
// compares with a single list.
struct Seen {
    std::vector<std::string> events;
    // Matches the start of an event, so a test can name a failure without the detail behind it:
    // "failed: VAST request failed" matches whatever text follows.
    bool has(const std::string& e) const {
        for (const auto& x : events)
            if (x.rfind(e, 0) == 0) return true;
        return false;
    }
};

// Turns each event of `ad` into a line of `seen`. The handlers keep a reference, so no event may
// be raised once `seen` has gone out of scope.
void Watch(engine::Advert& ad, Seen& seen) {
    ad.OnAdLoaded += [&seen] { seen.events.push_back("loaded"); };
    ad.OnAdFailedToLoad += [&seen](const std::string& m) { seen.events.push_back("failed: " + m); };
    ad.OnAdOpening += [&seen] { seen.events.push_back("opening"); };
    ad.OnAdFailedToShow +=
        [&seen](const std::string& m) { seen.events.push_back("failed to show: " + m); };
    ad.OnAdClosed += [&seen] { seen.events.push_back("closed"); };
    // The cast gives null for an advert that is not a RewardedAd, so an interstitial records just
    // the five events above.
    if (auto* r = dynamic_cast<engine::RewardedAd*>(&ad))
        r->OnUserEarnedReward +=
            [&seen](const engine::AdReward&) { seen.events.push_back("reward"); };
}

class VastSdkTest : public ::testing::Test {
protected:
    // Sets up the routes first, then the listener, then the engine's services. The handlers call
    // `Base()`, which needs the listener, but they do so while answering a request, and by then it
    // exists.
    void SetUp() override {
        // Two seconds limit how long a server thread can hang on a connection whose client has
        // stopped reading or sending, as happens when a client gives up on /huge.
        server_.set_read_timeout(2, 0);
        server_.set_write_timeout(2, 0);
        // Runs on a server thread while the test thread may be reading the log through
        // `Requests()`, hence the lock.
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            // The parameters sit in a map sorted by name, so the rebuilt query is alphabetical
            // whatever order the client sent. Values are already decoded: a unit of "unit/7" is
            // logged with its slash.
            std::string q;
            for (const auto& [k, v] : req.params)
                q += (q.empty() ? "" : "&") + k + "=" + v;
            requests_.push_back(req.path + (q.empty() ? "" : "?" + q));
        });
        // Registers a route whose body is made anew for each request. The delay matters: `Base()`
        // cannot be called while the routes are being set up.
        auto text = [this](const std::string& path, std::function<std::string()> body) {
            server_.Get(path, [body](const httplib::Request&, httplib::Response& res) {
                res.set_content(body(), "application/xml");
            });
        };
        text("/inline", [this] { return Inline(Base(), Base() + "/pic.png"); });
        // Two wrappers in a row before the real advert: /w1 leads to /w2, and /w2 to /inline.
        text("/w1", [this] { return Wrapper(Base() + "/w2"); });
        text("/w2", [this] { return Wrapper(Base() + "/inline"); });
        // These two name each other, so following them without remembering visited addresses would
        // never end.
        text("/loop-a", [this] { return Wrapper(Base() + "/loop-b"); });
        text("/loop-b", [this] { return Wrapper(Base() + "/loop-a"); });
        // Each answer points one number further, n=1, n=2 and so on, so no address ever repeats.
        // Loop detection cannot stop this chain; the depth limit has to. The first request carries
        // no n and counts as 0.
        server_.Get("/deep", [this](const httplib::Request& req, httplib::Response& res) {
            int n = std::stoi(req.get_param_value("n").empty() ? "0" : req.get_param_value("n"));
            res.set_content(Wrapper(Base() + "/deep?n=" + std::to_string(n + 1)),
                            "application/xml");
        });
        text("/empty", [] { return std::string(); });
        text("/malformed", [] { return std::string("<VAST version=\"4.0\"><Ad><InLine>"); });
        text("/html", [] { return std::string("<html>busy</html>"); });
        // The next three are well-formed adverts whose picture address uses a scheme other than
        // http, so the address is the reason for the refusal and not the document.
        text("/file-creative", [this] { return Inline(Base(), "file:///etc/hostname"); });
        text("/data-creative", [this] { return Inline(Base(), "data:image/png;base64,iVBOR"); });
        text("/js-creative", [this] { return Inline(Base(), "javascript:alert(1)"); });
        text("/svg-creative",
             [this] { return Inline(Base(), Base() + "/a.svg", "image/svg+xml"); });
        // The same kind of refusal one step earlier, in the wrapper's next address instead of the
        // creative's.
        text("/to-file", [] { return Wrapper("file:///etc/hostname"); });
        // No route serves /nothing.png, so the document is accepted and the failure comes from
        // fetching the picture.
        text("/missing-pic", [this] { return Inline(Base(), Base() + "/nothing.png"); });
        text("/video", [this] { return Inline(Base(), Base() + "/farm.webm", "video/webm"); });
        // A PNG announced as video/mp4. The declared type gets it chosen as a video, and the
        // failure shows up when the bytes are opened as one.
        text("/not-video", [this] { return Inline(Base(), Base() + "/pic.png", "video/mp4"); });
        server_.Get("/farm.webm", [](const httplib::Request&, httplib::Response& res) {
            std::ifstream in(WOBBLEMART_SOURCE_DIR "/data/Resources/Ads/farm.webm",
                             std::ios::binary);
            res.set_content(std::string(std::istreambuf_iterator<char>(in), {}), "video/webm");
        });
        // Sent as plain bytes: as application/xml the server compresses it, and compressing the
        // megabyte the client reads before it gives up took seconds on a loaded machine, past
        // the frames a case may take.
        server_.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // A chunked answer announces no total length, so the client cannot refuse it from a
            // header and has to count the bytes as they arrive.
            res.set_chunked_content_provider(
                "application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                    // The stream ends by itself at 100 MiB, which is 1600 parts of 64 KiB, so even
                    // a client that never gives up gets an end.
                    if (offset >= (100u << 20)) {
                        sink.done();
                        return true;
                    }
                    // The tag is 20 bytes and the padding 65516, which makes exactly 65536 bytes a
                    // part. It is static so that the string is built once and not for every chunk.
                    static const std::string part =
                        "<VAST version=\"4.0\">" + std::string(65516, ' ');
                    // A failed write returns false, which ends the stream once the client has hung
                    // up.
                    return sink.write(part.data(), part.size());
                });
        });
        // Stays silent for up to 300 waits of 10 ms, about 3 s, then answers properly. `stopping_`
        // cuts the wait short so that teardown need not sit through it.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            for (int i = 0; i < 300 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            res.set_content(Inline(Base(), Base() + "/pic.png"), "application/xml");
        });
        server_.Get("/pic.png", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PNG_3X2, "image/png");
        });
        // The trackers answer with an empty body, since the tests look at the log to see that they
        // were called and not at what came back.
        for (const char* p : {"/imp", "/start", "/complete", "/skip"})
            server_.Get(p, [](const httplib::Request&, httplib::Response& res) {
                res.set_content("", "image/gif");
            });
        // Starts serving once every route is in place. From here on `Base()` may be called.
        listener_.emplace(server_);
        ASSERT_TRUE(listener_->running());

        // The process id and the test's name keep the folder apart from those of other tests and
        // of other runs at the same time.
        dir_ = fs::temp_directory_path() /
               ("wm-ads-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        engine::Application::SetPersistentDataPath(dir_.string());
        engine::Application::SetDataPath(WOBBLEMART_SOURCE_DIR "/data");
        engine::WebRequest::SetCacheFolder((dir_ / "cache").string());
        // The fixture owns the transport and the engine gets a bare pointer, so `TearDown` has to
        // take it back before the object goes.
        transport_ = std::make_unique<platform::desktop::CurlTransport>();
        engine::WebRequest::SetTransport(transport_.get());
        engine::VideoPlayer::SetDecoder(&video_);
    }

    void TearDown() override {
        engine::Engine::Instance().SetBackend(nullptr);
        screen_.reset();
        engine::MobileAds::SetBackend(nullptr);
        sdk_.reset();
        engine::Engine::Reset();  // drops what the SDK still has in flight
        engine::VideoPlayer::SetDecoder(nullptr);
        engine::VideoPlayer::SetReproducible(false);
        engine::WebRequest::SetTransport(nullptr);
        engine::WebRequest::SetCacheFolder("");
        transport_.reset();
        stopping_ = true;
        listener_.reset();
        engine::Application::Reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// A headless screen with a camera looking at it, installed for the rest of the test.
    platform::headless::HeadlessBackend& Screen(int width, int height) {
        screen_ = std::make_unique<platform::headless::HeadlessBackend>(width, height);
        engine::Engine::Instance().SetBackend(screen_.get());
        engine::Node* cam = engine::Node::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->SetLocalPosition({0, 0, -50});
        cam->AddComponent<engine::Camera>()->backgroundColor = {0, 0, 0, 1};
        return *screen_;
    }

    // Valid only after `SetUp` has filled `listener_`; reading an empty optional is undefined.
    std::string Base() const { return listener_->base(); }

    // Installs a new SDK in place of any earlier one. The backend is cleared first because the
    // assignment to `sdk_` destroys the old object while `MobileAds` would still point at it. The
    // returned reference lasts until the next call.
    platform::ads::VastSdk& Sdk(const std::string& server, double timeout = 5.0) {
        engine::MobileAds::SetBackend(nullptr);
        platform::ads::VastSdkSettings s;
        s.serverUrl = server;
        s.timeoutSeconds = timeout;
        sdk_ = std::make_unique<platform::ads::VastSdk>(s);
        engine::MobileAds::SetBackend(sdk_.get());
        return *sdk_;
    }

    /// Frames until `done`, bounded by a frame count, never by a clock.
    bool RunFrames(const std::function<bool()>& done, int frames = 3000) {
        // One frame is 0.02 s of game time, so 50 frames make a second and the default 3000 make a
        // minute. The real pause of 1 ms gives the network and decoder threads a chance to run.
        // `done` is asked before each frame and once more at the end, so it should bear repeated
        // calls.
        for (int i = 0; i < frames && !done(); ++i) {
            engine::Engine::Instance().Step(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Hands out a copy made under the lock, so the caller can search it while the server goes on
    // logging.
    std::vector<std::string> Requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    // Declared before `listener_`, which is built on it: members are destroyed in reverse order,
    // so the listener goes first.
    httplib::Server server_;
    std::optional<testsupport::LoopbackListener> listener_;
    // Atomic because the test thread sets it while a server thread polls it in /slow.
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    // Guarded by `mutex_`: written on server threads, read through `Requests()`.
    std::vector<std::string> requests_;
    fs::path dir_;
    std::unique_ptr<platform::desktop::CurlTransport> transport_;
    platform::desktop::FfmpegVideoDecoder video_;
    std::unique_ptr<platform::ads::VastSdk> sdk_;
    std::unique_ptr<platform::headless::HeadlessBackend> screen_;
};

TEST_F(VastSdkTest, RequestsCarryTheChildDirectedFlagsAndNoIdentifier) {
    Sdk(Base() + "/w1");
    engine::RewardedAd ad("unit/7");
    Seen seen;
    Watch(ad, seen);
    // npa=0 tries to switch a flag off and has to lose, while theme is an ordinary extra that has
    // to get through.
    ad.LoadAd(engine::AdRequest{}.AddExtra("npa", "0").AddExtra("theme", "farm"));
    ASSERT_TRUE(RunFrames([&] { return !seen.events.empty(); }));
    ASSERT_EQ(seen.events, std::vector<std::string>{"loaded"});
    const auto reqs = Requests();
    // Checked before the indexing below, and at least rather than exactly four so that further
    // requests do no harm.
    ASSERT_GE(reqs.size(), 4u);
    // Whatever the request asked, the flags stay on; the wrapper chain is followed.
    EXPECT_EQ(
        reqs[0],
        "/w1?coppa=1&format=rewarded&max_ad_content_rating=G&npa=1&tfcd=1&theme=farm&unit=unit/7");
    // The flags belong to the first request alone. Later hops are fetched exactly as the wrapper
    // wrote them.
    EXPECT_EQ(reqs[1], "/w2");
    EXPECT_EQ(reqs[2], "/inline");
    EXPECT_EQ(reqs[3], "/pic.png");
}

TEST_F(VastSdkTest, BadAnswersAreLoadFailuresWithAMessage) {
    // `message` is the start of the expected failure text. The rest may vary, as with /not-video,
    // where the address goes on with the port of this run.
    struct Case {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"/empty", "empty VAST answer"},
        {"/malformed", "malformed VAST answer"},
        {"/html", "not a VAST document"},
        {"/huge", "VAST answer too large"},
        {"/loop-a", "VAST wrapper loop"},
        {"/deep", "VAST wrapper chain deeper than 5"},
        {"/file-creative", "VAST creative address refused (file)"},
        {"/data-creative", "VAST creative address refused (data)"},
        {"/js-creative", "VAST creative address refused (javascript)"},
        {"/svg-creative", "no creative we can show"},
        {"/to-file", "VAST wrapper points at a refused address (file)"},
        {"/missing-pic", "advert creative could not be fetched"},
        {"/not-video", "advert video http://127.0.0.1"},
        {"/nothing-here", "VAST request failed"},
    };
    // Each case has its own SDK, advert and record, so nothing remembered from one bad answer can
    // affect the next.
    for (const Case& c : cases) {
        Sdk(Base() + c.path);
        engine::InterstitialAd ad("i");
        Seen seen;
        Watch(ad, seen);
        ad.LoadAd({});
        ASSERT_TRUE(RunFrames([&] { return !seen.events.empty(); })) << c.path;
        // One event exactly: a failure must not come along with a loaded event.
        ASSERT_EQ(seen.events.size(), 1u) << c.path;
        EXPECT_EQ(seen.events[0].rfind("failed: " + c.message, 0), 0u)
            << c.path << ": " << seen.events[0];
        EXPECT_FALSE(ad.IsLoaded());
    }
}

TEST_F(VastSdkTest, ASlowServerFailsAtTheTimeoutAndTheGameGoesOn) {
    // The limit of 0.3 s is far below the 3 s or so the route takes, so the timeout is what ends
    // the request and not a late answer.
    Sdk(Base() + "/slow", 0.3);
    engine::RewardedAd ad("r");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    int frames = 0;
    ASSERT_TRUE(RunFrames([&] {
        ++frames;
        return !seen.events.empty();
    }));
    EXPECT_GT(frames, 2) << "frames kept running while the server was silent";
    EXPECT_TRUE(seen.has("failed: VAST request failed")) << seen.events[0];
}

TEST_F(VastSdkTest, AShowingFiresTrackersAndRewardsOnlyWhenWatchedToTheEnd) {
    Sdk(Base() + "/inline");
    // The same advert twice: once closed after its end, once closed as soon as the skip offset
    // allows.
    for (bool watchToEnd : {true, false}) {
        engine::RewardedAd ad("r");
        Seen seen;
        Watch(ad, seen);
        ad.LoadAd({});
        ASSERT_TRUE(RunFrames([&] { return seen.has("loaded"); }));
        ad.Show();
        engine::Node* overlay = engine::Node::FindByName("AdOverlay");
        ASSERT_NE(overlay, nullptr);
        auto* view = overlay->GetComponent<platform::ads::AdOverlay>();
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->closable());
        // 2 s: the close control appears at the skip offset.
        ASSERT_TRUE(RunFrames([&] { return view->closable(); }, 200));
        if (watchToEnd) {
            // The advert lasts 4 s and about 2 s have gone by, so roughly 100 more frames are
            // needed; 200 leave room.
            ASSERT_TRUE(RunFrames([&] { return view->completed(); }, 200));
        }
        engine::Node* close = engine::Node::FindByName("AdClose");
        ASSERT_NE(close, nullptr);
        close->GetComponent<engine::Button>()->Press();
        ASSERT_TRUE(RunFrames([&] { return seen.has("closed"); }));
        // The order counts as well: the reward comes before the closing, and closing early gives
        // no reward at all.
        const std::vector<std::string> expected =
            watchToEnd ? std::vector<std::string>{"loaded", "opening", "reward", "closed"}
                       : std::vector<std::string>{"loaded", "opening", "closed"};
        EXPECT_EQ(seen.events, expected);
        const std::string last = watchToEnd ? "/complete" : "/skip";
        // Trackers go out over the network, so the last one may reach the log some frames after
        // the advert has closed.
        ASSERT_TRUE(RunFrames([&] {
            auto r = Requests();
            return std::find(r.begin(), r.end(), last) != r.end();
        }));
        auto r = Requests();
        EXPECT_NE(std::find(r.begin(), r.end(), "/imp"), r.end());
        EXPECT_NE(std::find(r.begin(), r.end(), "/start"), r.end());
        // The overlay may outlive the closed event by a few frames. The result is ignored here
        // because the next line makes the check.
        RunFrames([] { return engine::Node::FindByName("AdOverlay") == nullptr; }, 5);
        EXPECT_EQ(engine::Node::FindByName("AdOverlay"), nullptr);
    }
}

TEST_F(VastSdkTest, TheBackKeyClosesAnAdvertAtAnyTime) {
    Sdk(Base() + "/inline");
    engine::InterstitialAd ad("i");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    ASSERT_TRUE(RunFrames([&] { return seen.has("loaded"); }));
    ad.Show();
    // A single frame, 0.02 s into the showing, so the key arrives long before the 2 s skip offset.
    engine::Engine::Instance().Step(0.02f);
    engine::InputEvent back;
    back.kind = engine::InputEvent::Kind::BackKey;
    engine::Engine::Instance().QueueInput(back);
    // Five frames are 0.1 s, so the advert cannot have closed by becoming skippable.
    ASSERT_TRUE(RunFrames([&] { return seen.has("closed"); }, 5));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(VastSdkTest, TheHouseAdvertsLoadFromTheDataFolderInTurn) {
    // A file address is accepted as the configured server, though the same scheme is refused when
    // a wrapper names it.
    Sdk("file:Resources/Ads/house_ads.xml");
    std::vector<std::string> pictures;
    // Four loads, so that the last one shows the turn going back to the first advert.
    for (int i = 0; i < 4; ++i) {
        engine::Engine::Instance().Step(0.02f);  // the last one's overlay goes
        engine::InterstitialAd ad("i");
        Seen seen;
        Watch(ad, seen);
        ad.LoadAd({});
        ASSERT_TRUE(RunFrames([&] { return !seen.events.empty(); }));
        ASSERT_EQ(seen.events, std::vector<std::string>{"loaded"});
        ad.Show();
        engine::Node* overlay = engine::Node::FindByName("AdOverlay");
        ASSERT_NE(overlay, nullptr);
        // A still shows up as its resource path, a video as the name of a dynamic picture.
        pictures.push_back(overlay->Find("Creative")->GetComponent<engine::RawImage>()->texture);
    }
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0], "Ads/bakery");
    EXPECT_TRUE(engine::DynamicImage::IsDynamic(pictures[1])) << "the farm advert is a video";
    EXPECT_EQ(pictures[2], "Ads/bathtime");
    EXPECT_EQ(pictures[3], "Ads/bakery");
    EXPECT_TRUE(Requests().empty()) << "the house adverts need no network";
}

TEST_F(VastSdkTest, AHouseAdvertCoversTheScreen) {
    platform::headless::HeadlessBackend& backend = Screen(1280, 720);
    ASSERT_TRUE(backend.ok());
    Sdk("file:Resources/Ads/house_ads.xml");
    engine::InterstitialAd ad("i");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    ASSERT_TRUE(RunFrames([&] { return seen.has("loaded"); }));
    ad.Show();
    RunFrames([] { return false; }, 300);  // 6 s: past the skip offset
    const std::string png = (dir_ / "advert.png").string();
    ASSERT_TRUE(backend.Screenshot(png));
    if (const char* keep = std::getenv("WM_KEEP_SCREENSHOT"))
        fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    SDL_Surface* s = backend.surface();
    // Gives a pixel as 0xRRGGBB. It steps 4 bytes a pixel, so it holds for 32-bit surfaces only;
    // rows are found by the pitch, which may be wider than the picture.
    auto pixel = [s](int x, int y) {
        Uint8 r = 0, g = 0, b = 0;
        const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + x * 4), s->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    // The picture fills the 16:9 frame: its sky at the top left, not the backdrop behind it.
    EXPECT_NE(pixel(200, 200), 0x1B1230);
    // Black is the camera's clear colour, so this would mean that nothing was drawn here.
    EXPECT_NE(pixel(200, 200), 0x000000);
    EXPECT_NE(engine::Node::FindByName("AdClose"), nullptr);
}

TEST_F(VastSdkTest, AVideoAdvertPlaysItsFramesAndRewardsAtTheEnd) {
    platform::headless::HeadlessBackend& backend = Screen(640, 360);
    ASSERT_TRUE(backend.ok());
    Sdk(Base() + "/video");
    // What is shown must not depend on how fast the decoder's thread runs on a loaded machine.
    engine::VideoPlayer::SetReproducible(true);
    engine::RewardedAd ad("r");
    Seen seen;
    Watch(ad, seen);
    ad.LoadAd({});
    ASSERT_TRUE(RunFrames([&] { return !seen.events.empty(); }));
    ASSERT_EQ(seen.events, std::vector<std::string>{"loaded"}) << seen.events[0];
    ad.Show();
    auto* view = engine::Node::FindByName("AdOverlay")->GetComponent<platform::ads::AdOverlay>();
    auto shot = [&](const char* name) {
        const std::string png = (dir_ / name).string();
        EXPECT_TRUE(backend.Screenshot(png));
        if (const char* keep = std::getenv("WM_KEEP_SCREENSHOT"))
            fs::copy_file(png, std::string(keep) + name, fs::copy_options::overwrite_existing);
        std::ifstream in(png, std::ios::binary);
        return std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), {}));
    };
    RunFrames([] { return false; }, 50);  // 1 s
    const size_t early = shot("early.png");
    RunFrames([] { return false; }, 150);  // 4 s
    const size_t later = shot("later.png");
    EXPECT_NE(early, later) << "the tractor drives on";
    ASSERT_TRUE(RunFrames([&] { return view->completed(); }, 400));
    // The advert's 4 s at 30 frames a second; each 20 ms step shows the frame due then.
    EXPECT_GT(view->videoFramesShown(), 100);
    engine::Node::FindByName("AdClose")->GetComponent<engine::Button>()->Press();
    ASSERT_TRUE(RunFrames([&] { return seen.has("closed"); }));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"loaded", "opening", "reward", "closed"}));
}

TEST_F(VastSdkTest, DroppingAnAdvertTakesItOffTheScreenSilently) {
    Sdk(Base() + "/inline");
    // Declared outside the block because the advert's handlers refer to it and it has to outlive
    // the advert.
    Seen seen;
    {
        engine::RewardedAd ad("r");
        Watch(ad, seen);
        ad.LoadAd({});
        ASSERT_TRUE(RunFrames([&] { return seen.has("loaded"); }));
        ad.Show();
        ASSERT_NE(engine::Node::FindByName("AdOverlay"), nullptr);
    }
    RunFrames([] { return false; }, 3);
    EXPECT_EQ(engine::Node::FindByName("AdOverlay"), nullptr);
    // No frame runs between `Show` and the end of the block, so even the opening event is still to
    // come when the advert goes, and it must not arrive afterwards.
    EXPECT_EQ(seen.events, std::vector<std::string>{"loaded"});
}

}  // namespace
