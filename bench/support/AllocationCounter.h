// Counts heap allocations made anywhere in the process (our code, the C++ library, SDL and
// every other shared library), so a benchmark can show how many a frame makes.
#pragma once

#include <cstdint>

namespace bench {

/// Allocations (malloc, calloc, realloc, aligned and C++ new) since the program started.
uint64_t AllocationCount();

/// Allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t count() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};

}  // namespace bench
