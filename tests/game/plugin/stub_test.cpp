/*
 * Checks that the stub's event record stays bounded by dropping the oldest events and counting
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/plugin/Stub.h"

namespace {

TEST(StubTest, KeepsTheNewestEventsAndCountsTheDropped) {
    OrvPlugin::Stub::ClearRecorded();
    const int events = 45001;
    for (int i = 0; i < events; ++i)
        OrvPlugin::Stub::LogEvent("Tapped " + std::to_string(i));
    const auto& kept = OrvPlugin::Stub::RecordedEvents();
    EXPECT_LE(kept.size(), 20000u);
    EXPECT_EQ(static_cast<long>(kept.size()) + OrvPlugin::Stub::RecordedDropped(), events);
    EXPECT_EQ(kept.back().name, "Tapped 45000");
    // Names are numbered from 0, so the oldest kept number equals the dropped count: with 20000 of
    // 45001 kept, 25001 are dropped and the front is "Tapped 25001".
    EXPECT_EQ(kept.front().name, "Tapped " + std::to_string(OrvPlugin::Stub::RecordedDropped()));
    OrvPlugin::Stub::ClearRecorded();
    EXPECT_TRUE(OrvPlugin::Stub::RecordedEvents().empty());
    EXPECT_EQ(OrvPlugin::Stub::RecordedDropped(), 0);
}

}  // namespace
