/*
 * Checks the hash and string helpers of engine/core/Text.h against fixed expected results.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Text.h"

namespace {

TEST(TextTest, Fnv1aMatchesTheReferenceValues) {
    struct Case {
        const char* text;
        uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xcbf29ce484222325ull},  // the offset basis itself
        {"a", 0xaf63dc4c8601ec8cull},
        {"foobar", 0x85944171f73967e8ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // FNV-1a xors each byte in before it multiplies; with the two steps swapped, the non-empty
        // rows would give other hashes.
        EXPECT_EQ(engine::Fnv1a64(c.text), c.hash);
    }
}

TEST(TextTest, EndsWithAndLower) {
    EXPECT_TRUE(engine::EndsWith("Kitchen.prefab.json", ".prefab.json"));
    EXPECT_TRUE(engine::EndsWith("a.svg", ""));
    EXPECT_FALSE(engine::EndsWith("svg", ".svg"));  // shorter than the tail
    // The comparison is case-sensitive, so a caller that wants to accept either case has to apply
    // Lower first.
    EXPECT_FALSE(engine::EndsWith("a.SVG", ".svg"));
    EXPECT_EQ(engine::Lower("HTTPS://Play.Google.COM/x?Id=A"), "https://play.google.com/x?id=a");
    EXPECT_EQ(engine::Lower("\xC3\x89t\xC3\xA9"), "\xC3\x89t\xC3\xA9");  // bytes above ASCII stay
}

}  // namespace
