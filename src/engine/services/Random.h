// The game's random numbers: one seeded stream that gives the same sequence for a seed on every
// platform and standard library, so a headless run with --seed is reproducible.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    /// Seed used at start and after Reset, unless the app passes --seed.
    static constexpr int DEFAULT_SEED = 0;

    /// Restarts the stream; the same seed always gives the same sequence.
    static void InitState(int seed);
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    /// A float in [minInclusive, maxInclusive]; reversed bounds give a value between them.
    static float Range(float minInclusive, float maxInclusive);
    /// A float in [0, 1], both ends included.
    static float value();
    /// The next raw 32 bits of the stream (identifiers, shuffles of whole words).
    static uint32_t NextUInt();

    /// Back to DEFAULT_SEED; for tests.
    static void Reset() { InitState(DEFAULT_SEED); }
};

}  // namespace engine
