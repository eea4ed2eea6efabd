/*
 * Ties one displayed web page to one component, with `current_` naming the owner now in charge. A
 * page can end through `Close`, through the component being disabled or destroyed, or by `Update`
 * finding that the host no longer shows it. `closed_` makes these routes safe to overlap:
 * whichever comes first does the closing work, and later calls to `ClosePage` return at once.
 */
#include "game/plugin/webview/ShownPage.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Reflection.h"
#include "engine/services/WebViewHost.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/webview/WebViewManager.h"

ENGINE_REGISTER_COMPONENT(OrvPlugin::WebView::ShownPage, "ShownPage")

namespace OrvPlugin::WebView {

ShownPage* ShownPage::Display(engine::Node* opener) {
    if (opener == nullptr) return nullptr;
    // The earlier owner closes the same web view that is displayed below, so this must come first;
    // afterwards it would close the new page.
    if (ShownPage* before = Current()) before->Close();
    engine::Node* n = engine::Node::Create(NODE_NAME, opener);
    auto* page = n->AddComponent<ShownPage>();
    current_ = page;
    PluginManager::Instance()->webView()->displayWebView();
    return page;
}

ShownPage* ShownPage::Current() {
    return current_;
}

void ShownPage::Close() {
    ClosePage();
    engine::Object::Destroy(node());
}

void ShownPage::Update() {
    if (closed_) return;
    const engine::IWebViewHost* host = engine::GetWebViewHost();
    if (host == nullptr || !host->isShown()) {
        // Closed from its own window (or never shown: the address went to the system browser).
        closed_ = true;
        if (PluginManager::HasInstance()) PluginManager::Instance()->moreAppsClose = true;
        engine::Object::Destroy(node());
        return;
    }
    if (modal_.BackKeyDown()) {
        engine::Log::Info("Web view: closed by the back key");
        Close();
    }
}

void ShownPage::OnDisable() {
    ClosePage();
    engine::Object::Destroy(node());
}

void ShownPage::OnDestroy() {
    ClosePage();
    // A newer page may already have taken `current_`, and its entry must survive the end of an
    // older one.
    if (current_ == this) current_ = nullptr;
}

void ShownPage::ClosePage() {
    if (closed_) return;
    closed_ = true;
    if (!PluginManager::HasInstance()) return;
    PluginManager* plugin = PluginManager::Instance();
    plugin->webView()->closeWebView();
    plugin->moreAppsClose = true;
}

}  // namespace OrvPlugin::WebView
