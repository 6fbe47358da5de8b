// stop_signals_test.cpp - a stop signal is recorded, not acted on; a second
// one acts at once; one ignored at start stays ignored; the game's end by a
// signal is a death by that signal.  Each case runs in a child process:
// handlers and the recorded signal are the process's own.
#include "app/stop_signals.h"

#include <csignal>

#include <gtest/gtest.h>

namespace {

constexpr int recorded_status = 0;
constexpr int wrong_status = 3;

class stop_signals_test : public testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(stop_signals_test, first_signal_is_recorded_and_the_second_kills)
{
    const int number = GetParam();
    EXPECT_EXIT(
        {
            catch_stop_signals();
            std::raise(number);
            if (stop_signal_received() != number)
                std::_Exit(wrong_status);
            std::raise(number);
            std::_Exit(wrong_status);
        },
        testing::KilledBySignal(number), "");
}

TEST_P(stop_signals_test, a_signal_ignored_at_start_stays_ignored)
{
    const int number = GetParam();
    EXPECT_EXIT(
        {
            std::signal(number, SIG_IGN);
            catch_stop_signals();
            std::raise(number);
            std::_Exit(stop_signal_received() == 0 ? recorded_status : wrong_status);
        },
        testing::ExitedWithCode(recorded_status), "");
}

TEST_P(stop_signals_test, the_game_ends_by_the_signal_it_closed_on)
{
    const int number = GetParam();
    EXPECT_EXIT(end_by_signal(number), testing::KilledBySignal(number), "");
}

INSTANTIATE_TEST_SUITE_P(signals, stop_signals_test, testing::ValuesIn(stop_signal_numbers),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(stop_signals, closing_lines_name_the_signal)
{
    EXPECT_EQ(stop_signal_text(SIGINT), "Closing on SIGINT");
    EXPECT_EQ(stop_signal_text(SIGTERM), "Closing on SIGTERM");
    EXPECT_EQ(stop_signal_text(SIGHUP), "Closing on SIGHUP");
}

}  // namespace
