// The analytics hook that play code reports notable events to. It sends nothing anywhere; it
// keeps a record of the events for the automation dump and for tests.
#pragma once

#include <string>
#include <vector>

namespace OrvPlugin {

struct AnalyticsEvent {
    long frame = 0;
    std::string name;
    /// Key and value in alternation.
    std::vector<std::string> parameters;
};

class Stub {
public:
    static void LogEvent(const std::string& name, const std::vector<std::string>& parameters = {});

    /// The newest 20 000 events reported since start (or the last ClearRecorded).
    static const std::vector<AnalyticsEvent>& RecordedEvents();
    /// How many older events were dropped.
    static long RecordedDropped();
    static void ClearRecorded();
};

}  // namespace OrvPlugin
