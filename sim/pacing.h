// pacing.h - the fixed-period loop shape every worker thread shares.
//
// Each pass is scheduled against a deadline that advances by one period per
// pass on the steady clock, so the late wake-ups of individual sleeps are
// absorbed instead of adding up.  A pass that ends a whole period or more
// past its deadline is not made up: the schedule restarts from the end of
// that pass, and the next pass follows at once.  Nothing sleeps after an
// overrun; the collision pass lets the threads waiting for the projectiles'
// lock go first instead (yield_to_waiters).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// Set once by the main thread when the render loop ends; every worker loop
// tests it at the top of each pass.
extern std::atomic<int> shutdown_flag;

class pass_schedule {
public:
    using clock = std::chrono::steady_clock;

    explicit pass_schedule(std::chrono::microseconds period, clock::time_point start = clock::now());

    // The deadline of the next pass, given when the current one ended; a
    // deadline at or before pass_end means "at once".
    clock::time_point next_deadline(clock::time_point pass_end);

private:
    std::chrono::microseconds period_;
    clock::time_point deadline_;
};

// Repeats pass() every period until shutdown_flag is set, counting each
// finished pass in `passes` when given.
template <typename Pass>
void run_paced(std::chrono::microseconds period, Pass pass,
               std::atomic<std::uint64_t>* passes = nullptr)
{
    pass_schedule schedule(period);
    while (shutdown_flag.load() == 0) {
        pass();
        if (passes != nullptr)
            passes->fetch_add(1);
        const pass_schedule::clock::time_point end = pass_schedule::clock::now();
        const pass_schedule::clock::time_point deadline = schedule.next_deadline(end);
        if (deadline > end)
            std::this_thread::sleep_until(deadline);
    }
}
