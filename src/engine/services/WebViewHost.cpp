#include "engine/services/WebViewHost.h"

#include <filesystem>

#include "engine/services/Application.h"

namespace engine {

std::string ShippedPagesPrefix() {
    if (Application::dataPath().empty()) return {};
    // The same form as the addresses the game makes for its own pages (absolute, lexically
    // normal, links not followed), so that those always match.
    std::error_code ec;
    const auto data = std::filesystem::absolute(Application::dataPath(), ec).lexically_normal();
    if (ec) return {};
    std::string prefix = "file://" + data.string();
    if (prefix.back() != '/') prefix += '/';
    return prefix;
}

namespace {
IWebViewHost* installedHost = nullptr;
}

void SetWebViewHost(IWebViewHost* host) {
    installedHost = host;
}

IWebViewHost* GetWebViewHost() {
    return installedHost;
}

}  // namespace engine
