// pacing_test.cpp - deadline arithmetic of the worker loops, and their stop.
#include <gtest/gtest.h>

#include "sim/pacing.h"
#include "sim/worker_loops.h"

namespace {

using std::chrono::microseconds;
using clock_type = pass_schedule::clock;

const clock_type::time_point t0{};

TEST(pass_schedule, deadlines_advance_one_period_per_pass_whatever_the_wake_up_delay)
{
    pass_schedule schedule(microseconds(1000), t0);
    // Passes end at varying times, each woken late; the deadlines keep to
    // the grid so the late wake-ups do not add up.
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(200)), t0 + microseconds(1000));
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(1400)), t0 + microseconds(2000));
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(2150)), t0 + microseconds(3000));
}

TEST(pass_schedule, a_pass_ending_past_its_deadline_goes_on_at_once_and_is_absorbed)
{
    pass_schedule schedule(microseconds(1000), t0);
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(1500)), t0 + microseconds(1000));
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(1700)), t0 + microseconds(2000));
}

TEST(pass_schedule, an_overrun_of_a_whole_period_is_not_made_up)
{
    pass_schedule schedule(microseconds(1000), t0);
    // Ends exactly one period past its deadline: restart from now.
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(2000)), t0 + microseconds(2000));
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(2100)), t0 + microseconds(3000));
    // A long stall: no burst of catch-up passes afterwards.
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(50000)), t0 + microseconds(50000));
    EXPECT_EQ(schedule.next_deadline(t0 + microseconds(50010)), t0 + microseconds(51000));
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
