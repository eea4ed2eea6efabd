// The C allocator's entry points are replaced in the executable: glibc resolves every
// library's malloc to these, and they forward to glibc's own implementation. C++ new goes
// through malloc in libstdc++, so it is counted too.
//
// Under AddressSanitizer the sanitizer owns malloc, so only C++ new and delete are replaced
// there (every thread still counts, but C allocations go unseen).
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define WM_COUNT_NEW_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WM_COUNT_NEW_ONLY 1
#endif
#endif

namespace {
std::atomic<uint64_t> gAllocations{0};
std::atomic<bench::AllocationObserver> gObserver{nullptr};
thread_local bool gObserving = false;

inline void Count() {
    if (gObserving) return;
    const uint64_t n = gAllocations.fetch_add(1, std::memory_order_relaxed) + 1;
    if (const bench::AllocationObserver observer = gObserver.load(std::memory_order_relaxed)) {
        gObserving = true;
        observer(n);
        gObserving = false;
    }
}
}  // namespace

namespace bench {
uint64_t AllocationCount() {
    return gAllocations.load(std::memory_order_relaxed);
}
void SetAllocationObserver(AllocationObserver observer) {
    gObserver.store(observer, std::memory_order_relaxed);
}
}  // namespace bench

#if defined(WM_COUNT_NEW_ONLY)
// The replacements pair malloc with free; GCC sees only the new/free half once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    Count();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    Count();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    Count();
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
    Count();
    return __libc_realloc(p, size);
}
void* memalign(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    Count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr && size != 0) return ENOMEM;
    *out = p;
    return 0;
}
}
#endif
