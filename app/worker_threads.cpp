// worker_threads.cpp - starting the four workers, and stopping them once
// whichever way the game ends.
//
// Threads: `running` and each owner's threads are guarded by `owner_lock`,
// held across the joins so that two ways out never join the same thread.
// The workers never take it.
#include "app/worker_threads.h"

#include <cstdlib>
#include <mutex>

#include "app/render_priority.h"
#include "sim/pacing.h"
#include "sim/worker_loops.h"

namespace {

std::mutex owner_lock;
worker_threads* running = nullptr;

// A thread that calls exit() itself cannot be joined by it; it is the one
// running the exit, so it is no longer among those running beside it.
void join_unless_self(std::thread& thread)
{
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

// Registered once, by the first owner: globals built before it (the scene's
// gameobjects among them) are destroyed only after it has run.
void register_exit_hook()
{
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(stop_running_workers); });
}

}  // namespace

worker_threads::worker_threads()
{
    register_exit_hook();
    const std::lock_guard<std::mutex> guard(owner_lock);
    start_workers_above_drawing([this] {
        player_movement_thread = std::thread(player_movement_loop);
        object_movement_thread = std::thread(object_movement_loop);
        animation_thread = std::thread(animation_loop);
        collision_detection_thread = std::thread(collision_detection_loop);
    });
    running = this;
}

worker_threads::~worker_threads() { stop_and_join(); }

void worker_threads::stop_and_join()
{
    const std::lock_guard<std::mutex> guard(owner_lock);
    stop_locked();
}

void worker_threads::stop_locked()
{
    shutdown_flag = 1;
    join_unless_self(player_movement_thread);
    join_unless_self(object_movement_thread);
    join_unless_self(animation_thread);
    join_unless_self(collision_detection_thread);
    if (running == this)
        running = nullptr;
}

void stop_running_workers()
{
    const std::lock_guard<std::mutex> guard(owner_lock);
    if (running != nullptr)
        running->stop_locked();
}
