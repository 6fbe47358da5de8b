// pacing_bench.cpp - runs the four worker loops with the full scene for a
// few seconds and prints each loop's achieved passes per second as a
// fraction of its nominal rate, idle and beside a busy render thread.  For
// comparison it also runs the plain "sleep for the period less the pass"
// loop, whose sleeps' late wake-ups add up.
//
// Usage: pacing_bench [seconds per run, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/player.h"
#include "app/scene_setup.h"
#include "game/fragment.h"
#include "game/projectile.h"
#include "game/target.h"
#include "sim/collision_detection.h"
#include "sim/pacing.h"
#include "sim/player_movement.h"
#include "sim/worker_loops.h"

namespace {

using std::chrono::microseconds;
using steady = std::chrono::steady_clock;

struct worker_loop {
    const char* name;
    microseconds period;
    void (*pass)();
};

const worker_loop loops[] = {
    {"player_movement", player_movement_period, player_movement_pass},
    {"object_movement", object_movement_period, object_movement_pass},
    {"animation", animation_period, animation_pass},
    {"collision_detection", collision_detection_period, collision_detection_pass},
};

// The loop shape without a deadline: each sleep's lateness is lost.
void run_plain_sleep(microseconds period, const std::function<void()>& pass)
{
    while (shutdown_flag.load() == 0) {
        const auto start = steady::now();
        pass();
        std::this_thread::sleep_for(period - (steady::now() - start));
    }
}

// Keeps one core busy the way rendering does: lock, copy, compute.
void busy_render(const std::atomic<bool>& running)
{
    volatile float sink = 0.0f;
    while (running) {
        for (gameobject* object : scene_objects) {
            const std::lock_guard guard(object->lock);
            for (const glm::vec3& l : object->locations)
                sink = sink + l.x;
        }
        for (int i = 0; i < 200000; ++i)
            sink = sink * 0.5f + 1.0f;
    }
}

void run(bool deadline_pacing, bool with_render, double seconds)
{
    shutdown_flag = 0;
    std::vector<std::atomic<long>> counts(std::size(loops));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(loops); ++i) {
        const worker_loop loop = loops[i];
        std::atomic<long>& count = counts[i];
        auto counted = [loop, &count] {
            loop.pass();
            ++count;
        };
        threads.emplace_back([=] {
            if (deadline_pacing)
                run_paced(loop.period, counted);
            else
                run_plain_sleep(loop.period, counted);
        });
    }
    std::atomic<bool> rendering{with_render};
    std::thread render(busy_render, std::cref(rendering));

    const auto start = steady::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    shutdown_flag = 1;
    for (auto& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(steady::now() - start).count();
    rendering = false;
    render.join();

    std::printf("%-14s %-12s", deadline_pacing ? "deadline" : "plain sleep",
                with_render ? "busy render" : "idle");
    for (std::size_t i = 0; i < std::size(loops); ++i) {
        const double nominal = elapsed * 1e6 / static_cast<double>(loops[i].period.count());
        std::printf("  %s %.3f", loops[i].name, static_cast<double>(counts[i]) / nominal);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    reset_player_state();
    game_scene scene;
    assemble_scene(scene);
    std::printf("achieved passes per second / nominal, %.1f s per run\n", seconds);
    for (const bool with_render : {false, true}) {
        run(true, with_render, seconds);
        run(false, with_render, seconds);
    }
    return 0;
}
