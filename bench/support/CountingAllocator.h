#pragma once
// Counts the heap a piece of work holds at its peak: operator new/delete and
// libxml2's allocator are routed through counting wrappers (sizes as malloc
// reports them). Include in exactly one source file of a benchmark program
// and call InstallXmlCounting() before libxml2 allocates anything.
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pwmt::bench::memory {

inline std::atomic<bool> g_on{false};
inline std::atomic<std::int64_t> g_current{0}, g_peak{0};

inline void Add(void* p) {
    if (!p || !g_on.load(std::memory_order_relaxed)) return;
    const std::int64_t now = g_current.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)),
                                                 std::memory_order_relaxed) +
                             static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_peak.load(std::memory_order_relaxed);
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
inline void Remove(void* p) {
    if (p && g_on.load(std::memory_order_relaxed))
        g_current.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)),
                            std::memory_order_relaxed);
}

inline void* Malloc(std::size_t n) {
    void* p = std::malloc(n);
    Add(p);
    return p;
}
inline void Free(void* p) {
    Remove(p);
    std::free(p);
}
inline void* Realloc(void* p, std::size_t n) {
    Remove(p);
    void* q = std::realloc(p, n);
    Add(q ? q : (n ? p : nullptr));  // a failed realloc leaves the old block
    return q;
}
inline char* Strdup(const char* s) {
    const std::size_t n = std::strlen(s) + 1;
    auto* p = static_cast<char*>(Malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

inline void InstallXmlCounting() { xmlMemSetup(&Free, &Malloc, &Realloc, &Strdup); }

// The most heap fn held at once, beyond what was held when it started.
// Blocks freed inside fn that were taken before the count began are not
// counted either way (the count is on only while fn runs).
template <class F>
std::int64_t PeakBytes(F&& fn) {
    g_current = 0;
    g_peak = 0;
    g_on = true;
    fn();
    g_on = false;
    return g_peak.load();
}

}  // namespace pwmt::bench::memory

// Definitions, not declarations: this header goes in one source file only.
void* operator new(std::size_t n) {
    if (void* p = pwmt::bench::memory::Malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return pwmt::bench::memory::Malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return pwmt::bench::memory::Malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { pwmt::bench::memory::Free(p); }
void operator delete[](void* p) noexcept { pwmt::bench::memory::Free(p); }
void operator delete(void* p, std::size_t) noexcept { pwmt::bench::memory::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { pwmt::bench::memory::Free(p); }
