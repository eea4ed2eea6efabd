// The object the native web view calls back through ("com.orv.marlo.WebViewCallback"). Its
// calls come from the web view's own thread: the redirect function answers there and must not
// touch engine objects; the log line is handed to the main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/MainThreadQueue.h"
#include "engine/services/NativePlugin.h"

namespace OrvPlugin::WebView {

/// An address → the address to load, or nullopt to stop the navigation.
using Redirect = std::function<std::optional<std::string>(const std::string&)>;
using UrlHandler = std::function<void(const std::string&)>;
using CloseBrowserHandler = std::function<void(int)>;

class WebViewCallback final : public engine::WebViewCallback {
public:
    WebViewCallback(UrlHandler handler, std::shared_ptr<engine::MainThreadQueue> mainThread);
    WebViewCallback(CloseBrowserHandler handler,
                    std::shared_ptr<engine::MainThreadQueue> mainThread);

    CloseBrowserHandler closeBrowserHandler;
    /// Kept, never called.
    UrlHandler urlHandler;
    Redirect redirect;

    /// Logs "Redirecting to " and the address, then answers with `redirect` (every address
    /// passes when there is none).
    std::optional<std::string> redirectURL(const std::string& url) override;
    void closeBrowserView(int result) override;

private:
    std::shared_ptr<engine::MainThreadQueue> mainThread_;
};

}  // namespace OrvPlugin::WebView
