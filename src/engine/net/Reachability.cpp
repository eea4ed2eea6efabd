/*
 * Answers from the last known result while a HEAD request runs in the background. A finished probe
 * is collected only when someone asks, and its age counts from that query.
 */
#include "engine/net/Reachability.h"

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"

namespace engine {

Reachability::Reachability(Settings settings) : settings_(std::move(settings)) {}

NetworkReachability Reachability::internetReachability() {
    if (settings_.probeUrl.empty()) {
        if (!warned_) Log::Error("Reachability: no probe address set; reporting reachable");
        warned_ = true;
        return last_;
    }
    if (probe_ != nullptr && probe_->isDone()) {
        // An HTTP status of any kind proves the way out works; only a missing answer does not.
        bool answered = probe_->responseCode() > 0;
        last_ = answered ? NetworkReachability::ReachableViaLocalAreaNetwork
                         : NetworkReachability::NotReachable;
        answeredAt_ = Clock::now();
        ++answers_;
        valid_ = true;
        probe_.reset();
    }
    bool fresh = valid_ &&
                 Clock::now() - answeredAt_ < std::chrono::duration<double>(settings_.cacheSeconds);
    // With 30 cached seconds, a query at age 31 starts a probe but still returns the old answer.
    if (!fresh && probe_ == nullptr) {
        probe_ = WebRequest::Head(settings_.probeUrl);
        probe_->SetTimeout(settings_.timeoutSeconds);
        probe_->SetMaxBytes(64 * 1024);
        probe_->Send();
    }
    return last_;
}

// The last answer is still reported until a probe replaces it; one already running is not
// cancelled.
void Reachability::Invalidate() {
    valid_ = false;
}

}  // namespace engine
