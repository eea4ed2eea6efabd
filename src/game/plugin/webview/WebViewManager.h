// The plug-in's web view service (`PluginManager::Instance()->webView()`): a page is loaded out
// of sight, displayed over the game, and closed; before each navigation the redirect function
// decides whether to follow it, which is how links to app stores are caught.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "game/plugin/webview/AndroidWV.h"

namespace OrvPlugin::WebView {

class WebViewManager {
public:
    WebViewManager();

    AndroidWV webView;

    /// Loads `webURL` out of sight; always with a pixel shift of 0.
    void loadWebView(const std::string& webURL, Redirect redir, UrlHandler handler);
    void displayWebView();
    void closeWebView();

    /// Work the web view's callbacks left for the main thread (their log lines, caught links);
    /// run by the front object every frame.
    void RunPendingCallbacks();
    /// Any thread: `task` runs on the main thread in the front object's next frame.
    void PostToMainThread(std::function<void()> task);

    /// The hosts of the app stores: the setting `webView.storeHosts` and the host of
    /// `plugin.storeHost`. Main thread (read once, then handed to the redirect function).
    static std::vector<std::string> StoreHosts();
    /// Any thread: true for an app-store address, a store scheme ("market://", "itms-apps://")
    /// or one of `storeHosts`.
    static bool IsStoreLink(const std::string& url, const std::vector<std::string>& storeHosts);

    /// Where the game's own pages start: the data folder's file address with a final '/'. Main
    /// thread.
    static std::string OwnPagesPrefix();
    /// Any thread: true for a page shipped in the data (below `ownPrefix`, with no way up out
    /// of it) and for the pages' own links ("wobblemart-page:close" closes the view).
    static bool IsOwnPage(const std::string& url, const std::string& ownPrefix);

private:
    std::shared_ptr<engine::MainThreadQueue> mainThread_;
};

}  // namespace OrvPlugin::WebView
