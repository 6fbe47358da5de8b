// ways_out_test.cpp - the four workers are stopped and joined on every way
// the game can end while they run, before anything they use is destroyed:
// the owner's own stop, an exception unwinding past the owner, a display
// error handler's stop, and exit() from a library.  Each way runs in a
// child process of its own, with the real workers over the real gameplay
// objects.
#include "app/worker_threads.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/fragment.h"
#include "game/projectile.h"
#include "game/target.h"
#include "scene/gameobject.h"
#include "sim/worker_loops.h"

namespace {

constexpr int joined_status = 0;
constexpr int still_running_status = 42;

// Threads of this process that carry a worker's name.  Counting names, not
// threads: a sanitizer runs threads of its own.
std::size_t workers_alive()
{
    const std::set<std::string> names = {player_movement_thread_name, object_movement_thread_name,
                                          animation_thread_name, collision_detection_thread_name};
    std::size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && names.count(name) != 0)
            ++count;
    }
    return count;
}

// Destroyed among the globals at exit, after the exit hook: by then no
// worker may be left.
struct exit_witness {
    bool armed = false;
    ~exit_witness()
    {
        if (armed && workers_alive() != 0)
            _exit(still_running_status);
    }
} witness;

[[noreturn]] void end_child()
{
    _exit(workers_alive() == 0 ? joined_status : still_running_status);
}

// Every worker has finished at least one pass over the real objects.
void wait_until_every_worker_ran()
{
    while (worker_passes.player_movement == 0 || worker_passes.object_movement == 0 ||
           worker_passes.animation == 0 || worker_passes.collision_detection == 0)
        std::this_thread::yield();
}

constexpr float shot_lifetime = 1000.0f;

// The real objects, with a shot in flight for the movement and collision
// passes to work on.
void build_scene()
{
    scene_objects = {&projectiles, &targets, &fragments};
    projectiles.add_shot(glm::vec3(0.0f), glm::vec3(1.0f, 0.0f, 0.0f), shot_lifetime, false);
}

// The owner a way out that never returns leaves alive, as main's would be.
worker_threads* left_alive = nullptr;

worker_threads* start_workers()
{
    build_scene();
    left_alive = new worker_threads;
    wait_until_every_worker_ran();
    return left_alive;
}

struct way_out {
    const char* name;
    std::function<void()> leave;
};

const way_out ways_out[] = {
    {"owner_stops", [] {
         worker_threads* workers = start_workers();
         workers->stop_and_join();
         end_child();
     }},
    {"exception_unwinds_past_the_owner", [] {
         build_scene();
         try {
             worker_threads workers;
             wait_until_every_worker_ran();
             throw std::runtime_error("escaped the render loop");
         } catch (const std::runtime_error&) {
             end_child();
         }
     }},
    {"error_handler_stops_the_running_owner", [] {
         start_workers();
         stop_running_workers();
         end_child();
     }},
    {"exit_from_a_library", [] {
         start_workers();
         witness.armed = true;
         std::exit(joined_status);
     }},
};

void PrintTo(const way_out& way, std::ostream* out) { *out << way.name; }

class ways_out_test : public testing::TestWithParam<way_out> {};

TEST_P(ways_out_test, every_worker_is_joined_first)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(GetParam().leave(), testing::ExitedWithCode(joined_status), "");
}

INSTANTIATE_TEST_SUITE_P(ways, ways_out_test, testing::ValuesIn(ways_out),
                         [](const testing::TestParamInfo<way_out>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
