// pacing_test.cpp - deadline arithmetic of the worker loops, and their stop.
#include <gtest/gtest.h>

#include <vector>

#include "sim/pacing.h"
#include "sim/worker_loops.h"

namespace {

using std::chrono::microseconds;
using clock_type = pass_schedule::clock;

const clock_type::time_point t0{};

// One pass: when it ended, and the deadline the schedule gives for the next
// one (both in microseconds after t0, period 1000).
struct pass_times {
    long end;
    long next;
};

struct schedule_case {
    const char* name;
    std::vector<pass_times> passes;
};

const schedule_case schedule_cases[] = {
    {"on time, the deadlines keep to the grid whatever each pass costs",
     {{200, 1000}, {1400, 2000}, {2150, 3000}}},
    {"a sleep that woke three periods late: the missed passes follow at once",
     {{100, 1000}, {4100, 2000}, {4150, 3000}, {4200, 4000}, {4250, 5000}}},
    {"a pass held up for three periods: the passes it cost follow at once",
     {{100, 1000}, {4900, 2000}, {4950, 3000}, {5000, 4000}, {5050, 5000}, {5100, 6000}}},
    {"a backlog just inside the catch-up limit is still made up",
     {{100, 1000}, {101000, 2000}}},
    {"a stall past the catch-up limit is not made up: restart from its end",
     {{100, 1000}, {110100, 110100}, {110200, 111100}}},
    {"a pass held up past the catch-up limit: restart from its end",
     {{100, 1000}, {130000, 130000}, {130010, 131000}}},
};

TEST(pass_schedule, makes_up_lost_passes_but_not_long_stalls)
{
    for (const schedule_case& c : schedule_cases) {
        SCOPED_TRACE(c.name);
        pass_schedule schedule(microseconds(1000), t0);
        for (const pass_times& p : c.passes)
            EXPECT_EQ(schedule.next_deadline(t0 + microseconds(p.end)), t0 + microseconds(p.next))
                << "pass ending at " << p.end;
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
