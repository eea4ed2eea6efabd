/*
 * Sends tracker addresses as GET requests and holds each request in a shared list until a later
 * call finds it done. The scheme test here also serves the advert loader, which uses it to decide
 * which addresses it accepts.
 */
#include "platform/ads/TrackerPool.h"

#include <algorithm>
#include <cctype>

#include "engine/net/WebRequest.h"

namespace platform::ads {

namespace {

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the macro cannot
    // loop. `from` must not be empty.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

}  // namespace

std::string UrlScheme(const std::string& url) {
    std::string scheme;
    for (char c : url) {
        if (c == ':') return scheme;
        const auto u = static_cast<unsigned char>(c);
        // Digits and signs count only after a first letter: "HTTPS:" gives "https", while "a/b:c"
        // stops at the slash and gives nothing.
        const bool ok = std::isalpha(u) ||
                        (!scheme.empty() && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
        scheme.push_back(static_cast<char>(std::tolower(u)));
    }
    return {};
}

void TrackerPool::Fire(const std::vector<std::string>& urls, int errorCode) {
    // Finished requests leave first, so only those still running count towards the limit.
    inFlight_.erase(std::remove_if(inFlight_.begin(), inFlight_.end(),
                                   [](const auto& r) { return r->isDone(); }),
                    inFlight_.end());
    for (std::string url : urls) {
        const std::string scheme = UrlScheme(url);
        if (scheme != "http" && scheme != "https") continue;
        // At the limit the rest of the list is dropped, not just this address.
        if (inFlight_.size() >= MAX_IN_FLIGHT) return;
        if (errorCode != 0) ReplaceAll(url, "[ERRORCODE]", std::to_string(errorCode));
        // A plain counter: a cache-buster only has to differ, never to identify anyone.
        ReplaceAll(url, "[CACHEBUSTING]", std::to_string(10000000 + (++counter_ % 90000000)));
        auto request = engine::WebRequest::Get(url);
        request->SetTimeout(TIMEOUT_SECONDS);
        request->SetMaxBytes(64u << 10);
        request->Send();
        inFlight_.push_back(std::move(request));
        fired_.push_back(std::move(url));
    }
}

}  // namespace platform::ads
