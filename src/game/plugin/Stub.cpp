#include "game/plugin/Stub.h"

#include "engine/core/Time.h"

namespace OrvPlugin {

namespace {
std::vector<AnalyticsEvent>& Recorded() {
    static std::vector<AnalyticsEvent> events;
    return events;
}
}  // namespace

void Stub::LogEvent(const std::string& name, const std::vector<std::string>& parameters) {
    Recorded().push_back({engine::Time::frameCount, name, parameters});
}

const std::vector<AnalyticsEvent>& Stub::RecordedEvents() {
    return Recorded();
}

void Stub::ClearRecorded() {
    Recorded().clear();
}

}  // namespace OrvPlugin
