// pacing_test.cpp - the worker loops' rule (sleep for the period less the
// pass, nothing carried over), watched through real loops, their stop, and
// the hints that wake a worker thread on time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "game_state.h"
#include "sim/pacing.h"
#include "sim/wake_hints.h"
#include "sim/worker_loops.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using steady = std::chrono::steady_clock;

constexpr microseconds period{1000};

struct pause_case {
    const char* name;
    microseconds took;
    microseconds pause;
};

void PrintTo(const pause_case& c, std::ostream* out) { *out << c.name; }

class one_pass_rule : public testing::TestWithParam<pause_case> {};

TEST_P(one_pass_rule, sleeps_the_rest_of_the_period_or_not_at_all)
{
    EXPECT_EQ(pause_after(GetParam().took, period), GetParam().pause);
}

INSTANTIATE_TEST_SUITE_P(
    pacing, one_pass_rule,
    testing::Values(pause_case{"an_instant_pass_sleeps_a_whole_period", microseconds(0), period},
                    pause_case{"a_short_pass_sleeps_the_rest", microseconds(300), microseconds(700)},
                    pause_case{"a_pass_just_short_sleeps_a_microsecond", microseconds(999),
                               microseconds(1)},
                    pause_case{"a_pass_of_exactly_the_period_goes_on_at_once", period,
                               microseconds(0)},
                    pause_case{"an_overrun_goes_on_at_once", microseconds(1500), microseconds(0)},
                    pause_case{"a_long_stall_goes_on_at_once", microseconds(50000),
                               microseconds(0)}),
    [](const auto& info) { return std::string(info.param.name); });

// The loop's own clock readings, in the order it made them: the start and
// the end of each pass.
std::vector<steady::time_point> readings;

struct recording_clock {
    using duration = steady::duration;
    using rep = steady::rep;
    using period = steady::period;
    using time_point = steady::time_point;
    static constexpr bool is_steady = true;
    static time_point now()
    {
        readings.push_back(steady::now());
        return readings.back();
    }
};

void busy_for(nanoseconds span)
{
    const steady::time_point until = steady::now() + span;
    while (steady::now() < until) {
    }
}

// Runs run_paced on this thread for one pass per entry of `costs`, each
// pass busy for its cost, and returns the passes' start and end readings.
struct pass_times {
    steady::time_point start;
    steady::time_point end;
};

std::vector<pass_times> run_passes(microseconds loop_period, const std::vector<microseconds>& costs)
{
    readings.clear();
    shutdown_flag = 0;
    std::size_t pass = 0;
    run_paced<recording_clock>(loop_period, [&] {
        busy_for(costs[pass]);
        if (++pass == costs.size())
            shutdown_flag = 1;
    });
    shutdown_flag = 0;
    std::vector<pass_times> times;
    for (std::size_t i = 0; i + 1 < readings.size(); i += 2)
        times.push_back({readings[i], readings[i + 1]});
    return times;
}

// The same pass is paced the same after any history: a late start, an
// overrun or a run of short passes before it changes nothing.
TEST(pacing, the_pause_depends_on_the_pass_alone_whatever_came_before)
{
    const std::vector<microseconds> costs = {microseconds(100), microseconds(1500),
                                             microseconds(100), microseconds(100),
                                             microseconds(2500), microseconds(100),
                                             microseconds(100)};
    const std::vector<pass_times> times = run_passes(period, costs);
    ASSERT_EQ(times.size(), costs.size());
    for (std::size_t i = 0; i + 1 < times.size(); ++i) {
        const steady::duration took = times[i].end - times[i].start;
        SCOPED_TRACE("pass " + std::to_string(i));
        if (took < period)
            EXPECT_GE(times[i + 1].start, times[i].start + period) << "a short pass slept short";
        else
            EXPECT_GE(times[i + 1].start, times[i].end);
        // Lower bound whatever this pass did: never sooner than a period
        // after the previous pass started, and nothing made up.
        EXPECT_GE(times[i + 1].start - times[i].start, period);
    }
}

// A long period, so that "at once" and "after a sleep" differ by far more
// than a busy machine's scheduling delays.
TEST(pacing, an_overrun_is_followed_at_once_and_the_next_pass_waits_a_whole_period)
{
    const milliseconds long_period{200};
    const std::vector<pass_times> times =
        run_passes(long_period, {milliseconds(10), milliseconds(300), milliseconds(10),
                                 milliseconds(10)});
    ASSERT_EQ(times.size(), 4u);
    // Generous: the sleep this rules out would last 200 ms.
    EXPECT_LT(times[2].start - times[1].end, milliseconds(100));
    EXPECT_GE(times[3].start, times[2].start + long_period);
    EXPECT_GE(times[1].start, times[0].start + long_period);
}

// A scene object that notes when each pass reaches it and leaves it, and
// overruns the period on one chosen pass.
struct probe_object : gameobject {
    void move() override
    {
        const steady::time_point entered = steady::now();
        if (entries.size() == overrun_pass)
            busy_for(overrun);
        entries.push_back(entered);
        exits.push_back(steady::now());
        if (entries.size() == passes_wanted)
            shutdown_flag = 1;
    }
    std::size_t overrun_pass = 0;
    nanoseconds overrun{0};
    std::size_t passes_wanted = 0;
    std::vector<steady::time_point> entries;
    std::vector<steady::time_point> exits;
};

// The median time between one pass start and the next.
nanoseconds median_gap(const std::vector<steady::time_point>& starts)
{
    std::vector<nanoseconds> gaps;
    for (std::size_t k = 1; k < starts.size(); ++k)
        gaps.push_back(starts[k] - starts[k - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    return gaps[gaps.size() / 2];
}

class real_loop : public game_state_test {};

TEST_F(real_loop, object_movement_loop_never_starts_a_pass_early_and_makes_nothing_up)
{
    probe_object probe;
    probe.passes_wanted = 300;
    probe.overrun_pass = 100;
    probe.overrun = microseconds(1500);
    scene_objects = {&probe};
    shutdown_flag = 0;
    const steady::time_point launched = steady::now();
    std::thread loop(object_movement_loop);
    loop.join();
    shutdown_flag = 0;
    ASSERT_EQ(probe.entries.size(), probe.passes_wanted);
    // Every pass starts at least a period after the one before, so pass k
    // reaches the probe no sooner than k periods after the thread began.
    for (std::size_t k = 0; k < probe.entries.size(); ++k)
        ASSERT_GE(probe.entries[k], launched + k * object_movement_period) << "pass " << k;
    // The overrun is not made up: the pass after the one that follows it
    // starts a whole period after that one, which began when it ended.
    const std::size_t j = probe.overrun_pass;
    EXPECT_GE(probe.exits[j] - probe.entries[j], probe.overrun);
    EXPECT_GE(probe.entries[j + 2], probe.exits[j] + object_movement_period);
    // Nor does it sleep longer than the rule says: the median gap between
    // pass starts stays near one period.  The median passes over a loaded
    // machine's late wake-ups; a loop that slept twice its period would
    // sit at two.
    EXPECT_LT(median_gap(probe.entries), object_movement_period * 3 / 2);
}

TEST(worker_loops, every_loop_returns_once_the_shutdown_flag_is_set)
{
    shutdown_flag = 1;
    // Each on a thread of its own, so this one keeps its scheduling.
    for (void (*loop)() : {player_movement_loop, object_movement_loop, animation_loop,
                           collision_detection_loop})
        std::thread(loop).join();
    shutdown_flag = 0;
}

// What the kernel reports for the calling thread.
struct thread_schedule {
    std::uint32_t policy;
    std::uint64_t slice_ns;  // the kernel's default unless one was asked for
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
    return {attr.policy, attr.runtime, attr.nice};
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

TEST(wake_hints, a_worker_thread_gets_the_smallest_timer_slack)
{
    constexpr int default_slack_ns = 50000;
    int slack_after = 0;
    std::thread worker([&] {
        ASSERT_EQ(prctl(PR_SET_TIMERSLACK, default_slack_ns, 0, 0, 0), 0);
        request_worker_wake_hints();
        slack_after = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    });
    worker.join();
    EXPECT_EQ(slack_after, smallest_timer_slack.count());
}

TEST(wake_hints, a_normal_thread_gets_the_short_slice_and_keeps_its_nice_value)
{
    if (!kernel_grants_slices())
        GTEST_SKIP() << "this kernel has no custom slices";
    thread_schedule before{};
    thread_schedule after{};
    std::thread worker([&] {
        const auto thread = static_cast<id_t>(syscall(SYS_gettid));
        ASSERT_EQ(setpriority(PRIO_PROCESS, thread, 3), 0);
        before = read_thread_schedule();
        request_worker_wake_hints();
        after = read_thread_schedule();
    });
    worker.join();
    // A thread inherits its creator's slice: only one that lacked the
    // short slice shows that the request gave it.
    EXPECT_NE(before.slice_ns, 100000u);
    EXPECT_EQ(after.policy, static_cast<std::uint32_t>(SCHED_OTHER));
    EXPECT_EQ(after.slice_ns, 100000u);
    EXPECT_EQ(after.nice, 3);
}

struct policy_case {
    const char* name;
    int policy;
    int priority;
};

void PrintTo(const policy_case& c, std::ostream* out) { *out << c.name; }

class other_policy : public testing::TestWithParam<policy_case> {};

// Someone who runs the game under another policy keeps it.
TEST_P(other_policy, a_thread_under_another_policy_keeps_it)
{
    const policy_case& c = GetParam();
    bool permitted = true;
    thread_schedule before{};
    thread_schedule after{};
    std::thread worker([&] {
        const sched_param param{c.priority};
        if (sched_setscheduler(0, c.policy, &param) != 0) {
            permitted = false;
            return;
        }
        before = read_thread_schedule();
        request_worker_wake_hints();
        after = read_thread_schedule();
    });
    worker.join();
    if (!permitted)
        GTEST_SKIP() << "this user may not choose that policy";
    EXPECT_EQ(after.policy, static_cast<std::uint32_t>(c.policy));
    EXPECT_EQ(after.slice_ns, before.slice_ns);
}

INSTANTIATE_TEST_SUITE_P(wake_hints, other_policy,
                         testing::Values(policy_case{"batch", SCHED_BATCH, 0},
                                         policy_case{"idle", SCHED_IDLE, 0},
                                         policy_case{"round_robin", SCHED_RR, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
