// lock_starvation_test.cpp - the real collision loop with a pass made slow
// on purpose (a few hundred thousand shots stopped in a wall, struck again
// every pass, so every pass overruns its period), beside a thread that
// wants the projectiles' lock the way the render and movement threads do.
// That thread must get the lock between the passes, not after them all.
//
// Threads: the collision loop as in the game; "contender" takes the lock
// through lock_wait_guard in a loop and counts its acquisitions (atomic).
// The test thread only reads the two counts.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "game_state.h"
#include "sim/pacing.h"
#include "sim/worker_loops.h"

namespace {

using namespace std::chrono_literals;

constexpr int slow_shots = 300000;
constexpr std::uint64_t watched_passes = 20;

void contend(const std::atomic<bool>& running, std::atomic<std::uint64_t>& acquired)
{
    while (running) {
        {
            const lock_wait_guard guard(projectiles.lock, projectiles.lock_waits);
            ++acquired;
        }
        // Like a frame or a movement pass: come back for the lock soon.
        std::this_thread::sleep_for(100us);
    }
}

// Waits for the collision loop to reach a pass count: an event, not a time.
std::uint64_t wait_for_passes(std::uint64_t count)
{
    while (worker_passes.collision_detection.load() < count)
        std::this_thread::sleep_for(1ms);
    return worker_passes.collision_detection.load();
}

class lock_starvation : public game_state_test {};

TEST_F(lock_starvation, a_waiting_thread_gets_the_lock_between_overrun_collision_passes)
{
    test_block wall(glm::vec3(1000.0f), {{0, 0, 0}});
    scene_objects = {&projectiles, &wall};
    for (int i = 0; i < slow_shots; ++i)
        projectiles.add_shot(glm::vec3(static_cast<float>(i % 900) - 450.0f, 0.0f, 0.0f),
                             glm::vec3(0.0f), 1e9f, false);

    shutdown_flag = 0;
    std::atomic<bool> running{true};
    std::atomic<std::uint64_t> acquired{0};
    std::thread collision_detection_thread(collision_detection_loop);
    std::thread contender(contend, std::cref(running), std::ref(acquired));

    const std::uint64_t first = wait_for_passes(worker_passes.collision_detection.load() + 2);
    const std::uint64_t acquired_before = acquired.load();
    const std::uint64_t last = wait_for_passes(first + watched_passes);
    const std::uint64_t acquired_during = acquired.load() - acquired_before;

    running = false;
    contender.join();
    shutdown_flag = 1;
    collision_detection_thread.join();
    shutdown_flag = 0;

    // Each pass overran, so without yielding the loop would retake the lock
    // at once and the contender would wait for all of them.  With it, the
    // contender gets in after (nearly) every pass.
    EXPECT_GE(acquired_during, (last - first) / 2)
        << acquired_during << " acquisitions over " << (last - first) << " passes";
    EXPECT_EQ(wall.locations.size(), 1u);
}

}  // namespace
