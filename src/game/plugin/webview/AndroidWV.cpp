/*
 * Forwards web view requests to the native plug-in object, which is fetched anew for each call;
 * without one the request is dropped and no handler runs. Requests that carry functions wrap them
 * in a shared WebViewCallback, which also gets the main-thread queue for its log lines.
 */
#include "game/plugin/webview/AndroidWV.h"

namespace OrvPlugin::WebView {

void AndroidWV::openWebView(const std::string& webURL, int pixelScale, Redirect redir,
                            UrlHandler handler) {
    auto* plugin = NativePluginManager::PluginInstance();
    if (plugin == nullptr) return;
    auto cb = std::make_shared<WebViewCallback>(std::move(handler), mainThread_);
    // Set before the object is handed over, because the view may ask for a redirect from its own
    // thread as soon as it has the callback.
    cb->redirect = std::move(redir);
    plugin->showBrowserView(webURL, static_cast<float>(pixelScale), cb);
}

void AndroidWV::loadWebView(const std::string& url, int pixelShift, Redirect redir,
                            UrlHandler handler) {
    auto* plugin = NativePluginManager::PluginInstance();
    if (plugin == nullptr) return;
    auto cb = std::make_shared<WebViewCallback>(std::move(handler), mainThread_);
    cb->redirect = std::move(redir);
    plugin->loadWebView(url, static_cast<float>(pixelShift), cb);
}

void AndroidWV::displayWebView() {
    if (auto* plugin = NativePluginManager::PluginInstance()) plugin->displayWebView();
}

void AndroidWV::closeWebView() {
    if (auto* plugin = NativePluginManager::PluginInstance()) plugin->closeWebView();
}

void AndroidWV::closeWebView(CloseBrowserHandler closeBrowserHandler) {
    auto* plugin = NativePluginManager::PluginInstance();
    if (plugin == nullptr) return;
    // The handler's type selects the constructor that fills `closeBrowserHandler`; this callback
    // carries no redirect.
    plugin->closeBrowserView(
        std::make_shared<WebViewCallback>(std::move(closeBrowserHandler), mainThread_));
}

}  // namespace OrvPlugin::WebView
