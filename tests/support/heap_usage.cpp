/*
 * Reads the bytes now live on the heap, from the sanitizer runtime or from the C library, and
 * records their peak. The sampling thread raises m_peak until stop() clears m_running and joins
 * it; the destructor calls stop() too.
 */
#include "support/heap_usage.h"

#include <chrono>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define SABLO_HEAP_FROM_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SABLO_HEAP_FROM_SANITIZER 1
#endif
#endif

#ifdef SABLO_HEAP_FROM_SANITIZER
// From the sanitizer runtime; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace testsupport {

qint64 heapBytesInUse() {
#ifdef SABLO_HEAP_FROM_SANITIZER
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // Large blocks are mapped on their own and counted apart.
    return static_cast<qint64>(info.uordblks + info.hblkhd);
#endif
}

HeapPeak::HeapPeak() : m_peak(heapBytesInUse()) {
    m_thread = std::thread([this] {
        while (m_running) {
            const qint64 now = heapBytesInUse();
            qint64 seen = m_peak;
            // A failed exchange reloads seen, so the loop ends once the stored peak is at least
            // now.
            while (now > seen && !m_peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

HeapPeak::~HeapPeak() {
    stop();
}

qint64 HeapPeak::stop() {
    m_running = false;
    // After the first join this is false, which makes a second stop() harmless.
    if (m_thread.joinable())
        m_thread.join();
    const qint64 now = heapBytesInUse();
    return std::max<qint64>(m_peak, now);
}

} // namespace testsupport
