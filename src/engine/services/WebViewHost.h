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
    virtual ~IWebViewHost() = default;
    /// Loads `url` out of sight, asking `callback->redirectURL` before this and every later
    /// navigation of the page. False (with `why`) when the host cannot show pages at all; the
    /// caller then opens the address elsewhere.
    virtual bool Load(const std::string& url, std::shared_ptr<WebViewCallback> callback,
                      std::string& why) = 0;
    /// Shows the loaded page over the game.
    virtual void Display() = 0;
    /// Hides the page and forgets its callback; nothing more is asked of it.
    virtual void Close() = 0;
    /// Navigates the page as a followed link does (the redirect hook is asked first).
    virtual void FollowLink(const std::string& url) = 0;
    /// True while a page is shown.
    virtual bool isShown() const = 0;
};

/// The one rule of what a web view shows, shared by every host (the desktop's window and the
/// headless stand-in alike): a web page (http or https), or a page shipped in the game's data
/// (an address under `shippedPages`, "file://<data folder>/", that neither climbs out of it
/// nor hides a step in escapes). Anything else (file, data, javascript, blob, mailto, tel,
/// ftp, ...) is the game's to open, not the page's: false with `why`.
bool WebViewMayShow(const std::string& url, const std::string& shippedPages, std::string& why);
/// "file://" and the game's data folder, resolved, with a closing "/"; empty without one.
std::string ShippedPagesPrefix();

/// The platform's host; null leaves the game without one (pages then open in the system browser).
void SetWebViewHost(IWebViewHost* host);
IWebViewHost* GetWebViewHost();

}  // namespace engine
