// lock_wait.h - measured and yielding acquisition of an object's `lock`.
//
// The projectiles' lock is wanted by the render thread, the object movement
// thread, firing and the collision thread, which holds it for a whole pass.
// Every acquisition of it goes through lock_wait_guard: a free lock costs
// one try_lock; a taken one is waited for as a counted waiter and the wait
// is timed.  The passes that hold the lock over every shot first let the
// threads already waiting go ahead (yield_to_waiters), so a lock released
// at the end of an overrun pass is not taken straight back.
//
// Threads: any.  Every member of lock_wait_record is atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

// About one period of the 1 ms loops: the longest a whole-pass holder lets
// the waiters go first before it takes the lock in turn.
inline constexpr std::chrono::microseconds waiter_yield_limit{1000};

struct lock_wait_record {
    // Threads blocked in lock_wait_guard on this lock right now.
    std::atomic<int> waiting{0};
    // The longest blocked wait since someone last took the figure, in ns.
    std::atomic<std::int64_t> longest_wait_ns{0};
    // Every acquisition through lock_wait_guard so far: a test tells by it
    // how many times a holder took the lock, whoever won each race for it.
    std::atomic<std::uint64_t> acquisitions{0};

    // The longest wait since the last call, and starts a new period.
    std::int64_t take_longest_wait_ns() { return longest_wait_ns.exchange(0); }
};

class lock_wait_guard {
public:
    lock_wait_guard(std::mutex& lock, lock_wait_record& record);
    ~lock_wait_guard();
    lock_wait_guard(const lock_wait_guard&) = delete;
    lock_wait_guard& operator=(const lock_wait_guard&) = delete;

private:
    std::mutex& lock_;
};

// Before taking the lock for a long hold: while other threads wait for it,
// give them the chance to take it first, for at most `limit`.
void yield_to_waiters(const lock_wait_record& record,
                      std::chrono::microseconds limit = waiter_yield_limit);
