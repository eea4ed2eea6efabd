// The browser's backend behind the runner's interface: the page's canvas, or (for scripted
// runs such as the browser tests) a fixed-size canvas fed only by the script. Web requests go
// through the browser, pages open in a new tab, and the persistent folder is copied to the
// browser's lasting storage after every file the game writes there.
#include <emscripten.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/Dump.h"
#include "app/Runner.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/media/VideoPlayer.h"
#include "engine/render/Camera.h"
#include "engine/scene/Resources.h"
#include "engine/services/Ads.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/NativePlugin.h"
#include "engine/services/PlayerPrefs.h"
#include "engine/services/SystemServices.h"
#include "engine/services/WebViewHost.h"
#include "engine/web/Reachability.h"
#include "engine/web/WebRequest.h"
#include "platform/ads/VastSdk.h"
#include "platform/desktop/NativeDialogs.h"
#include "platform/headless/RecordingPlugin.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebBridge.h"
#include "platform/web/WebPageHost.h"
#include "platform/web/WebVideo.h"

namespace app {

namespace {

/// The desktop's file rules, and after each lasting write (preferences, the kept rooms) a copy
/// of the persistent folder into the browser's storage: a tab may be closed or reloaded at any
/// moment, and only what reached IndexedDB is there afterwards.
class PageSystem final : public engine::ISystemServices {
public:
    explicit PageSystem(engine::ISystemServices& inner) : inner_(inner) {}
    bool OpenURL(const std::string& url) override { return inner_.OpenURL(url); }
    std::string UserDataFolder(const std::string& appName) override {
        return inner_.UserDataFolder(appName);
    }
    bool WriteFileAtomically(const std::string& path, const std::string& text,
                             std::string& error) override {
        const bool ok = inner_.WriteFileAtomically(path, text, error);
        if (ok) wm_storage_sync();
        return ok;
    }
    int RemoveLeftoverTemporaries(const std::string& path) override {
        return inner_.RemoveLeftoverTemporaries(path);
    }
    std::string UserPicturesFolder() override { return inner_.UserPicturesFolder(); }
    engine::ISystemServices& inner() { return inner_; }

private:
    engine::ISystemServices& inner_;
};

platform::web::WebOptions MakeWebOptions(const Options& o) {
    platform::web::WebOptions w;
    w.liveInput = !o.headless;
    w.renderEveryFrame = !o.headless;
    // A hidden tab gets no more animation frames and may be closed without running a
    // destructor: the pause (already queued by the backend) is handled now, in a frame of no
    // time, so every component hears it (the rooms' keeper saves on it), and the preferences
    // are saved.
    w.onHidden = [] {
        engine::Engine::Instance().Step(0.0f);
        engine::PlayerPrefs::Save();
    };
    if (o.headless) {
        w.width = o.width;
        w.height = o.height;
    }
    return w;
}

class WebRun final : public Backend {
public:
    explicit WebRun(const Options& o)
        : system_(*engine::GetSystemServices()),
          backend_(MakeWebOptions(o)),
          reachability_(engine::Reachability::Settings{
              engine::Config::GetString("network.reachabilityProbe"),
              engine::Config::GetNumber("network.probeTimeoutSeconds", 3.0), 30.0}),
          recorder_(dialogs_),
          pluginClass_(o.headless ? static_cast<engine::INativePlugin*>(&recorder_) : &dialogs_),
          ads_(platform::ads::VastSdkSettings::FromConfig()) {
        engine::Application::SetPlatform("WebGL");
        engine::SetSystemServices(&system_);
        // The plug-in's dialogs are drawn by the engine, as on the desktop.
        engine::NativeBridge::SetClassFinder([this](const std::string& name) {
            return name == "com.orv.marlo.OrvPlugin" ? &pluginClass_ : nullptr;
        });
        engine::WebRequest::SetTransport(&backend_.transport());
        // The same VAST client as on the desktop; with the shipped settings it reads the house
        // adverts from the data package and never touches the network.
        engine::MobileAds::SetBackend(&ads_);
        engine::SetWebViewHost(&pages_);
        engine::WebRequest::SetCacheFolder(engine::Application::persistentDataPath() + "/WebCache");
        // Downloaded pictures are the only files outside the data that sprites may name.
        engine::Resources::SetDownloadFolder(engine::WebRequest::cacheFolder());
        engine::Application::SetReachabilityProvider(
            [this] { return reachability_.internetReachability(); });
        engine::VideoPlayer::SetDecoder(&video_);
        // Scripted runs step videos frame by frame, so each run shows the same frames.
        engine::VideoPlayer::SetReproducible(o.headless);
        // A scripted run keeps the runner's fixed clock and seeded identifiers (reproducible
        // dumps, as natively).
        if (o.headless) {
            // A scripted run never opens anything: it records what would have opened.
            engine::Application::SetOpenURLHandler([](const std::string&) { return true; });
        } else {
            engine::Application::SetOpenURLHandler(
                [](const std::string& url) { return wm_open_url(url.c_str()) != 0; });
        }
        engine::PlayerPrefs::SetSavedListener([] { wm_storage_sync(); });
        scripted_ = o.headless;
        last_ = emscripten_get_now();
    }
    ~WebRun() override {
        engine::VideoPlayer::SetDecoder(nullptr);
        engine::VideoPlayer::SetReproducible(false);
        engine::SetSystemServices(&system_.inner());
        engine::PlayerPrefs::SetSavedListener(nullptr);
        engine::NativeBridge::SetClassFinder(nullptr);
        engine::Application::SetReachabilityProvider(nullptr);
        engine::MobileAds::SetBackend(nullptr);
        engine::SetWebViewHost(nullptr);
        engine::WebRequest::SetTransport(nullptr);
    }
    bool ok() const { return backend_.ok(); }
    engine::IBackend& engineBackend() override { return backend_; }
    bool Screenshot(const std::string& path) override { return backend_.Screenshot(path); }
    float FrameTime() override {
        const double now = emscripten_get_now();
        const auto dt = static_cast<float>((now - last_) / 1000.0);
        last_ = now;
        // A tab in the background gets no frames; do not make up for them in one step.
        return std::min(dt, 0.25f);
    }
    void Loop(std::function<bool()> frame) override {
        frame_ = std::move(frame);
        emscripten_set_main_loop_arg(
            [](void* self) {
                auto* run = static_cast<WebRun*>(self);
                if (!run->frame_()) emscripten_cancel_main_loop();
            },
            this, 0, 0);
        // A scripted run is not paced by the screen: it comes back as soon as the browser has
        // done what it waits for. The page itself draws once per animation frame.
        if (scripted_) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
        emscripten_exit_with_live_runtime();
    }
    bool Busy() override { return backend_.Busy(); }
    bool ReadyToCapture() override { return backend_.ReadyToCapture(); }
    void Finished(int code) override { wm_run_finished(code); }

private:
    PageSystem system_;
    bool scripted_ = false;
    platform::web::WebBackend backend_;
    engine::Reachability reachability_;
    platform::desktop::DesktopPlugin dialogs_;
    platform::headless::RecordingPlugin recorder_;
    platform::desktop::PluginClass pluginClass_;
    platform::ads::VastSdk ads_;
    platform::web::WebPageHost pages_;
    platform::web::WebVideoDecoder video_;
    std::function<bool()> frame_;
    double last_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Options& options) {
    auto b = std::make_unique<WebRun>(options);
    if (!b->ok()) {
        engine::Log::Error("the page could not start WebGL2");
        return nullptr;
    }
    return b;
}

}  // namespace app

// The page's automation hooks, for tests that drive it with real input through the DevTools
// protocol: where a world point of the main camera lies on the canvas (pixels, y up), and the
// dump a scripted run writes.
extern "C" {
EMSCRIPTEN_KEEPALIVE double wm_world_to_screen_x(double x, double y) {
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return 0;
    return camera->WorldToScreenPoint({static_cast<float>(x), static_cast<float>(y), 0}).x;
}
EMSCRIPTEN_KEEPALIVE double wm_world_to_screen_y(double x, double y) {
    engine::Camera* camera = engine::Camera::main();
    if (camera == nullptr) return 0;
    return camera->WorldToScreenPoint({static_cast<float>(x), static_cast<float>(y), 0}).y;
}
EMSCRIPTEN_KEEPALIVE int wm_write_dump(const char* path) {
    return app::WriteDump(path) ? 1 : 0;
}
}
