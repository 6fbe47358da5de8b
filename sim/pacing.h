// pacing.h - the fixed-period loop shape every worker thread shares.
//
// One pass at a time: note the start, run the pass, note the end; a pass
// shorter than the period is followed by a sleep for the rest of it (until
// its start plus the period), a longer one by the next pass at once.
// Nothing carries over from one pass to the next, so a late wake-up or an
// overrun is lost, never made up.  The clock is the steady one: a change of
// the wall clock must not stretch or cut a pause.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// Set once by the main thread when the render loop ends; every worker loop
// tests it at the top of each pass.
extern std::atomic<int> shutdown_flag;

// How long to sleep after a pass that took `took`: the rest of the period,
// or zero when the pass took the whole period or longer.
constexpr std::chrono::nanoseconds pause_after(std::chrono::nanoseconds took,
                                               std::chrono::microseconds period)
{
    return took < period ? period - took : std::chrono::nanoseconds::zero();
}

// Repeats pass() every period until shutdown_flag is set, counting each
// finished pass in `passes` when given.  Clock is the steady clock but for
// tests that watch the loop's own readings.
template <typename Clock = std::chrono::steady_clock, typename Pass>
void run_paced(std::chrono::microseconds period, Pass pass,
               std::atomic<std::uint64_t>* passes = nullptr)
{
    while (shutdown_flag.load() == 0) {
        const typename Clock::time_point start = Clock::now();
        pass();
        if (passes != nullptr)
            passes->fetch_add(1);
        const typename Clock::time_point end = Clock::now();
        const std::chrono::nanoseconds pause = pause_after(end - start, period);
        if (pause > std::chrono::nanoseconds::zero())
            std::this_thread::sleep_for(pause);
    }
}
