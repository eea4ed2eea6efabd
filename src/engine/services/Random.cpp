#include "engine/services/Random.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// PCG32 (XSH-RR, 64-bit state): small, fast, well tested, and defined by integer arithmetic
// alone, so every compiler gives the same numbers. The stream constant is the one of the
// reference demo, which lets tests compare against its published output.
constexpr uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr uint64_t STREAM = 54;
constexpr uint64_t INCREMENT = (STREAM << 1u) | 1u;

struct Generator {
    uint64_t state = 0;

    uint32_t Next() {
        uint64_t old = state;
        state = old * MULTIPLIER + INCREMENT;
        auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
        auto rot = static_cast<uint32_t>(old >> 59u);
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }

    void Seed(uint64_t seed) {
        state = 0;
        Next();
        state += seed;
        Next();
    }

    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
        // Reject the few low values that would make some results more likely than others.
        uint32_t threshold = (0u - span) % span;
        uint32_t r = 0;
        do {
            r = Next();
        } while (r < threshold);
        return static_cast<int>(static_cast<int64_t>(minInclusive) + r % span);
    }
};

Generator& G() {
    static Generator generator = [] {
        Generator g;
        g.Seed(static_cast<uint64_t>(static_cast<int64_t>(Random::DEFAULT_SEED)));
        return g;
    }();
    return generator;
}

int& CurrentSeed() {
    static int seed = Random::DEFAULT_SEED;
    return seed;
}

}  // namespace

int Random::Seed() {
    return CurrentSeed();
}

void Random::InitState(int seed) {
    CurrentSeed() = seed;
    // Sign-extend so that negative seeds are distinct from their unsigned look-alikes.
    G().Seed(static_cast<uint64_t>(static_cast<int64_t>(seed)));
}

uint32_t Random::NextUInt() {
    return G().Next();
}

int Random::Range(int minInclusive, int maxExclusive) {
    return G().Range(minInclusive, maxExclusive);
}

RandomStream::RandomStream(uint64_t seed) {
    Generator g;
    g.Seed(seed);
    state_ = g.state;
}

int RandomStream::Range(int minInclusive, int maxExclusive) {
    Generator g{state_};
    const int r = g.Range(minInclusive, maxExclusive);
    state_ = g.state;
    return r;
}

uint32_t RandomStream::NextUInt() {
    Generator g{state_};
    const uint32_t r = g.Next();
    state_ = g.state;
    return r;
}

float Random::value() {
    // Dividing by 2^32 − 1 reaches both 0 and 1 exactly.
    return static_cast<float>(static_cast<double>(G().Next()) / 4294967295.0);
}

float Random::Range(float minInclusive, float maxInclusive) {
    float t = value();
    if (!std::isfinite(minInclusive) || !std::isfinite(maxInclusive)) return minInclusive;
    double a = minInclusive;
    double b = maxInclusive;
    auto result = static_cast<float>(a + (b - a) * static_cast<double>(t));
    // Rounding to float must not step outside the bounds.
    return std::clamp(result, std::min(minInclusive, maxInclusive),
                      std::max(minInclusive, maxInclusive));
}

}  // namespace engine
