// Where web pages are shown inside the game: a window of its own beside the game's (the desktop's
// is a WebKitGTK window on its own thread; headless runs have a page host that only answers
// through the callbacks). The native plug-in's web-view calls are served by the installed host.
// Callbacks come from the host's own thread, never the main thread.
#pragma once

#include <memory>
#include <string>

#include "engine/services/NativePlugin.h"

namespace engine {

class IWebViewHost {
public:
    /// The link of the game's own pages ("back to the game") that closes the view, as its close
    /// control does.
    static constexpr const char* CLOSE_LINK = "wobblemart-page:close";

    virtual ~IWebViewHost() = default;
    /// Loads `url` out of sight, asking `callback->redirectURL` before this and every later
    /// navigation of the page. False (with `why`) when the host cannot show pages at all; the
    /// caller then opens the address elsewhere.
    virtual bool Load(const std::string& url, std::shared_ptr<WebViewCallback> callback,
                      std::string& why) = 0;
    /// Shows the loaded page over the game; `isShown` is true from this call on.
    virtual void Display() = 0;
    /// Hides the page and forgets its callback; nothing more is asked of it.
    virtual void Close() = 0;
    /// Navigates the page as a followed link does (the redirect hook is asked first).
    virtual void FollowLink(const std::string& url) = 0;
    /// True while a page is shown: false again once it was closed, from the game or from the
    /// page's own window.
    virtual bool isShown() const = 0;
};

/// The platform's host; null leaves the game without one (pages then open in the system browser).
void SetWebViewHost(IWebViewHost* host);
IWebViewHost* GetWebViewHost();

}  // namespace engine
