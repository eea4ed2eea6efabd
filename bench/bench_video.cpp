// What a playing video costs the frame loop: a headless 1280×720 frame with the start screen's
// 320×240 video panel playing, against the same frame with the panel showing a still picture.
// The decoder works on its own thread; the frame pays for copying the newest due frame and
// uploading it as one texture. Frames are stepped at the video's 25 frames a second, so every
// frame has a new picture to upload (the `uploads` counter says how many did).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/WebRequest.h"
#include "engine/render/Camera.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "platform/desktop/FfmpegVideo.h"
#include "platform/headless/HeadlessBackend.h"

using namespace engine;

namespace {

constexpr float kVideoFrame = 1.0f / 25.0f;

struct Panel {
    platform::headless::HeadlessBackend backend{1280, 720};
    platform::desktop::FfmpegVideoDecoder decoder;
    VideoPlayer* player = nullptr;
    RawImage* image = nullptr;

    explicit Panel(bool playing) {
        Engine::Reset();
        const std::string data = WOBBLEMART_SOURCE_DIR "/data";
        const std::string cache =
            (std::filesystem::temp_directory_path() / "wm_bench_video").string();
        Application::SetDataPath(data);
        Resources::SetDataRoot(data);
        WebRequest::SetCacheFolder(cache);
        Resources::SetDownloadFolder(cache);
        VideoPlayer::SetDecoder(&decoder);
        backend.SetRenderEveryFrame(true);
        Engine::Instance().SetBackend(&backend);
        Node* cam = Node::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        Node* canvas = Node::Create("Canvas");
        canvas->AddComponent<Canvas>();
        Node* screen = Node::Create("Screen", canvas);
        auto* rt = screen->AddComponent<RectTransform>();
        rt->sizeDelta = {268, 190};
        image = screen->AddComponent<RawImage>();
        if (!playing) {
            image->texture = "Art/UI/video_frame";
            return;
        }
        player = screen->AddComponent<VideoPlayer>();
        player->url = "file://" + std::filesystem::absolute(data + "/MoreApps/videos/farm.mp4")
                                      .lexically_normal()
                                      .string();
        player->maxWidth = 320;
        player->maxHeight = 240;
        player->Prepare();
        image->texture = player->targetTexture;
        for (int i = 0; i < 2000 && !player->isPrepared(); ++i) {
            Engine::Instance().Step(kVideoFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        player->Play();
    }
    ~Panel() {
        Engine::Reset();
        VideoPlayer::SetDecoder(nullptr);
        Resources::SetDownloadFolder("");
    }
};

void BM_FrameWithPlayingVideo(benchmark::State& state) {
    Panel panel(true);
    if (!panel.player || !panel.player->isPlaying()) {
        state.SkipWithError("the video did not start");
        return;
    }
    const int64_t before = panel.player->framesShown();
    for (auto _ : state) {
        // The decoder runs ahead by a few frames; give it the time a real frame would.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        state.ResumeTiming();
        Engine::Instance().Step(kVideoFrame);
    }
    state.counters["uploads"] = benchmark::Counter(double(panel.player->framesShown() - before) /
                                                   double(state.iterations()));
}

void BM_FrameWithStillPicture(benchmark::State& state) {
    Panel panel(false);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        state.ResumeTiming();
        Engine::Instance().Step(kVideoFrame);
    }
}

}  // namespace

BENCHMARK(BM_FrameWithPlayingVideo)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_FrameWithStillPicture)->Unit(benchmark::kMicrosecond)->Iterations(400);
