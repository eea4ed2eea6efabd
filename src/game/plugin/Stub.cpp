#include "game/plugin/Stub.h"

#include "engine/core/RunRecord.h"
#include "engine/core/Time.h"

namespace OrvPlugin {

namespace {
// Bounded like the log: hours of play report tens of thousands of events.
constexpr size_t kMaxRecorded = 20000;
engine::RunRecord<AnalyticsEvent>& Recorded() {
    static engine::RunRecord<AnalyticsEvent> events{kMaxRecorded};
    return events;
}
}  // namespace

void Stub::LogEvent(const std::string& name, const std::vector<std::string>& parameters) {
    Recorded().Add({engine::Time::frameCount, name, parameters});
}

const std::vector<AnalyticsEvent>& Stub::RecordedEvents() {
    return Recorded().items();
}

long Stub::RecordedDropped() {
    return Recorded().dropped();
}

void Stub::ClearRecorded() {
    Recorded().Clear();
}

}  // namespace OrvPlugin
