// test_watchdog.cpp - one thread that times each test against the limit.
#include "test_watchdog.h"

#include <cstdio>
#include <cstdlib>

test_watchdog::test_watchdog(std::chrono::seconds limit) : limit_(limit)
{
    // Starts in the body, once the mutex, condition and flags that watch() uses are constructed.
    thread_ = std::thread([this] { watch(); });
}

test_watchdog::~test_watchdog()
{
    {
        const std::lock_guard guard(mutex_);
        // Set under the mutex, so the change cannot fall between the watch's check and its wait,
        // where the notification would be lost.
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void test_watchdog::OnTestStart(const testing::TestInfo& test)
{
    {
        const std::lock_guard guard(mutex_);
        running_ = std::string(test.test_suite_name()) + "." + test.name();
        // If the next test starts before the watch wakes, running_ is filled again; the new count
        // still ends the old wait, giving that test its full limit.
        ++started_;
    }
    changed_.notify_all();
}

void test_watchdog::OnTestEnd(const testing::TestInfo&)
{
    {
        const std::lock_guard guard(mutex_);
        running_.clear();
    }
    changed_.notify_all();
}

void test_watchdog::watch()
{
    std::unique_lock hold(mutex_);
    while (!stopping_) {
        if (running_.empty()) {
            // A spurious wake only goes round the loop, which checks again.
            changed_.wait(hold);
            continue;
        }
        const std::uint64_t timed = started_;
        const bool moved_on = changed_.wait_for(hold, limit_, [&] {
            return stopping_ || started_ != timed || running_.empty();
        });
        // False only when the limit passed with the same test still running.
        if (!moved_on)
            fail_hung_test();
    }
}

// Called with the mutex held.  The hung test's threads still run, so no
// destructor may: the process ends at once.
void test_watchdog::fail_hung_test() const
{
    std::fprintf(stderr,
                 "[  FAILED  ] %s: still running after %lld s, hung (a deadlock?); "
                 "ending the test run\n",
                 running_.c_str(), static_cast<long long>(limit_.count()));
    std::fflush(stderr);
    std::_Exit(EXIT_FAILURE);
}
