#pragma once
// The most heap an input's work held at once, counted by the sanitizer's
// allocation hooks: a reader whose memory is in proportion to its input for
// every shape keeps this within a small multiple of the input's bytes. Blocks
// freed during a measure that were allocated before it only lower the count
// (a measure may read low, never high).
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>

namespace fuzz {

namespace detail {
inline std::atomic<bool> heapMeasuring{false};
inline std::atomic<long long> heapLive{0};
inline std::atomic<long long> heapPeak{0};

inline void OnMalloc(const volatile void*, size_t size) {
    if (!heapMeasuring.load(std::memory_order_relaxed)) return;
    const long long live =
        heapLive.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
        static_cast<long long>(size);
    long long peak = heapPeak.load(std::memory_order_relaxed);
    while (live > peak && !heapPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

inline void OnFree(const volatile void* p) {
    if (!p || !heapMeasuring.load(std::memory_order_relaxed)) return;
    const size_t size = __sanitizer_get_allocated_size(const_cast<const void*>(p));
    heapLive.fetch_sub(static_cast<long long>(size), std::memory_order_relaxed);
}
}  // namespace detail

// Measures from construction to Peak(); one at a time.
class PeakHeap {
public:
    PeakHeap() {
        static const bool installed = [] {
            __sanitizer_install_malloc_and_free_hooks(&detail::OnMalloc, &detail::OnFree);
            return true;
        }();
        (void)installed;
        detail::heapLive = 0;
        detail::heapPeak = 0;
        detail::heapMeasuring = true;
    }
    ~PeakHeap() { detail::heapMeasuring = false; }
    PeakHeap(const PeakHeap&) = delete;
    PeakHeap& operator=(const PeakHeap&) = delete;

    size_t Peak() const { return static_cast<size_t>(detail::heapPeak.load()); }
};

}  // namespace fuzz
