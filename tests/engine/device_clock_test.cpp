/*
 * Checks the service that hands out the time and new identifiers, first with its built-in sources
 * and then with installed ones. The installed functions are shared static state, so they stay in
 * force until Reset.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/services/DeviceClock.h"

namespace {

using engine::DeviceClock;

TEST(DeviceClockTest, IdentifiersAreRandomVersionFourInTheirTextForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string id = DeviceClock::NewIdentifier();
        ASSERT_TRUE(DeviceClock::IsIdentifier(id)) << id;
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 50u);
    const unsigned char zero[16] = {};
    // The version and variant bits are forced in by the formatter, so even zero bytes yield a 4
    // and an 8 at positions 14 and 19.
    EXPECT_EQ(DeviceClock::FormatIdentifier(zero), "00000000-0000-4000-8000-000000000000");
    for (const char* bad :
         {"", "00000000-0000-4000-8000-00000000000", "00000000x0000-4000-8000-000000000000",
          "g0000000-0000-4000-8000-000000000000"})
        EXPECT_FALSE(DeviceClock::IsIdentifier(bad)) << bad;
}

TEST(DeviceClockTest, InstalledClockAndSourceWinUntilReset) {
    DeviceClock::SetClock([] { return std::time_t{42}; });
    DeviceClock::SetIdentifierSource([] { return std::string("fixed"); });
    EXPECT_EQ(DeviceClock::Now(), 42);
    EXPECT_EQ(DeviceClock::NewIdentifier(), "fixed");
    // One Reset drops both the clock and the identifier source.
    DeviceClock::Reset();
    EXPECT_GT(DeviceClock::Now(), 42);
    EXPECT_TRUE(DeviceClock::IsIdentifier(DeviceClock::NewIdentifier()));
}

}  // namespace
