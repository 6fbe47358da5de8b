// test_watchdog.h - ends a GL test run that hangs.  A test still running
// after its time limit is named on standard error and the process exits
// with a failure, so a deadlock (a draw and a mover each waiting for the
// other) shows as a red test with a reason, not as a stuck run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

class test_watchdog : public testing::EmptyTestEventListener {
public:
    explicit test_watchdog(std::chrono::seconds limit);
    ~test_watchdog() override;
    test_watchdog(const test_watchdog&) = delete;
    test_watchdog& operator=(const test_watchdog&) = delete;

    void OnTestStart(const testing::TestInfo& test) override;
    void OnTestEnd(const testing::TestInfo& test) override;

private:
    void watch();
    [[noreturn]] void fail_hung_test() const;

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The running test's full name; empty between tests.
    std::string running_;
    // Tests started so far: tells the watch that the one it timed ended.
    std::uint64_t started_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};
