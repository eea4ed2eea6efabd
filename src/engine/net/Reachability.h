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
        /// False when every service the game talks to is on this machine (the shipped,
        /// offline settings): nothing is then probed, so no name is resolved and no socket
        /// opened, and the answer is always ReachableViaLocalAreaNetwork, since each service
        /// answers.
        bool servicesOnline = true;

        /// From the settings: "network.reachabilityProbe", "network.probeTimeoutSeconds", and
        /// whether a service setting ("moreApps.catalogueHost", "ads.serverUrl") names a
        /// server on the network.
        static Settings FromConfig();
    };
    /// True when `address` names a server on the network (http or https); a file address,
    /// a shipped file or an empty setting is not one.
    static bool IsNetworkAddress(const std::string& address);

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
