// The browser's backend behind the runner's interface: the page's canvas, or (for scripted
// runs such as the browser tests) a fixed-size canvas fed only by the script. Web requests go
// through the browser, pages open in a new tab, and the persistent folder is copied to the
// browser's lasting storage after each preference save.
#include <emscripten.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/Runner.h"
#include "engine/core/Log.h"
#include "engine/net/Reachability.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/Resources.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/NativePlugin.h"
#include "engine/services/PlayerPrefs.h"
#include "platform/shared/NativeDialogs.h"
#include "platform/shared/RecordingPlugin.h"
#include "platform/web/WebBackend.h"
#include "platform/web/WebBridge.h"

namespace app {

namespace {

platform::web::WebOptions MakeWebOptions(const Options& o) {
    platform::web::WebOptions w;
    w.liveInput = !o.headless;
    w.renderEveryFrame = !o.headless;
    // A closed tab runs no destructors: what is stored is saved when the page goes away.
    w.onHidden = [] { engine::PlayerPrefs::Save(); };
    if (o.headless) {
        w.width = o.width;
        w.height = o.height;
    }
    return w;
}

class WebRun final : public Backend {
public:
    explicit WebRun(const Options& o)
        : backend_(MakeWebOptions(o)),
          reachability_(engine::Reachability::Settings{
              engine::Config::GetString("network.reachabilityProbe"),
              engine::Config::GetNumber("network.probeTimeoutSeconds", 3.0), 30.0}),
          recorder_(dialogs_),
          pluginClass_(o.headless ? static_cast<engine::INativePlugin*>(&recorder_) : &dialogs_) {
        engine::Application::SetPlatform("WebGL");
        // The plug-in's dialogs are drawn by the engine, as on the desktop.
        engine::NativeBridge::SetClassFinder([this](const std::string& name) {
            return name == "com.orv.marlo.OrvPlugin" ? &pluginClass_ : nullptr;
        });
        engine::WebRequest::SetTransport(&backend_.transport());
        engine::WebRequest::SetCacheFolder(engine::Application::persistentDataPath() + "/WebCache");
        // Downloaded pictures are the only files outside the data that sprites may name.
        engine::Resources::SetDownloadFolder(engine::WebRequest::cacheFolder());
        engine::Application::SetReachabilityProvider(
            [this] { return reachability_.internetReachability(); });
        // The page decodes its pictures while it loads and cannot yet draw one fetched later,
        // so the cross-promotion (thumbnails and icons fetched at run time) stays off here.
        engine::Config::Set("moreApps.catalogueHost", "");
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
        last_ = emscripten_get_now();
    }
    ~WebRun() override {
        engine::PlayerPrefs::SetSavedListener(nullptr);
        engine::NativeBridge::SetClassFinder(nullptr);
        engine::Application::SetReachabilityProvider(nullptr);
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
            this, 0, 1);
    }

private:
    platform::web::WebBackend backend_;
    engine::Reachability reachability_;
    platform::shared::DesktopPlugin dialogs_;
    platform::shared::RecordingPlugin recorder_;
    platform::shared::PluginClass pluginClass_;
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
