#include "engine/services/WebViewHost.h"

#include <filesystem>

#include "engine/services/Application.h"

namespace engine {

std::string ShippedPagesPrefix() {
    if (Application::dataPath().empty()) return {};
    std::error_code ec;
    const auto data = std::filesystem::weakly_canonical(Application::dataPath(), ec);
    return ec ? std::string() : "file://" + data.string() + "/";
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
