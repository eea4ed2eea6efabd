#include "engine/services/WebViewHost.h"

#include <cctype>
#include <filesystem>

#include "engine/services/Application.h"

namespace engine {

bool WebViewMayShow(const std::string& url, const std::string& shippedPages, std::string& why) {
    const size_t colon = url.find(':');
    std::string scheme;
    if (colon != std::string::npos)
        for (char c : url.substr(0, colon))
            scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0 &&
        url.size() > colon + 3)
        return true;
    if (!shippedPages.empty() && url.rfind(shippedPages, 0) == 0 &&
        url.find("..") == std::string::npos && url.find('%') == std::string::npos)
        return true;
    why = "not an http or https page";
    return false;
}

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
