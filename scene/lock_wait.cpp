// lock_wait.cpp - try_lock fast path, counted and timed slow path.
#include "scene/lock_wait.h"

#include <thread>

namespace {

using wait_clock = std::chrono::steady_clock;

constexpr std::chrono::microseconds yield_step{20};

void record_wait(lock_wait_record& record, std::int64_t waited_ns)
{
    std::atomic<std::int64_t>& longest = record.longest_wait_ns;
    std::int64_t seen = longest.load();
    // A failed exchange reloads seen, so the loop retries only while this wait is still longer:
    // with 300 against 200, another thread storing 500 first ends it.
    while (waited_ns > seen && !longest.compare_exchange_weak(seen, waited_ns)) {
    }
}

}  // namespace

lock_wait_guard::lock_wait_guard(std::mutex& lock, lock_wait_record& record) : lock_(lock)
{
    if (lock_.try_lock()) {
        record.acquisitions.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    const wait_clock::time_point start = wait_clock::now();
    // Raised before blocking so that yield_to_waiters sees this thread, and lowered only once the
    // lock is held.
    record.waiting.fetch_add(1);
    lock_.lock();
    record.acquisitions.fetch_add(1, std::memory_order_relaxed);
    record.waiting.fetch_sub(1);
    const auto waited = wait_clock::now() - start;
    record_wait(record, std::chrono::duration_cast<std::chrono::nanoseconds>(waited).count());
}

lock_wait_guard::~lock_wait_guard() { lock_.unlock(); }

// The caller must not hold the lock, or the waiters could not advance and the whole limit would
// pass.
void yield_to_waiters(const lock_wait_record& record, std::chrono::microseconds limit)
{
    if (record.waiting.load() == 0)
        return;
    const wait_clock::time_point deadline = wait_clock::now() + limit;
    // New arrivals can keep the count above zero, so the deadline bounds the loop; the last sleep
    // may run past it.
    while (record.waiting.load() > 0 && wait_clock::now() < deadline)
        std::this_thread::sleep_for(yield_step);
}
