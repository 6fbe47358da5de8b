// pacing_test.cpp - deadline arithmetic of the worker loops, and their stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "sim/pacing.h"
#include "sim/thread_slice.h"
#include "sim/worker_loops.h"

namespace {

using std::chrono::microseconds;
using clock_type = pass_schedule::clock;

const clock_type::time_point t0{};

// One pass: when it ended, and the deadline the schedule gives for the next
// one (both in microseconds after t0, period 1000).  A deadline at or before
// the end means the next pass follows at once.
struct pass_times {
    long end;
    long next;
};

struct schedule_case {
    const char* name;
    std::vector<pass_times> passes;
};

const schedule_case schedule_cases[] = {
    {"a short pass waits for the rest of its period, on the grid whatever it cost",
     {{200, 1000}, {1400, 2000}, {2150, 3000}}},
    {"a pass ending less than a period late goes on at once, and the grid holds",
     {{1500, 1000}, {1700, 2000}, {2100, 3000}}},
    {"ending exactly a period late is not made up: at once, then a fresh period",
     {{2000, 2000}, {2100, 3000}, {3050, 4000}}},
    {"an overrun of several periods: one pass at once, then a fresh period",
     {{100, 1000}, {4100, 4100}, {4150, 5100}, {5200, 6100}}},
    {"a long stall is followed by no run of passes",
     {{100, 1000}, {50000, 50000}, {50010, 51000}, {51020, 52000}}},
};

TEST(pass_schedule, keeps_the_period_and_never_makes_up_a_pass)
{
    for (const schedule_case& c : schedule_cases) {
        SCOPED_TRACE(c.name);
        pass_schedule schedule(microseconds(1000), t0);
        for (const pass_times& p : c.passes)
            EXPECT_EQ(schedule.next_deadline(t0 + microseconds(p.end)), t0 + microseconds(p.next))
                << "pass ending at " << p.end;
    }
}

TEST(pass_schedule, late_wake_ups_do_not_add_up_over_a_thousand_passes)
{
    pass_schedule schedule(microseconds(1000), t0);
    clock_type::time_point wake = t0;
    for (int pass = 0; pass < 1000; ++pass) {
        // Woken up to 0.3 ms late, and a pass of 0.1 to 0.5 ms.
        const auto late = microseconds(pass * 37 % 300);
        const auto cost = microseconds(100 + pass * 53 % 400);
        wake = schedule.next_deadline(wake + late + cost);
    }
    EXPECT_EQ(wake, t0 + microseconds(1000 * 1000));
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

// What the kernel reports for the calling thread: its slice in ns (0 when
// it keeps the default) and its nice value.
struct thread_schedule {
    std::uint64_t slice_ns;
    int nice;
};

thread_schedule read_thread_schedule()
{
    struct {
        std::uint32_t size;
        std::uint32_t policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime;
        std::uint64_t deadline;
        std::uint64_t period;
    } attr{};
    EXPECT_EQ(syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0), 0);
    return {attr.runtime, attr.nice};
}

// Custom slices for ordinary threads came with Linux 6.12.
bool kernel_grants_slices()
{
    utsname name{};
    uname(&name);
    int major = 0;
    int minor = 0;
    std::sscanf(name.release, "%d.%d", &major, &minor);
    return major > 6 || (major == 6 && minor >= 12);
}

TEST(thread_slice, the_thread_gets_the_short_slice_and_keeps_its_nice_value)
{
    if (!kernel_grants_slices())
        GTEST_SKIP() << "this kernel has no custom slices";
    thread_schedule before{};
    thread_schedule after{};
    std::thread worker([&] {
        const auto thread = static_cast<id_t>(syscall(SYS_gettid));
        ASSERT_EQ(setpriority(PRIO_PROCESS, thread, 3), 0);
        before = read_thread_schedule();
        request_short_slice(worker_slice);
        after = read_thread_schedule();
    });
    worker.join();
    EXPECT_NE(before.slice_ns, 100000u);
    EXPECT_EQ(after.slice_ns, 100000u);
    EXPECT_EQ(after.nice, 3);
}

}  // namespace
