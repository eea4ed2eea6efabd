// The web view of headless runs and tests: no page is drawn, but it answers as the desktop's
// WebKitGTK window does, and shows only what that window would (engine::WebViewMayShow). Before
// each navigation (the load, then every followed link) it asks the redirect hook from a worker
// thread of its own, follows the answer, and logs what it shows. The worker is joined at once, so a
// scripted run stays reproducible.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/services/WebViewHost.h"

namespace platform::headless {

class PageHost final : public engine::IWebViewHost {
public:
    bool Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
              std::string& why) override;
    void Display() override;
    void Close() override;
    void FollowLink(const std::string& url) override;
    bool isShown() const override;

    /// The address on the page now; empty when none is loaded.
    std::string currentUrl() const;

private:
    /// Asks the hook off the main thread and goes where it answers.
    void Navigate(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback);

    mutable std::mutex mutex_;
    std::shared_ptr<engine::WebViewCallback> callback_;
    std::string current_;
    std::string shippedPages_;
    bool shown_ = false;
};

}  // namespace platform::headless
