// The addresses every web view host is tried with, and whether it shows each: the desktop's
// window and the headless stand-in must answer alike.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct WebViewAddress {
    std::string url;
    bool shown;
};

/// `web` is a loopback page's folder ("http://127.0.0.1:PORT"), `shipped` the prefix of the
/// pages in the game's data ("file:///…/data/").
inline std::vector<WebViewAddress> WebViewAddresses(const std::string& web,
                                                    const std::string& shipped) {
    return {
        {web + "/other.html", true},
        {shipped + "page.html", true},
        {shipped + "../outside.html", false},
        {shipped + "%2e%2e/outside.html", false},
        {"file:///etc/hostname", false},
        {"data:text/html,<b>hello</b>", false},
        {"javascript:document.title='x'", false},
        {"blob:" + web + "/0c4e9e1a-2f6b-4d0e-9b1a-5a1f0d2c3b4a", false},
        {"mailto:someone@example.com", false},
        {"tel:+15555550100", false},
        {"ftp://127.0.0.1/file.txt", false},
    };
}

}  // namespace testsupport
