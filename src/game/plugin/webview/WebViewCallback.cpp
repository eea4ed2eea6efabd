/*
 * Answers the native web view on the thread it calls from and posts only the log line to the
 * main-thread queue. Navigation is decided by the caller's redirect function, and a close result
 * goes straight to its handler.
 */
#include "game/plugin/webview/WebViewCallback.h"

#include "engine/core/Log.h"

namespace OrvPlugin::WebView {

WebViewCallback::WebViewCallback(UrlHandler handler,
                                 std::shared_ptr<engine::MainThreadQueue> mainThread)
    : urlHandler(std::move(handler)), mainThread_(std::move(mainThread)) {}

WebViewCallback::WebViewCallback(CloseBrowserHandler handler,
                                 std::shared_ptr<engine::MainThreadQueue> mainThread)
    : closeBrowserHandler(std::move(handler)), mainThread_(std::move(mainThread)) {}

std::optional<std::string> WebViewCallback::redirectURL(const std::string& url) {
    // The log is the main thread's: the line waits for the plug-in's next frame.
    if (mainThread_) mainThread_->Post([url] { engine::Log::Info("Redirecting to " + url); });
    return redirect ? redirect(url) : std::optional<std::string>(url);
}

// Runs the handler directly on the calling thread, not through the queue; without a handler the
// result is dropped.
void WebViewCallback::closeBrowserView(int result) {
    if (closeBrowserHandler) closeBrowserHandler(result);
}

}  // namespace OrvPlugin::WebView
