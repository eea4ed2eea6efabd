// Whether the internet answers: a short HEAD request to a configured address, cached for a while.
// The app wires it into Application::SetReachabilityProvider.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/services/Application.h"

namespace engine {

class WebRequest;

class Reachability {
public:
    struct Settings {
        std::string probeUrl;  // http(s); any HTTP answer counts as reachable
        double timeoutSeconds = 3.0;
        double cacheSeconds = 30.0;  // an answer younger than this is reused without probing
    };

    explicit Reachability(Settings settings);

    /// The last known answer, and a new probe in the background when that answer is older than
    /// `cacheSeconds` and none is running. Until the first probe answers (and without a probe
    /// address) it reports ReachableViaLocalAreaNetwork, so start-up code still tries the
    /// network; every network use fails softly anyway. Main thread; answers arrive with frames.
    NetworkReachability internetReachability();
    /// Forgets the cached answer so the next query probes again.
    void Invalidate();
    bool probing() const { return probe_ != nullptr; }
    /// Number of probes answered so far.
    int answers() const { return answers_; }

private:
    using Clock = std::chrono::steady_clock;
    Settings settings_;
    std::shared_ptr<WebRequest> probe_;
    NetworkReachability last_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    Clock::time_point answeredAt_{};
    int answers_ = 0;
    bool valid_ = false;
    bool warned_ = false;
};

}  // namespace engine
