/*
 * Forwards loading, display and closing to a single `AndroidWV`, and shares with it the queue that
 * carries work to the main thread. The static functions sort addresses into store links and the
 * game's own pages. `StoreHosts` and `OwnPagesPrefix` read the settings and the data folder once;
 * `IsStoreLink` and `IsOwnPage` then work on those values alone, so they can answer on another
 * thread.
 */
#include "game/plugin/webview/WebViewManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Text.h"
#include "engine/services/Application.h"
#include "engine/services/Config.h"
#include "engine/services/WebViewHost.h"
#include "game/plugin/Utilities.h"

namespace OrvPlugin::WebView {

namespace {

/// "https://Play.Google.com:443/x" → "play.google.com"; "" when the address has no host.
std::string HostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    std::string rest = url.substr(scheme + 3);
    // The path is cut off before '@' is searched for, so an '@' in a path or query is not mistaken
    // for the end of a user name.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = rest.rfind('@'); at != std::string::npos) rest.erase(0, at + 1);
    // A host in square brackets contains colons of its own, so it is left whole, port included.
    if (!rest.empty() && rest.front() != '[') rest = rest.substr(0, rest.find(':'));
    return engine::Lower(rest);
}

}  // namespace

WebViewManager::WebViewManager()
    : webView(nullptr), mainThread_(std::make_shared<engine::MainThreadQueue>()) {
    // `webView` is declared before `mainThread_` and so is initialised first; the real object has
    // to wait for the body, where the queue exists.
    webView = AndroidWV(mainThread_);
}

void WebViewManager::loadWebView(const std::string& webURL, Redirect redir, UrlHandler handler) {
    webView.loadWebView(webURL, 0, std::move(redir), std::move(handler));
}

void WebViewManager::displayWebView() {
    webView.displayWebView();
}

void WebViewManager::closeWebView() {
    webView.closeWebView();
}

void WebViewManager::RunPendingCallbacks() {
    mainThread_->RunPending();
}

void WebViewManager::PostToMainThread(std::function<void()> task) {
    mainThread_->Post(std::move(task));
}

std::vector<std::string> WebViewManager::StoreHosts() {
    std::vector<std::string> hosts = engine::Config::GetStringList("webView.storeHosts");
    for (std::string& h : hosts)
        h = engine::Lower(h);
    // The defaults replace only an empty list; the host of `plugin.storeHost` is added in either
    // case, provided that the setting has a "://" for `HostOf` to find.
    if (hosts.empty()) hosts = {"play.google.com", "apps.apple.com", "www.amazon.com"};
    if (std::string store = HostOf(engine::Config::GetString("plugin.storeHost")); !store.empty())
        hosts.push_back(store);
    return hosts;
}

bool WebViewManager::IsStoreLink(const std::string& url,
                                 const std::vector<std::string>& storeHosts) {
    const std::string lower = engine::Lower(url);
    if (lower.rfind("market://", 0) == 0 || lower.rfind("itms-apps://", 0) == 0) return true;
    // The whole host must match an entry, so a subdomain of a listed host does not count.
    const std::string host = HostOf(url);
    return !host.empty() &&
           std::find(storeHosts.begin(), storeHosts.end(), host) != storeHosts.end();
}

std::string WebViewManager::OwnPagesPrefix() {
    const auto data = std::filesystem::absolute(engine::Application::dataPath()).lexically_normal();
    std::string prefix = Utilities::FileUrl(data);
    // The final slash keeps a sibling folder out: without it, "data" would also match "data2".
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    return prefix;
}

bool WebViewManager::IsOwnPage(const std::string& url, const std::string& ownPrefix) {
    if (url == engine::IWebViewHost::CLOSE_LINK) return true;
    // Escapes could hide a way up ("%2e%2e"); our pages need none.
    if (url.size() <= ownPrefix.size() || url.compare(0, ownPrefix.size(), ownPrefix) != 0)
        return false;
    // Only the part after the prefix is tested, so an escape within the data folder's own address
    // does no harm.
    const std::string_view rest = std::string_view(url).substr(ownPrefix.size());
    return rest.find("..") == std::string_view::npos && rest.find('%') == std::string_view::npos;
}

}  // namespace OrvPlugin::WebView
