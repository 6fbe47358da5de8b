// stats_line_test.cpp - the statistics line: its exact form, and the
// figures of one second.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/stats_line.h"
#include "game_state.h"
#include "sim/worker_loops.h"

namespace {

using namespace std::chrono_literals;
using stats_clock = stats_reporter::clock;

// Pins the text of the statistics line and the way a reporter gathers its figures. The first test
// formats fixed figures; the others feed frame_done with times made up from t0, so no test has to
// sleep. Worker passes, shots, debris and lock waits come from shared state, which the fixture's
// base prepares for each test.
TEST(stats_line, has_exactly_the_documented_form)
{
    // Each figure would show a wrong precision or order: 27.94 prints as 27.9, 0.9971 as 0.997 and
    // 0.414 as 0.41.
    const stats_figures figures{27.94, 0.998, 0.9971, 1.0, 0.9994, 5123, 5300, 0.414};
    EXPECT_EQ(format_stats_line(figures),
              "stats fps=27.9 player=0.998 object=0.997 animation=1.000 collision=0.999 "
              "shots=5123 debris=5300 max_lock_wait_ms=0.41");
}

class stats_report : public game_state_test {
protected:
    const stats_clock::time_point t0{};

    static std::string printed(stats_reporter& reporter, stats_clock::time_point now)
    {
        testing::internal::CaptureStdout();
        reporter.frame_done(now);
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(stats_report, prints_the_figures_of_the_last_second_once_it_has_passed)
{
    stats_reporter reporter(true, t0);
    // These 27 frames end at 780 ms, inside the first second. The frame at t0 + 1s is the 28th,
    // hence fps=28.0.
    for (int frame = 0; frame < 27; ++frame)
        EXPECT_EQ(printed(reporter, t0 + 30ms * frame), "");
    // Passes print as a share of the full rate: 500 object passes give 0.500, while 100 animation
    // passes already give 1.000.
    worker_passes.player_movement += 998;
    worker_passes.object_movement += 500;
    worker_passes.animation += 100;
    worker_passes.collision_detection += 1000;
    for (int i = 0; i < 3; ++i)
        projectiles.add_shot(glm::vec3(0.0f), glm::vec3(0.0f), 10.0f, false);
    fragments.burst(100.0f, glm::vec3(0.0f), 0.01f);
    // In nanoseconds; the line shows 1.23 ms.
    projectiles.lock_waits.longest_wait_ns = 1'234'567;
    EXPECT_EQ(printed(reporter, t0 + 1s),
              "stats fps=28.0 player=0.998 object=0.500 animation=1.000 collision=1.000 "
              "shots=3 debris=100 max_lock_wait_ms=1.23\n");
    EXPECT_EQ(projectiles.lock_waits.longest_wait_ns, 0);  // a new second begins

    // The next line covers only the second after the first.
    EXPECT_EQ(printed(reporter, t0 + 1500ms), "");
    // Two frames fall in this second, at 1.5 s and 2 s. Passes and the longest wait start again
    // from zero, but shots and debris are the current list sizes and so stay.
    EXPECT_EQ(printed(reporter, t0 + 2s),
              "stats fps=2.0 player=0.000 object=0.000 animation=0.000 collision=0.000 "
              "shots=3 debris=100 max_lock_wait_ms=0.00\n");
}

TEST_F(stats_report, a_disabled_reporter_prints_nothing)
{
    stats_reporter reporter(false, t0);
    for (int second = 1; second <= 3; ++second)
        EXPECT_EQ(printed(reporter, t0 + std::chrono::seconds(second)), "");
}

}  // namespace
