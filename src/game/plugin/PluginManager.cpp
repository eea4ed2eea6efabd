/*
 * Sets up the plug-in's services once and passes on native callbacks each frame. Instance makes
 * the carrying node on first use; Awake registers the object, takes in the resource container and
 * creates the services; Update then runs the callbacks waiting in the dialogs and the web view and
 * raises webViewClosed; OnDestroy gives up the registration.
 */
#include "game/plugin/PluginManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/scene/Serialization.h"
#include "engine/ui/Canvas.h"
#include "game/plugin/AssetManager.h"
#include "game/plugin/PlayerInfo.h"
#include "game/plugin/PluginResources.h"
#include "game/plugin/ads/AdManager.h"
#include "game/plugin/localization/LocalizationManager.h"
#include "game/plugin/moreapps/MoreAppsThumb.h"
#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/WebViewManager.h"

namespace OrvPlugin {

PluginManager::PluginManager() = default;
PluginManager::~PluginManager() = default;

PluginManager* PluginManager::Instance() {
    if (!_instance) {
        engine::Node* n = engine::Node::Create("OrvPlugin");
        // Awake sets _instance, so it must have run by the time AddComponent returns, or the
        // return below would hand out null.
        n->AddComponent<PluginManager>();
    }
    return _instance.get();
}

bool PluginManager::HasInstance() {
    return static_cast<bool>(_instance);
}

void PluginManager::Awake() {
    if (_instance && _instance.get() != this) {
        // The services of a duplicate are never made; the flag keeps Update from using them should
        // it still be called.
        duplicate_ = true;
        engine::Object::Destroy(node());
        return;
    }
    _instance = this;
    engine::Object::DontDestroyOnLoad(node());

    engine::Node* res = engine::Node::FindByName("PluginResources");
    if (res == nullptr) {
        if (engine::Prefab* p = engine::Prefab::Load("PluginResources"))
            res = engine::Instantiate(p);
    }
    if (res != nullptr) {
        res->SetParent(node(), false);
        _resources = res->GetComponent<PluginResources>();
    }
    if (!_resources) engine::Log::Error("PluginManager: the resource 'PluginResources' is missing");

    // The fixed order of the services: localisation first, since the dialogs read it.
    _localization = std::make_unique<Localization::CSV::LocalizationManager>();
    _ui = std::make_unique<UI::UIManager>();
    _playerInfo = PlayerInfo::GetPlayerInfo();  // records this launch
    _webView = std::make_unique<WebView::WebViewManager>();
    _moreAppsThumb = std::make_unique<MoreApps::MoreAppsThumb>();
    // Last, and not initialised: the game manager starts it once consent is known.
    adManager = std::make_unique<Ads::AdManager>();
}

void PluginManager::Update() {
    if (duplicate_) return;
    _ui->RunPendingCallbacks();
    _webView->RunPendingCallbacks();
    // The exchange reads and clears in one step, so a close set by another thread just after it is
    // kept for the next frame. Several closes before one step raise the event once, and a close
    // without subscribers is dropped.
    if (moreAppsClose.exchange(false) && webViewClosed.HasSubscribers()) webViewClosed.Raise(true);
}

void PluginManager::OnDestroy() {
    // A duplicate going away must not clear the registered object.
    if (_instance.get() == this) _instance = nullptr;
}

void PluginManager::Log(const std::string&) {}

std::unique_ptr<AssetManager> PluginManager::GetAssetManager(const std::string& uri) {
    return std::make_unique<AssetManager>(uri);
}

engine::Node* PluginManager::FetchCanvas() {
    // Roots are taken in order, and a canvas on the root itself comes before those below it.
    for (engine::Node* root : engine::Engine::Instance().Roots()) {
        if (root->GetComponent<engine::Canvas>() != nullptr) return root;
        if (auto* c = root->GetComponentInChildren<engine::Canvas>(true)) return c->node();
    }
    return nullptr;
}

}  // namespace OrvPlugin

ENGINE_REGISTER_COMPONENT(OrvPlugin::PluginManager, "PluginManager")
