// pacing_test.cpp - deadline arithmetic of the worker loops, and their stop.
#include <gtest/gtest.h>

#include <vector>

#include "sim/pacing.h"
#include "sim/worker_loops.h"

namespace {

using std::chrono::microseconds;
using clock_type = pass_schedule::clock;

const clock_type::time_point t0{};

// One pass: when it started and ended, and the deadline the schedule gives
// for the next one (all in microseconds after t0, period 1000).
struct pass_times {
    long start;
    long end;
    long next;
};

struct schedule_case {
    const char* name;
    std::vector<pass_times> passes;
};

const schedule_case schedule_cases[] = {
    {"on time, the deadlines keep to the grid whatever each pass costs",
     {{0, 200, 1000}, {1000, 1400, 2000}, {2100, 2150, 3000}}},
    {"a sleep that woke three periods late: the missed passes follow at once",
     {{0, 100, 1000}, {4000, 4100, 2000}, {4100, 4150, 3000}, {4150, 4200, 4000},
      {4200, 4250, 5000}}},
    {"a backlog just inside the catch-up limit is still made up",
     {{0, 100, 1000}, {100900, 101000, 2000}}},
    {"a stall past the catch-up limit is not made up: restart from its end",
     {{0, 100, 1000}, {110000, 110100, 110100}, {110100, 110200, 111100}}},
    {"a pass that overran its whole period is not made up",
     {{0, 100, 1000}, {1000, 2000, 2000}, {2000, 2100, 3000}}},
    {"a long overrun: no burst of catch-up passes afterwards",
     {{0, 100, 1000}, {1000, 30000, 30000}, {30000, 30010, 31000}}},
};

TEST(pass_schedule, makes_up_late_wake_ups_but_not_overruns_or_long_stalls)
{
    for (const schedule_case& c : schedule_cases) {
        SCOPED_TRACE(c.name);
        pass_schedule schedule(microseconds(1000), t0);
        for (const pass_times& p : c.passes)
            EXPECT_EQ(schedule.next_deadline(t0 + microseconds(p.start), t0 + microseconds(p.end)),
                      t0 + microseconds(p.next))
                << "pass from " << p.start << " to " << p.end;
    }
}

TEST(worker_loops, every_loop_returns_once_the_shutdown_flag_is_set)
{
    shutdown_flag = 1;
    player_movement_loop();
    object_movement_loop();
    animation_loop();
    collision_detection_loop();
    shutdown_flag = 0;
}

TEST(worker_loops, run_paced_repeats_the_pass_until_shutdown)
{
    shutdown_flag = 0;
    int passes = 0;
    run_paced(microseconds(10), [&] {
        if (++passes == 5)
            shutdown_flag = 1;
    });
    shutdown_flag = 0;
    EXPECT_EQ(passes, 5);
}

}  // namespace
