// The browser's web view: the game's own pages (files of the data package: the privacy policy,
// the promotion pages) shown in a frame over the canvas, sandboxed (no page script runs) and of
// the page's own origin, so every link followed on it is caught before it is followed: the
// redirect hook is asked as the desktop's web view asks it (store links and "back" links end
// there), a page of the package loads in the frame, and an outside page opens in a new tab.
// The frame has a close control; the back key closes it too. Everything happens on the main
// thread, between frames.
#pragma once

#include <memory>
#include <string>

#include "engine/services/WebViewHost.h"

namespace platform::web {

class WebPageHost final : public engine::IWebViewHost {
public:
    WebPageHost();
    ~WebPageHost() override;
    WebPageHost(const WebPageHost&) = delete;
    WebPageHost& operator=(const WebPageHost&) = delete;

    /// False (with `why`) for an address that is not a page of the data package: the caller
    /// then opens it in a new tab.
    bool Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
              std::string& why) override;
    void Display() override;
    void Close() override;
    void FollowLink(const std::string& url) override;
    bool isShown() const override { return shown_; }

    /// The file of a `file://` address when it is an HTML page inside the data folder.
    static bool PackagePage(const std::string& url, std::string& file);

    /// From the page: a link on the frame was followed (absolute address), or the frame was
    /// closed by its control or the back key.
    void OnLink(const std::string& url);
    void OnClosed();

private:
    void Navigate(const std::string& url);

    std::shared_ptr<engine::WebViewCallback> callback_;
    bool loaded_ = false;
    bool shown_ = false;
};

}  // namespace platform::web
