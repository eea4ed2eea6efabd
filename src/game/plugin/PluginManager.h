// The plug-in's front object: one for the whole run, surviving every scene load. It creates the
// plug-in's services once, in a fixed order, and game code reaches them only through
// `PluginManager::Instance()`. Its per-frame step turns what native callbacks left behind (on
// any thread) into events and handler calls on the main thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "game/plugin/PluginEvent.h"
#include "game/plugin/webview/WebViewManager.h"

namespace OrvPlugin {

class AssetManager;
class PluginResources;
class PlayerInfo;
namespace UI {
class UIManager;
}
namespace Localization::CSV {
class LocalizationManager;
}
namespace MoreApps {
class MoreAppsThumb;
}
namespace Ads {
class AdManager;
}

using WebViewClosed = PluginEvent<bool>;

class PluginManager : public engine::Component {
public:
    static constexpr float version = 1.1f;

    /// The live instance; the first use makes an object "OrvPlugin" carrying one.
    static PluginManager* Instance();
    /// True when a live instance exists (without making one).
    static bool HasInstance();

    PluginResources* Resources() const { return _resources.get(); }
    UI::UIManager* ui() const { return _ui.get(); }
    PlayerInfo* playerInfo() const { return _playerInfo; }
    WebView::WebViewManager* webView() const { return _webView.get(); }
    Localization::CSV::LocalizationManager* localization() const { return _localization.get(); }
    MoreApps::MoreAppsThumb* moreAppsThumb() const { return _moreAppsThumb.get(); }
    Ads::AdManager* AdManager() const { return adManager.get(); }

    /// Raised on the main thread, with true, after the promotion web view has closed.
    WebViewClosed webViewClosed;
    /// Set by the web view's callbacks (any thread); read and cleared by the per-frame step.
    std::atomic<bool> moreAppsClose{false};

    /// Plug-in diagnostics; discarded.
    static void Log(const std::string& logMessage);
    /// A new asset-bundle manager for bundles at `uri` + name; each call makes a new one.
    static std::unique_ptr<AssetManager> GetAssetManager(const std::string& uri);
    /// The first UI canvas among the loaded scenes, or null.
    static engine::Node* FetchCanvas();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    PluginManager();
    ~PluginManager() override;

private:
    static inline engine::Ref<PluginManager> _instance;
    engine::Ref<PluginResources> _resources;
    std::unique_ptr<UI::UIManager> _ui;
    /// The run's one launch record; it outlives any front object.
    PlayerInfo* _playerInfo = nullptr;
    std::unique_ptr<WebView::WebViewManager> _webView;
    std::unique_ptr<MoreApps::MoreAppsThumb> _moreAppsThumb;
    std::unique_ptr<Ads::AdManager> adManager;
    std::unique_ptr<Localization::CSV::LocalizationManager> _localization;
    bool duplicate_ = false;
};

}  // namespace OrvPlugin
