// Video playback through the FFmpeg decoder into a dynamic picture drawn by the headless
// renderer: the shipped promotional videos play with sound, and what is not a video fails once,
// with its reason.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Camera.h"
#include "engine/render/DynamicImage.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "platform/desktop/FfmpegVideo.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// Plays real video files through the FFmpeg decoder into the headless renderer and checks picture,
// sound, looping and failure. Each test puts a VideoPlayer on a node, gives it a url, calls
// Prepare, then steps the engine by hand until a condition holds, since preparing finishes some
// frames later. SetUp installs the fixture's own decoder and backend by address, so both must
// outlive their use by the engine.
class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id too: builds of other checkouts may run the same test at once.
        dir_ = fs::temp_directory_path() /
               ("wm_video_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        Application::SetDataPath(WOBBLEMART_SOURCE_DIR "/data");
        Resources::SetDataRoot(WOBBLEMART_SOURCE_DIR "/data");
        // Both download folders point at dir_, which TearDown deletes, so nothing fetched by one
        // test is left for the next.
        WebRequest::SetCacheFolder(dir_.string());
        Resources::SetDownloadFolder(dir_.string());
        VideoPlayer::SetDecoder(&decoder_);
        VideoPlayer::SetReproducible(true);  // what is shown must not depend on the load
        Engine::Instance().SetBackend(&backend_);
    }
    void TearDown() override {
        // Tests may end with a player still in the scene, so the engine is reset while the decoder
        // is still installed and dir_ still exists.
        Engine::Reset();
        VideoPlayer::SetDecoder(nullptr);
        VideoPlayer::SetReproducible(false);
        Resources::SetDownloadFolder("");
        fs::remove_all(dir_);
    }
    // Frames until `done`, giving the decoder thread real time (at most ~10 s).
    static bool StepUntil(const std::function<bool()>& done) {
        // Each pass advances the engine by 1/60 s but sleeps only 5 ms, so engine time can run
        // about three times faster than real time: 2000 passes are some 33 s of frames.
        for (int i = 0; i < 2000 && !done(); ++i) {
            Engine::Instance().Step(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more so that a condition met by the very last step still counts; done must
        // therefore bear repeated calls.
        return done();
    }
    static std::string Shipped(const std::string& name) {
        return "file://" + fs::absolute(WOBBLEMART_SOURCE_DIR "/data/MoreApps/videos/" + name)
                               .lexically_normal()
                               .string();
    }

    fs::path dir_;
    platform::desktop::FfmpegVideoDecoder decoder_;
    platform::headless::HeadlessBackend backend_{320, 240};
};

TEST_F(VideoTest, AShippedVideoPlaysIntoARawImageWithItsSound) {
    ASSERT_TRUE(backend_.ok());
    Node* cam = Node::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->backgroundColor = {0, 0, 0, 1};
    Node* canvas = Node::Create("Canvas");
    canvas->AddComponent<Canvas>()->uiScaleMode = Canvas::ScaleMode::ConstantPixelSize;
    Node* screen = Node::Create("Screen", canvas);
    screen->AddComponent<RectTransform>()->SetStretch();
    auto* image = screen->AddComponent<RawImage>();
    auto* player = screen->AddComponent<VideoPlayer>();
    player->url = Shipped("farm.mp4");
    // The same size as the backend's screen; the view checked below must come out at exactly 320
    // by 240.
    player->maxWidth = 320;
    player->maxHeight = 240;
    bool prepared = false;
    player->prepareCompleted = [&](VideoPlayer&) { prepared = true; };
    ASSERT_TRUE(player->Prepare());
    // The texture is taken once Prepare has accepted the url, without waiting for
    // prepareCompleted.
    image->texture = player->targetTexture;
    ASSERT_TRUE(StepUntil([&] { return prepared; }));
    player->Play();
    ASSERT_TRUE(StepUntil([&] { return player->framesShown() >= 30; }));
    EXPECT_TRUE(player->isPlaying());

    DynamicImage::View view;
    ASSERT_TRUE(DynamicImage::Find(ImageId(player->targetTexture), view));
    EXPECT_EQ(view.width, 320);
    EXPECT_EQ(view.height, 240);
    // The backdrop is the farm's pale blue; the screen shows it where the picture is not.
    Engine::Instance().Step(1.0f / 60.0f);
    const std::string png = (dir_ / "shot.png").string();
    ASSERT_TRUE(backend_.Screenshot(png));
    SDL_Surface* loaded = IMG_Load(png.c_str());
    ASSERT_NE(loaded, nullptr);
    // Converting fixes the byte order to red, green, blue, alpha, whatever format the PNG was
    // loaded in.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // Pixel (5, 5): five rows of pitch bytes, then five pixels of 4 bytes. Pitch is used because a
    // row may be padded.
    const Uint8* px = static_cast<const Uint8*>(shot->pixels) + 5 * shot->pitch + 5 * 4;
    // Copied out before the surface is freed, as px points into it.
    const int r = px[0], g = px[1], b = px[2];
    SDL_FreeSurface(shot);
    // Video compression shifts colours a little, so 0xE6 (230) passes anywhere from 218 to 242.
    EXPECT_NEAR(r, 0xE6, 12);
    EXPECT_NEAR(g, 0xF7, 12);
    EXPECT_NEAR(b, 0xFF, 12);

    // The test adds no AudioSource itself; the player has to have put one on its node.
    const auto* sound = screen->GetComponent<AudioSource>();
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->clip);
    EXPECT_GT(fs::file_size(sound->clip->filePath), 44u * 1000);  // six seconds of stereo PCM
}

TEST_F(VideoTest, ALoopingVideoKeepsShowingFramesPastItsEnd) {
    Node* n = Node::Create("Player");
    auto* player = n->AddComponent<VideoPlayer>();
    player->url = Shipped("bakery.mp4");
    player->maxWidth = 80;
    player->maxHeight = 60;
    ASSERT_TRUE(player->Prepare());
    ASSERT_TRUE(StepUntil([&] { return player->isPrepared(); }));
    // No loop setting is made here, so the test relies on the player looping by default.
    player->Play();
    // Six seconds of video; eight seconds of play.
    ASSERT_TRUE(StepUntil([&] { return player->time() > 8.0; }));
    // Counted afresh after the end was passed: the clock moving on is not enough, at least 11 more
    // frames must appear.
    const int64_t shown = player->framesShown();
    ASSERT_TRUE(StepUntil([&] { return player->framesShown() > shown + 10; }));
}

TEST_F(VideoTest, WhatIsNotAVideoFailsWithItsReason) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // player opens it.
    std::ofstream(dir_ / "noise.mp4") << std::string(5000, 'x');
    // A playlist would make the decoder fetch what it names.
    std::ofstream(dir_ / "list.mp4") << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n"
                                     << "http://127.0.0.1:9/segment.ts\n#EXT-X-ENDLIST\n";
    struct Case {
        std::string url;
        bool starts;  // Prepare accepts it; the failure comes later
    };
    // Unreadable content and a missing file are found out only after Prepare has returned true; an
    // unsupported scheme or an empty url is refused at once.
    const Case cases[] = {
        {"file://" + (dir_ / "noise.mp4").string(), true},
        {"file://" + (dir_ / "list.mp4").string(), true},
        {"file://" + (dir_ / "missing.mp4").string(), true},
        {"file:///etc/passwd", true},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Node* n = Node::Create("Player");
        auto* player = n->AddComponent<VideoPlayer>();
        player->url = c.url;
        std::string why;
        bool failed = false;
        // Late failures give their reason here, immediate refusals through Prepare's argument;
        // each case checks just the route it expects.
        player->errorReceived = [&](VideoPlayer&, const std::string& w) {
            failed = true;
            why = w;
        };
        std::string refused;
        EXPECT_EQ(player->Prepare(&refused), c.starts) << c.url;
        if (c.starts) {
            EXPECT_TRUE(StepUntil([&] { return failed; })) << c.url;
            EXPECT_FALSE(why.empty());
        } else {
            EXPECT_FALSE(refused.empty());
        }
        EXPECT_FALSE(player->isPrepared());
        // The callback refers to locals of this pass, so the player must not report anything after
        // it.
        Object::Destroy(n);
    }
}

}  // namespace
