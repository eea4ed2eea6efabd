/*
 * Shows the game's own HTML pages in the browser's frame and sends other addresses to a new tab.
 * Load, FollowLink and OnLink all lead to Navigate, which asks the callback for the final target
 * before PackagePage decides between frame and tab. Load only fills the frame; Display makes it
 * visible. The page script reports links and closing through the two C functions at the end, which
 * reach the host through `installed`.
 */
#include "platform/web/WebPageHost.h"

#include <emscripten.h>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/services/Application.h"
#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {
// The host constructed last receives the page's calls; null drops them.
WebPageHost* installed = nullptr;

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

WebPageHost::WebPageHost() {
    installed = this;
}

WebPageHost::~WebPageHost() {
    if (installed == this) installed = nullptr;
    if (shown_ || loaded_) wm_page_close();
}

bool WebPageHost::PackagePage(const std::string& url, std::string& file) {
    if (url.rfind("file://", 0) != 0) return false;
    std::string path, why;
    // Query and fragment are cut off before the address becomes a path, so `help.html?x=1#top` is
    // tested as `help.html`. `file` is written only on success.
    std::string bare = url.substr(0, url.find_first_of("?#"));
    if (!engine::FilePathFromUrl(bare, path, why)) return false;
    if (!EndsWith(path, ".html") && !EndsWith(path, ".htm")) return false;
    if (!engine::IsInsideFolder(path, engine::Application::dataPath())) return false;
    file = path;
    return true;
}

bool WebPageHost::Load(const std::string& url, std::shared_ptr<engine::WebViewCallback> callback,
                       std::string& why) {
    std::string file;
    if (!PackagePage(url, file)) {
        why = "only the game's own pages open in the page; " + url + " opens in a new tab";
        return false;
    }
    // Stored before Navigate, which asks it for the target and does nothing without one.
    callback_ = std::move(callback);
    Navigate(url);
    return true;
}

void WebPageHost::Navigate(const std::string& url) {
    // Asked before every navigation, the first one too, as the desktop's view does.
    std::optional<std::string> target = callback_ ? callback_->redirectURL(url) : url;
    if (!target || !callback_) return;  // caught (a store or "back" link), or closed meanwhile
    std::string file;
    if (PackagePage(*target, file)) {
        if (wm_page_load(file.c_str()) == 0) {
            engine::Log::Error("Page: the page cannot show " + file);
            return;
        }
        loaded_ = true;
        engine::Log::Info("Page: " + *target + " shown in the page");
        return;
    }
    // Another site is not framed (it could not be kept from navigating); it gets a tab.
    if (!engine::Application::OpenURL(*target))
        engine::Log::Error("Page: " + *target + " could not be opened");
}

void WebPageHost::Display() {
    if (!loaded_) return;
    shown_ = true;
    wm_page_show();
}

void WebPageHost::Close() {
    callback_.reset();
    loaded_ = shown_ = false;
    wm_page_close();
}

void WebPageHost::FollowLink(const std::string& url) {
    Navigate(url);
}

void WebPageHost::OnLink(const std::string& url) {
    // A link reported after the frame was closed is dropped.
    if (shown_) Navigate(url);
}

void WebPageHost::OnClosed() {
    if (!shown_) return;
    // The callback is moved out and the state reset before the call, so a callback that loads
    // another page does not have it wiped afterwards.
    auto callback = std::move(callback_);
    callback_.reset();
    loaded_ = shown_ = false;
    wm_page_close();
    engine::Log::Info("Page: closed");
    if (callback) callback->closeBrowserView(0);
}

}  // namespace platform::web

extern "C" {
EMSCRIPTEN_KEEPALIVE void wm_page_on_link(const char* url) {
    if (platform::web::installed != nullptr) platform::web::installed->OnLink(url);
}
EMSCRIPTEN_KEEPALIVE void wm_page_on_closed() {
    if (platform::web::installed != nullptr) platform::web::installed->OnClosed();
}
}
