// Counts heap allocations made anywhere in the process (our code, the C++ library, SDL and
// every other shared library, on every thread), so a benchmark or a test can show how many a
// frame makes. Linked into a program, it replaces the allocator's entry points of that program.
#pragma once

#include <cstdint>

namespace bench {

/// Allocations (malloc, calloc, realloc, aligned and C++ new) since the program started.
uint64_t AllocationCount();

/// Called on the allocating thread after each counted allocation (null: none), e.g. to print
/// a backtrace; allocations the observer makes itself are not counted or observed.
using AllocationObserver = void (*)(uint64_t count);
void SetAllocationObserver(AllocationObserver observer);

/// Allocations made while it lives.
class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t count() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};

}  // namespace bench
