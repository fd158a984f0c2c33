#pragma once
// Live heap bytes and the number of allocations, counted through a replaced global allocator. Include in exactly one file of a
// benchmark binary (each bench/*.cpp is its own binary).
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long long> g_liveBytes{0};
inline std::atomic<long long> g_allocations{0};  // every allocation ever made

// GCC cannot see that these replace the global pair and warns that free meets new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    g_liveBytes += static_cast<long long>(malloc_usable_size(p));
    ++g_allocations;
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
