// A small deterministic generator for the benchmarks, so every run builds and queries the same
// world.
#pragma once

#include <cstdint>

namespace bench {

struct Lcg {
    uint32_t state = 12345u;
    float Next() {  // [0, 1)
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

}  // namespace bench
