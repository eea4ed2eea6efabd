// The game's random numbers: one seeded stream that gives the same sequence for a seed on every
// platform and standard library, so a headless run with --seed is reproducible.
#pragma once

#include <cstdint>

namespace engine {

/// A stream of its own (PCG32, the same numbers as `Random` for the same seed), for a feature
/// whose draws must not shift everybody else's: a run's other random choices stay what they
/// were whether it draws or not.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed);
    /// An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    uint32_t NextUInt();

private:
    uint64_t state_ = 0;
};

class Random {
public:
    /// Seed used at start and after Reset, unless the app passes --seed.
    static constexpr int DEFAULT_SEED = 0;

    /// Restarts the stream; the same seed always gives the same sequence.
    static void InitState(int seed);
    /// The seed of the last InitState (DEFAULT_SEED before any): a feature with a stream of its
    /// own seeds it from this, so that it too repeats with the run's seed.
    static int Seed();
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
