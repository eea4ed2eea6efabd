/*
 * Checks the engine's random service against known output, for repeatability, and for the bounds
 * and spread of integer, float and unit-interval draws. The generator's state belongs to Random
 * itself, so the fixture resets it before and after each test and no seed carries over. Because a
 * reset also fixes the seed, the statistical tests draw the same numbers on each run and do not
 * fail by chance.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <vector>

#include "engine/services/Random.h"

using namespace engine;

namespace {

class RandomTest : public ::testing::Test {
protected:
    void SetUp() override { Random::Reset(); }
    void TearDown() override { Random::Reset(); }
};

// Reseeds first, so the result depends on the seed alone and not on what was drawn before.
std::vector<uint32_t> Draw(int seed, int n) {
    Random::InitState(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(Random::NextUInt());
    return out;
}

// The generator is PCG32; its reference demo (seed 42, stream 54) prints these numbers, so any
// platform that disagrees has a broken build of the generator.
TEST_F(RandomTest, MatchesThePublishedPcg32Sequence) {
    // Only the seed is passed in, so the stream number has to be fixed inside Random for these
    // values to match.
    EXPECT_EQ(Draw(42, 6), (std::vector<uint32_t>{0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                                  0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}));
}

TEST_F(RandomTest, SameSeedSameSequenceAcrossMixedCalls) {
    auto run = [](int seed) {
        Random::InitState(seed);
        // A double holds each int and float exactly, so the two runs can be compared for strict
        // equality.
        std::vector<double> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(Random::Range(0, 10));
            out.push_back(Random::Range(1.5f, 2.5f));
            out.push_back(Random::value());
        }
        return out;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
    // A negative seed must not be folded onto its absolute value.
    EXPECT_NE(Draw(-1, 4), Draw(1, 4));
    // Draw reseeds itself, so this line says little about Reset; the draw below, made with no
    // InitState after Reset, shows that Reset restores the default seed.
    EXPECT_EQ(Draw(Random::DEFAULT_SEED, 4), (Random::Reset(), Draw(Random::DEFAULT_SEED, 4)));
    Random::Reset();
    uint32_t afterReset = Random::NextUInt();
    EXPECT_EQ(afterReset, Draw(Random::DEFAULT_SEED, 1)[0]);
}

TEST_F(RandomTest, IntRangeExcludesItsUpperBoundAndReachesEveryValue) {
    struct Case {
        int min, max;
    };
    // The widest case has 10 values, about 200 hits each in 2000 draws, so a value that is missing
    // means it cannot be reached. {7, 8} can only give 7, and the last case sits right at the top
    // of int.
    const Case cases[] = {{0, 2}, {0, 3}, {-5, 5}, {7, 8}, {-3, -1}, {INT_MAX - 2, INT_MAX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        std::map<int, int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = Random::Range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            ++seen[v];
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(c.max - c.min));
    }
}

TEST_F(RandomTest, IntRangeCoversTheWholeIntSpanWithoutOverflow) {
    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // The span is 4294967295, which does not fit an int, so computing max - min in int would
        // overflow.
        int v = Random::Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST_F(RandomTest, IntRangeIsEven) {
    std::map<int, int> counts;
    for (int i = 0; i < 30000; ++i)
        ++counts[Random::Range(0, 3)];
    // The standard deviation of each count is about 82, so 500 allows roughly six of them and
    // still catches a skewed mapping.
    for (const auto& [v, n] : counts)
        EXPECT_NEAR(n, 10000, 500) << v;
}

TEST_F(RandomTest, EmptyIntRangeGivesItsMinimum) {
    // A reversed integer range counts as empty and gives its first argument; it is not swapped as
    // the float overload does.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
    EXPECT_EQ(Random::Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST_F(RandomTest, FloatRangeStaysWithinItsInclusiveBounds) {
    struct Case {
        float min, max;
    };
    // {3, 1} is reversed on purpose. The distance between -3.4e38 and 3.4e38 is too large for a
    // float, so a plain min + t * (max - min) would give infinity. The last pair are neighbouring
    // floats, so both ends have to turn up.
    const Case cases[] = {{1.5f, 2.5f}, {0.15f, 0.25f},      {-1.0f, 1.0f},
                          {3.0f, 1.0f}, {-3.4e38f, 3.4e38f}, {1.0f, 1.0000001f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        float lo = std::min(c.min, c.max), hi = std::max(c.min, c.max);
        float smallest = hi, largest = lo;
        for (int i = 0; i < 2000; ++i) {
            float v = Random::Range(c.min, c.max);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        // Spread over the range, not stuck at one end.
        EXPECT_LE(smallest, lo + (hi - lo) * 0.05f);
        EXPECT_GE(largest, hi - (hi - lo) * 0.05f);
    }
    EXPECT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}

TEST_F(RandomTest, ValueIsWithinZeroAndOne) {
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        float v = Random::value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
    }
    // The mean of 10000 uniform draws has a standard deviation of about 0.003, so 0.02 is a wide
    // margin.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

}  // namespace
