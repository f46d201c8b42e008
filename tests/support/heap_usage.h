#pragma once

#include <QtGlobal>
#include <atomic>
#include <thread>

namespace testsupport {

// Bytes the process holds on its heap right now: live allocations only, so
// memory the allocator keeps for reuse (or the sanitizer's quarantine) does
// not count.
qint64 heapBytesInUse();

// The most the heap held while it ran: sampled on its own thread, so growth
// inside Qt's network thread or a long call on this one is seen too.
class HeapPeak {
public:
    HeapPeak();
    ~HeapPeak();
    HeapPeak(const HeapPeak&) = delete;
    HeapPeak& operator=(const HeapPeak&) = delete;

    // Stops sampling; the peak in bytes.
    qint64 stop();

private:
    std::atomic<bool> m_running{true};
    std::atomic<qint64> m_peak;
    std::thread m_thread;
};

} // namespace testsupport
