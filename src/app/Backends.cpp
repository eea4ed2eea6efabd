// The two backends behind the runner's interface, and the desktop services (web requests,
// reachability) every run gets.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/media/VideoPlayer.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/Resources.h"
#include "engine/services/Ads.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/DeviceClock.h"
#include "engine/services/NativePlugin.h"
#include "engine/services/ParentSwitches.h"
#include "engine/services/WebViewHost.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "platform/ads/VastSdk.h"
#include "platform/desktop/CurlTransport.h"
#include "platform/desktop/FfmpegVideo.h"
#include "platform/desktop/PageHelperHost.h"
#include "platform/desktop/UuidSource.h"
#include "platform/desktop/ZipBundleArchive.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/PageHost.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/shared/NativeDialogs.h"
#include "platform/shared/RecordingPlugin.h"
#include "platform/shared/Renderer.h"

namespace app {

namespace {

/// Web requests through libcurl, a reachability probe from the settings, the native plug-in's
/// class (its dialogs drawn by the engine; recorded for the dump when headless), the web view
/// (a WebKitGTK window in the page helper's process; headless, a page host that only answers)
/// and the ads SDK (VAST, from the ad server of the settings).
class DesktopServices {
public:
    platform::desktop::PageHelperHost& webView() { return webView_; }

    explicit DesktopServices(bool recordPlugin)
        : reachability_(engine::Reachability::Settings{
              engine::Config::GetString("network.reachabilityProbe"),
              engine::Config::GetNumber("network.probeTimeoutSeconds", 3.0), 30.0}),
          recorder_(dialogs_),
          pluginClass_(recordPlugin ? static_cast<engine::INativePlugin*>(&recorder_) : &dialogs_),
          ads_(platform::ads::VastSdkSettings::FromConfig()) {
        engine::NativeBridge::SetClassFinder([this](const std::string& name) {
            return name == "com.orv.marlo.OrvPlugin" ? &pluginClass_ : nullptr;
        });
        engine::WebRequest::SetTransport(&transport_);
        engine::MobileAds::SetBackend(&ads_);
        engine::WebRequest::SetCacheFolder(engine::Application::persistentDataPath() + "/WebCache");
        // Downloaded pictures are the only files outside the data that sprites may name.
        engine::Resources::SetDownloadFolder(engine::WebRequest::cacheFolder());
        engine::Application::SetReachabilityProvider(
            [this] { return reachability_.internetReachability(); });
        platform::desktop::InstallZipBundles();
        if (recordPlugin) {
            engine::SetWebViewHost(&pageHost_);
        } else {
            webView_.SetTextsProvider([] {
                platform::desktop::PageTexts texts;
                texts.unreachable = OrvPlugin::OrvPluginConfig::UNREACHABLE_PAGE_URL();
                if (OrvPlugin::PluginManager::HasInstance())
                    if (auto* l = OrvPlugin::PluginManager::Instance()->localization())
                        texts.closeLabel = l->GetText("parents_close", texts.closeLabel);
                return texts;
            });
            engine::SetWebViewHost(&webView_);
        }
        engine::VideoPlayer::SetDecoder(&video_);
        // A headless run keeps the runner's seeded identifiers (reproducible dumps).
        if (!recordPlugin)
            engine::DeviceClock::SetIdentifierSource(platform::desktop::NewRandomUuid);
    }
    ~DesktopServices() {
        engine::VideoPlayer::SetDecoder(nullptr);
        engine::DeviceClock::Reset();
        engine::SetWebViewHost(nullptr);
        engine::AssetBundle::SetArchiveOpener(nullptr);
        engine::NativeBridge::SetClassFinder(nullptr);
        engine::Application::SetReachabilityProvider(nullptr);
        engine::MobileAds::SetBackend(nullptr);
        engine::WebRequest::SetTransport(nullptr);
        transport_.Shutdown();
    }

private:
    platform::desktop::CurlTransport transport_;
    platform::desktop::FfmpegVideoDecoder video_;
    engine::Reachability reachability_;
    platform::shared::DesktopPlugin dialogs_;
    platform::shared::RecordingPlugin recorder_;
    platform::shared::PluginClass pluginClass_;
    platform::headless::PageHost pageHost_;
    platform::desktop::PageHelperHost webView_;  // its process starts with the first page
    platform::ads::VastSdk ads_;
};

/// Where rasterised pictures are kept between runs: below the user folder when one is given
/// (tests and tools never touch the real home), else the user cache folder
/// ($XDG_CACHE_HOME/wobblemart, ~/.cache/wobblemart).
std::string RasterCacheFolder(const Options& o) {
    if (!o.userDir.empty()) return o.userDir + "/cache/raster";
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/wobblemart/raster";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/wobblemart/raster";
    return {};
}

class HeadlessRun final : public Backend {
public:
    explicit HeadlessRun(const Options& o) : services_(true), backend_(o.width, o.height) {
        if (backend_.ok()) backend_.renderer().images().SetRasterCacheFolder(RasterCacheFolder(o));
        engine::VideoPlayer::SetReproducible(true);
        // A headless run never starts a browser: it records what would have opened.
        engine::Application::SetOpenURLHandler([](const std::string&) { return true; });
    }
    ~HeadlessRun() override { engine::VideoPlayer::SetReproducible(false); }
    bool ok() const { return backend_.ok(); }
    engine::IBackend& engineBackend() override { return backend_; }
    bool Screenshot(const std::string& path) override { return backend_.Screenshot(path); }
    float FrameTime() override { return 1.0f / 60.0f; }

private:
    DesktopServices services_;
    platform::headless::HeadlessBackend backend_;
};

class WindowRun final : public Backend {
public:
    explicit WindowRun(const Options& o) : services_(false), backend_(MakeOptions(o)) {
        if (backend_.renderer() != nullptr)
            backend_.renderer()->images().SetRasterCacheFolder(RasterCacheFolder(o));
        // A page is shown over the game window, where the child is looking.
        services_.webView().SetAreaProvider([this] {
            platform::desktop::PageArea a;
            backend_.WindowArea(a.x, a.y, a.width, a.height, a.fullscreen);
            return a;
        });
        last_ = std::chrono::steady_clock::now();
    }
    bool ok() const { return backend_.ok(); }
    engine::IBackend& engineBackend() override { return backend_; }
    bool Screenshot(const std::string& path) override { return backend_.Screenshot(path); }
    bool ResizeWindow(int width, int height) override {
        backend_.ResizeWindow(width, height);
        return true;
    }
    float FrameTime() override {
        auto now = std::chrono::steady_clock::now();
        float dt = std::chrono::duration<float>(now - last_).count();
        last_ = now;
        return dt;
    }

private:
    static platform::sdl::SdlOptions MakeOptions(const Options& o) {
        platform::sdl::SdlOptions s;
        // --size wins over the setting, as the automation interface documents it.
        if (o.sizeGiven || !engine::ParentSwitches::windowSize(s.width, s.height)) {
            s.width = o.width;
            s.height = o.height;
        }
        s.fullscreen = engine::ParentSwitches::fullscreen();
        s.hideCursor = engine::ParentSwitches::hideCursor();
        s.sound = !engine::ParentSwitches::mute();
        s.kiosk = engine::ParentSwitches::noQuit();
        if (o.renderer == "software") s.renderer = platform::sdl::RendererChoice::Software;
        if (o.renderer == "hardware") s.renderer = platform::sdl::RendererChoice::Hardware;
        return s;
    }
    DesktopServices services_;
    platform::sdl::SdlBackend backend_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::unique_ptr<Backend> MakeBackend(const Options& options) {
    if (options.headless) {
        auto b = std::make_unique<HeadlessRun>(options);
        if (!b->ok()) {
            engine::Log::Error("the headless renderer could not start");
            return nullptr;
        }
        return b;
    }
    auto b = std::make_unique<WindowRun>(options);
    if (!b->ok()) {
        engine::Log::Error(
            "no window could be opened (is there a display?); run with --headless instead");
        return nullptr;
    }
    return b;
}

}  // namespace app
