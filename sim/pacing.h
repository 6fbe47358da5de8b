// pacing.h - the fixed-period loop shape every worker thread shares.
//
// Each pass is scheduled against a deadline that advances by one period per
// pass on the steady clock.  Passes lost while the thread could not run (on
// two busy cores the scheduler can hold it back for tens of milliseconds,
// in its sleep or in the middle of a pass) are made up by running them at
// once, up to catch_up_limit behind; a longer stall is not made up: the
// schedule restarts from its end.  A pass that itself took a whole period or
// more is followed by a short sleep rather than the next pass at once, so
// the threads waiting for a lock it released, or for the CPU, get in first.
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
    // deadline already past means "at once".
    clock::time_point next_deadline(clock::time_point pass_end);

private:
    std::chrono::microseconds period_;
    clock::time_point deadline_;
};

inline constexpr std::chrono::milliseconds catch_up_limit{100};
inline constexpr std::chrono::microseconds overrun_yield{50};

// Repeats pass() every period until shutdown_flag is set, counting each
// finished pass in `passes` when given.
template <typename Pass>
void run_paced(std::chrono::microseconds period, Pass pass,
               std::atomic<std::uint64_t>* passes = nullptr)
{
    pass_schedule schedule(period);
    while (shutdown_flag.load() == 0) {
        const pass_schedule::clock::time_point start = pass_schedule::clock::now();
        pass();
        if (passes != nullptr)
            passes->fetch_add(1);
        const pass_schedule::clock::time_point end = pass_schedule::clock::now();
        const pass_schedule::clock::time_point deadline = schedule.next_deadline(end);
        if (deadline > end)
            std::this_thread::sleep_until(deadline);
        else if (end - start >= period)
            std::this_thread::sleep_for(overrun_yield);
    }
}
