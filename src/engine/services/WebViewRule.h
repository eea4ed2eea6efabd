// What a web view may show, one rule for every host: the game's own view (the desktop's page
// helper, a process of its own that links no engine code, hence inline here) and the headless
// stand-in alike.
#pragma once

#include <cctype>
#include <string>

namespace engine {

/// A web page (http or https), or a page shipped in the game's data (an address under
/// `shippedPages`, "file://<data folder>/", that neither climbs out of it nor hides a step in
/// escapes). Anything else (file, data, javascript, blob, mailto, tel, ftp, ...) is the game's
/// to open, not the page's: false with `why`.
inline bool WebViewMayShow(const std::string& url, const std::string& shippedPages,
                           std::string& why) {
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

/// True for an address a web view runs in the page at once when it is handed one, without
/// asking where to go ("javascript:"): refused before it gets there.
inline bool WebViewRunsWithoutAsking(const std::string& url) {
    const size_t colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "javascript";
}

}  // namespace engine
