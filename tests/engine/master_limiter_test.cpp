/*
 * Feeds synthetic signals to MasterLimiter and checks the samples that Process rewrites in place.
 * Sines builds the interleaved stereo input and Peak measures how loud a buffer is before or after
 * limiting. The limiter carries its state from one Process call to the next, so a new one is built
 * for each independent signal, while the recovery test reuses one on purpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/audio/MasterLimiter.h"

using engine::MasterLimiter;

namespace {

constexpr int kRate = 48000;

// Interleaved stereo: `voices` sines of amplitude `amp` at slightly different pitches, summed.
std::vector<float> Sines(int frames, int voices, float amp) {
    // Two samples per frame; the cast comes before the multiplication so that it is done in
    // size_t.
    std::vector<float> s(static_cast<size_t>(frames) * 2);
    for (int f = 0; f < frames; ++f) {
        float x = 0.0f;
        // All voices start in phase and lie only 3 Hz apart, so their first crests nearly
        // coincide: six voices of 0.9 come close to 5.4.
        for (int v = 0; v < voices; ++v)
            x += amp * std::sin(2.0f * 3.14159265f * (440.0f + 3.0f * v) * f / kRate);
        s[2 * static_cast<size_t>(f)] = s[2 * static_cast<size_t>(f) + 1] = x;
    }
    return s;
}

// `from` counts samples, not frames. The result is 0 if nothing lies at or after it.
float Peak(const std::vector<float>& s, size_t from = 0) {
    float p = 0.0f;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max(p, std::abs(s[i]));
    return p;
}

TEST(MasterLimiterTest, QuietMixesPassUnchangedBesidesTheMasterGain) {
    MasterLimiter limiter(kRate);
    std::vector<float> s = Sines(4800, 1, 0.65f);
    // Process overwrites its buffer, so the input is copied first for the comparison.
    const std::vector<float> in = s;
    limiter.Process(s.data(), 4800, 2);
    for (size_t i = 0; i < s.size(); ++i)
        ASSERT_FLOAT_EQ(s[i], in[i] * MasterLimiter::MASTER_GAIN) << i;
}

TEST(MasterLimiterTest, NoPileUpReachesTheCeiling) {
    struct Row {
        const char* what;
        int voices;
        float amp;
    };
    const Row rows[] = {{"two full-scale clips at once", 2, 1.0f},
                        {"six loud clips", 6, 0.9f},
                        {"a runaway sum", 40, 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        MasterLimiter limiter(kRate);
        std::vector<float> s = Sines(9600, r.voices, r.amp);
        limiter.Process(s.data(), 9600, 2);
        EXPECT_LT(Peak(s), MasterLimiter::CEILING);
        EXPECT_LT(limiter.peak(), MasterLimiter::CEILING);
        // Limited, not silenced: it stays well above the threshold.
        EXPECT_GT(Peak(s), MasterLimiter::THRESHOLD);
    }
    // A single sample far over full scale (a broken clip) is caught too, in 16 bits as well.
    MasterLimiter limiter(kRate);
    // A single frame with no quieter lead-in: the limiter must already hold down the first frame
    // it sees, for both signs.
    float spike[2] = {50.0f, -50.0f};
    limiter.Process(spike, 1, 2);
    EXPECT_LT(std::abs(spike[0]), MasterLimiter::CEILING);
    short loud[4] = {32767, -32768, 32767, -32768};
    MasterLimiter limiter16(kRate);
    limiter16.Process(loud, 2, 2, 4.0f);
    // Each short widens to int, so std::abs(-32768) does not overflow. The + 1 allows a sample
    // equal to the truncated ceiling.
    for (short x : loud)
        EXPECT_LT(std::abs(x), static_cast<int>(MasterLimiter::CEILING * 32768.0f) + 1);
}

TEST(MasterLimiterTest, TheGainComesBackAfterALoudPassage) {
    MasterLimiter limiter(kRate);
    std::vector<float> loud = Sines(4800, 8, 1.0f);
    limiter.Process(loud.data(), 4800, 2);
    // Half a second of a quiet tune: it starts held down and ends untouched.
    std::vector<float> quiet = Sines(24000, 1, 0.6f);
    const std::vector<float> in = quiet;
    limiter.Process(quiet.data(), 24000, 2);
    // Sample 200 is frame 100, about 2 ms in. The sine is near -0.3 there, so the comparison is
    // not made at a zero crossing.
    EXPECT_LT(std::abs(quiet[200]), std::abs(in[200]) * MasterLimiter::MASTER_GAIN * 0.9f);
    // The last 2000 samples are 1000 frames, about nine cycles of 440 Hz, so both peaks include
    // full crests.
    const size_t tail = quiet.size() - 2000;
    EXPECT_NEAR(Peak(quiet, tail), Peak(in, tail) * MasterLimiter::MASTER_GAIN, 1e-4f);
}

TEST(MasterLimiterTest, TheCurveIsSmoothAndBounded) {
    EXPECT_FLOAT_EQ(MasterLimiter::Curve(0.3f), 0.3f);
    EXPECT_FLOAT_EQ(MasterLimiter::Curve(MasterLimiter::THRESHOLD), MasterLimiter::THRESHOLD);
    float last = MasterLimiter::THRESHOLD;
    // The levels grow geometrically (0.55, 0.825, 1.24 and so on to about 71). Neighbouring
    // outputs may be equal where the curve flattens, but may not fall.
    for (float level = 0.55f; level < 100.0f; level *= 1.5f) {
        const float out = MasterLimiter::Curve(level);
        EXPECT_GE(out, last) << level;
        EXPECT_LT(out, MasterLimiter::CEILING) << level;
        last = out;
    }
    // Garbage in the mix is silenced rather than passed to the device.
    MasterLimiter limiter(kRate);
    // NaN fails every ordered comparison, so a plain "too loud" test would let it through.
    float bad[2] = {std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()};
    limiter.Process(bad, 1, 2);
    EXPECT_EQ(bad[0], 0.0f);
    EXPECT_EQ(bad[1], 0.0f);
}

}  // namespace
