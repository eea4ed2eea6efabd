// Fire-and-forget tracker pings (impressions, progress, errors): an http(s) GET each, nothing
// read back, never retried. Requests in flight are kept until they end, so dropping one does
// not abort it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {
class WebRequest;
}

namespace platform::ads {

class TrackerPool {
public:
    /// Pings kept in flight at most; more are dropped (a document cannot flood the network).
    static constexpr size_t MAX_IN_FLIGHT = 64;
    static constexpr double TIMEOUT_SECONDS = 10.0;

    /// Pings each http(s) address, with [ERRORCODE] replaced by `errorCode` (when not 0) and
    /// [CACHEBUSTING] by a number; other schemes are skipped.
    void Fire(const std::vector<std::string>& urls, int errorCode = 0);
    /// Every address pinged since start, macros replaced.
    const std::vector<std::string>& fired() const { return fired_; }

private:
    std::vector<std::shared_ptr<engine::WebRequest>> inFlight_;
    std::vector<std::string> fired_;
    unsigned long counter_ = 0;
};

/// The scheme of an address in lower case ("http", "file", "data"); empty when it has none.
std::string UrlScheme(const std::string& url);

}  // namespace platform::ads
