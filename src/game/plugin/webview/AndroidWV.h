// The bridge to the native plug-in's web view: each operation is one call on the plug-in object
// (dropped when there is no plug-in), with a new callback object where the call takes one.
#pragma once

#include <memory>
#include <string>

#include "engine/core/MainThreadQueue.h"
#include "game/plugin/NativePluginManager.h"
#include "game/plugin/webview/WebViewCallback.h"

namespace OrvPlugin::WebView {

struct WebViewTag;
/// The web view's own copy of the plug-in handles.
using NativePluginManager = NativePluginManagerOf<WebViewTag>;

class AndroidWV {
public:
    /// `mainThread` takes the callbacks' log lines to the main thread.
    explicit AndroidWV(std::shared_ptr<engine::MainThreadQueue> mainThread)
        : mainThread_(std::move(mainThread)) {}

    /// "showBrowserView": load and show at once.
    void openWebView(const std::string& webURL, int pixelScale, Redirect redir, UrlHandler handler);
    /// "loadWebView": load out of sight.
    void loadWebView(const std::string& url, int pixelShift, Redirect redir, UrlHandler handler);
    void displayWebView();
    void closeWebView();
    /// "closeBrowserView": the handler hears the view's result.
    void closeWebView(CloseBrowserHandler closeBrowserHandler);

private:
    std::shared_ptr<engine::MainThreadQueue> mainThread_;
};

}  // namespace OrvPlugin::WebView
