/*
 * Keeps the installed host as a plain pointer that is never deleted here.
 */
#include "engine/services/WebViewHost.h"

namespace engine {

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
