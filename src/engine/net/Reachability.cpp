#include "engine/net/Reachability.h"

#include <cctype>

#include "engine/core/Log.h"
#include "engine/net/WebRequest.h"
#include "engine/services/Config.h"

namespace engine {

Reachability::Settings Reachability::Settings::FromConfig() {
    Settings s;
    s.probeUrl = Config::GetString("network.reachabilityProbe");
    s.timeoutSeconds = Config::GetNumber("network.probeTimeoutSeconds", 3.0);
    s.servicesOnline = false;
    for (const char* key : {"moreApps.catalogueHost", "ads.serverUrl"})
        s.servicesOnline = s.servicesOnline || IsNetworkAddress(Config::GetString(key));
    return s;
}

bool Reachability::IsNetworkAddress(const std::string& address) {
    std::string scheme;
    for (char c : address.substr(0, address.find(':')))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return address.find(':') != std::string::npos && (scheme == "http" || scheme == "https");
}

Reachability::Reachability(Settings settings) : settings_(std::move(settings)) {
    if (!settings_.servicesOnline)
        Log::Info("Reachability: every service is on this machine; nothing is probed");
}

NetworkReachability Reachability::internetReachability() {
    if (!settings_.servicesOnline) return NetworkReachability::ReachableViaLocalAreaNetwork;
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
    if (!fresh && probe_ == nullptr) {
        probe_ = WebRequest::Head(settings_.probeUrl);
        probe_->SetTimeout(settings_.timeoutSeconds);
        probe_->SetMaxBytes(64 * 1024);
        probe_->Send();
    }
    return last_;
}

void Reachability::Invalidate() {
    valid_ = false;
}

}  // namespace engine
