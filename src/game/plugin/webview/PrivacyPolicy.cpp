/*
 * Puts the parental gate before the policy page and rules on each address the web view is about to
 * follow. The redirect function returns an address to let it load, or nothing to stop it. It works
 * on values copied beforehand and posts its logging and the second gate to the main thread.
 */
#include "game/plugin/webview/PrivacyPolicy.h"

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/services/Application.h"
#include "game/plugin/OrvPluginConfig.h"
#include "game/plugin/PluginManager.h"
#include "game/plugin/ui/UIManager.h"
#include "game/plugin/webview/ShownPage.h"
#include "game/plugin/webview/WebViewManager.h"

namespace OrvPlugin::WebView {

void PrivacyPolicy::Open(engine::Node* opener, UI::UIManager::GateRange first,
                         UI::UIManager::GateRange second) {
    engine::Ref<engine::Node> owner(opener);
    PluginManager::Instance()->ui()->showParentalDialog(first, second, [owner](bool passed) {
        // The opener may have gone while the gate was up; then there is nothing to own the page.
        if (!passed || !owner) return;
        auto* webView = PluginManager::Instance()->webView();
        webView->loadWebView(OrvPluginConfig::PRIVACY_POLICY_URL(), PolicyRedirect(webView),
                             nullptr);
        ShownPage::Display(owner.get());
    });
}

Redirect PrivacyPolicy::PolicyRedirect(WebViewManager* webView) {
    // Read here, on the main thread; the function runs on the web view's.
    const bool kiosk = engine::Application::kioskMode();
    // `webView` is held as a plain pointer, so the manager must outlive this function.
    return [webView, kiosk, own = WebViewManager::OwnPagesPrefix(),
            stores = WebViewManager::StoreHosts()](
               const std::string& url) -> std::optional<std::string> {
        // Tested before kiosk mode, so the policy's own pages still open there.
        if (WebViewManager::IsOwnPage(url, own)) return url;
        if (kiosk) {
            webView->PostToMainThread(
                [url] { engine::Log::Info("Kiosk mode: the page stays in the game, not " + url); });
            return std::nullopt;
        }
        if (!WebViewManager::IsStoreLink(url, stores)) return url;
        webView->closeWebView();
        // Copies the address, since the reference may not last until the main thread runs this.
        webView->PostToMainThread([url] {
            engine::Log::Info("Store link caught in the web view: " + url);
            // Leaving the game for the store asks the grown-up again.
            PluginManager::Instance()->ui()->showParentalDialog(
                {2, 20}, {2, 20}, [url](bool passed) {
                    if (passed) engine::Application::OpenURL(url);
                });
        });
        return std::nullopt;
    };
}

}  // namespace OrvPlugin::WebView
