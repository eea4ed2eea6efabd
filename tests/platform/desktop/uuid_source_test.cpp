/*
 * Draws two identifiers and checks the form of the first and that the second differs from it.
 */
#include <gtest/gtest.h>

#include "engine/services/DeviceClock.h"
#include "platform/desktop/UuidSource.h"

namespace {

TEST(UuidSourceTest, LibuuidGivesDistinctRandomIdentifiers) {
    const std::string a = platform::desktop::NewRandomUuid();
    const std::string b = platform::desktop::NewRandomUuid();
    EXPECT_TRUE(engine::DeviceClock::IsIdentifier(a)) << a;
    // Index 14 is the version digit, after 8 digits, a dash, 4 digits and a dash; 4 means random.
    EXPECT_EQ(a[14], '4') << a;
    EXPECT_NE(a, b);
}

}  // namespace
