// render_priority_test.cpp - which threads are made nicer, by how much,
// which are left alone, and the start-up order that keeps the workers out
// of it.
#include "app/render_priority.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

pid_t this_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

int nice_of(pid_t thread)
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    EXPECT_EQ(errno, 0);
    return nice;
}

// A thread that runs `setup` on itself, then parks until the test ends, so
// the test can change and read it from outside.  Its nice value and policy
// are its own: the test's main thread is never touched.
class parked_thread {
public:
    explicit parked_thread(std::function<bool()> setup)
        : thread_([this, setup] {
              const bool ready = setup();
              std::unique_lock guard(mutex_);
              id_ = this_thread_id();
              ready_ = ready;
              started_ = true;
              changed_.notify_all();
              changed_.wait(guard, [this] { return leaving_; });
          })
    {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [this] { return started_; });
    }
    ~parked_thread()
    {
        {
            const std::lock_guard guard(mutex_);
            leaving_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    pid_t id() const { return id_; }
    // False when the setup was refused (a policy this user may not choose).
    bool ready() const { return ready_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool leaving_ = false;
    bool ready_ = false;
    pid_t id_ = 0;
    std::thread thread_;
};

bool set_nice(int nice) { return setpriority(PRIO_PROCESS, 0, nice) == 0; }

TEST(render_priority, lists_the_calling_thread_and_a_running_one)
{
    const parked_thread other([] { return true; });
    const std::vector<pid_t> threads = threads_of_this_process();
    EXPECT_NE(std::find(threads.begin(), threads.end(), this_thread_id()), threads.end());
    EXPECT_NE(std::find(threads.begin(), threads.end(), other.id()), threads.end());
}

struct nice_case {
    const char* name;
    int start;
    int expected;
};

void PrintTo(const nice_case& c, std::ostream* out) { *out << c.name; }

class normal_thread : public testing::TestWithParam<nice_case> {};

TEST_P(normal_thread, becomes_nicer_by_the_increment_up_to_the_nicest)
{
    const nice_case& c = GetParam();
    const parked_thread listed([&] { return set_nice(c.start); });
    const parked_thread unlisted([&] { return set_nice(c.start); });
    ASSERT_TRUE(listed.ready() && unlisted.ready());
    ASSERT_EQ(nice_of(listed.id()), c.start);
    lower_priority({listed.id()}, render_nice_increment);
    EXPECT_EQ(nice_of(listed.id()), c.expected);
    EXPECT_EQ(nice_of(unlisted.id()), c.start);
    EXPECT_EQ(sched_getscheduler(listed.id()), SCHED_OTHER);
}

INSTANTIATE_TEST_SUITE_P(render_priority, normal_thread,
                         testing::Values(nice_case{"from_0", 0, 5}, nice_case{"from_3", 3, 8},
                                         nice_case{"from_16_to_the_nicest", 16, 19},
                                         nice_case{"at_the_nicest", 19, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

struct policy_case {
    const char* name;
    int policy;
    int priority;
};

void PrintTo(const policy_case& c, std::ostream* out) { *out << c.name; }

class other_policy_thread : public testing::TestWithParam<policy_case> {};

// Someone who runs the game under another policy keeps it, and its nice
// value.
TEST_P(other_policy_thread, is_left_alone)
{
    const policy_case& c = GetParam();
    const parked_thread listed([&] {
        const sched_param param{c.priority};
        return set_nice(2) && sched_setscheduler(0, c.policy, &param) == 0;
    });
    if (!listed.ready())
        GTEST_SKIP() << "this user may not choose that policy";
    lower_priority({listed.id()}, render_nice_increment);
    EXPECT_EQ(sched_getscheduler(listed.id()), c.policy);
    EXPECT_EQ(nice_of(listed.id()), 2);
}

INSTANTIATE_TEST_SUITE_P(render_priority, other_policy_thread,
                         testing::Values(policy_case{"batch", SCHED_BATCH, 0},
                                         policy_case{"idle", SCHED_IDLE, 0},
                                         policy_case{"round_robin", SCHED_RR, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(render_priority, a_thread_gone_meanwhile_is_skipped)
{
    pid_t gone = 0;
    std::thread([&] { gone = this_thread_id(); }).join();
    const parked_thread listed([] { return set_nice(0); });
    lower_priority({gone, listed.id()}, render_nice_increment);
    EXPECT_EQ(nice_of(listed.id()), render_nice_increment);
}

// The game's start-up in a process of its own, since it lowers the calling
// thread for good: a renderer's thread that is there before, then the
// workers started in between.  Exits 0 when the workers keep the nice value
// the process started with and the threads listed before them are nicer,
// else 1 with the figures on standard error.
[[noreturn]] void start_up_and_exit()
{
    errno = 0;
    const int start = getpriority(PRIO_PROCESS, static_cast<id_t>(this_thread_id()));
    const parked_thread renderer([] { return true; });
    std::optional<parked_thread> worker;
    start_workers_above_drawing([&] { worker.emplace([] { return true; }); });
    const int drawing = std::min(start + render_nice_increment, nicest);
    const int caller_now = getpriority(PRIO_PROCESS, static_cast<id_t>(this_thread_id()));
    const int renderer_now = getpriority(PRIO_PROCESS, static_cast<id_t>(renderer.id()));
    const int worker_now = getpriority(PRIO_PROCESS, static_cast<id_t>(worker->id()));
    const bool right = errno == 0 && caller_now == drawing && renderer_now == drawing &&
                       worker_now == start;
    std::fprintf(stderr, "started at nice %d: caller %d and renderer %d (expected %d), worker %d "
                         "(expected %d)\n",
                 start, caller_now, renderer_now, drawing, worker_now, start);
    worker.reset();
    std::exit(right ? 0 : 1);
}

TEST(render_priority, workers_started_between_the_listing_and_the_lowering_keep_their_nice_value)
{
    if (nice_of(this_thread_id()) > nicest - render_nice_increment)
        GTEST_SKIP() << "started too nice to tell a lowered thread from one left alone";
    // A fresh process runs only this test: no thread of another is there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_up_and_exit(), testing::ExitedWithCode(0), "");
}

}  // namespace
