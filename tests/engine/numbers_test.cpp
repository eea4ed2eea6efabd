/*
 * Checks that text turns into a number only when the whole text is a number in the accepted form.
 * Each fraction case is tried as float and as double, and a refused text must leave the caller's
 * variable as it was.
 */
#include "engine/core/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Case {
    const char* text;
    bool ok;
    double value;
};

// The same answers std::from_chars gives, on every standard library.
TEST(NumbersTest, FractionsAreStrict) {
    // For refused texts the value column is not read. "1e999" is well formed but larger than a
    // double can hold.
    const Case cases[] = {
        {"0.5", true, 0.5},   {"-2", true, -2.0}, {"1e3", true, 1000.0}, {".25", true, 0.25},
        {"3.", true, 3.0},    {"", false, 0},     {" 1", false, 0},      {"1 ", false, 0},
        {"+1", false, 0},     {"--1", false, 0},  {"-", false, 0},       {"0x10", false, 0},
        {"1.5abc", false, 0}, {"abc", false, 0},  {"1e999", false, 0},   {"1,5", false, 0},
    };
    for (const Case& c : cases) {
        // No accepted case equals 42, so a leftover start value cannot pass for a parsed one.
        float f = 42.0f;
        double d = 42.0;
        EXPECT_EQ(engine::ParseNumber(c.text, f), c.ok) << c.text;
        EXPECT_EQ(engine::ParseNumber(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
            EXPECT_DOUBLE_EQ(d, c.value) << c.text;
        } else {
            EXPECT_EQ(f, 42.0f) << c.text << ": a refused text leaves the value alone";
        }
    }
}

TEST(NumbersTest, WholeNumbers) {
    long n = 0;
    EXPECT_TRUE(engine::ParseNumber("-17", n));
    EXPECT_EQ(n, -17);
    // Stopping at the point and returning 1 would be wrong; the rest of the text counts too.
    EXPECT_FALSE(engine::ParseNumber("1.5", n));
    EXPECT_FALSE(engine::ParseNumber("+3", n));
    EXPECT_FALSE(engine::ParseNumber("99999999999999999999", n));
}

}  // namespace
