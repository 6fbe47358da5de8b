// worker_threads.h - the four worker threads under one owner.
//
// Threads: the main thread starts the four and stops them.  Stopping sets
// shutdown_flag and joins all four, once, on whichever way out comes first:
// the end of the render loop, the owner's destructor while an exception
// unwinds, a fatal display error, or a call to exit() from anywhere (an
// atexit hook, which runs before any global the workers use is destroyed).
#pragma once

#include <thread>

class worker_threads {
public:
    // Starts the four loops in the game's order, above the drawing threads'
    // priority (app/render_priority.h).
    worker_threads();
    ~worker_threads();
    worker_threads(const worker_threads&) = delete;
    worker_threads& operator=(const worker_threads&) = delete;

    // Sets shutdown_flag and joins every worker not yet joined.
    void stop_and_join();

private:
    friend void stop_running_workers();
    // The joins, with owner_lock held.
    void stop_locked();

    std::thread player_movement_thread;
    std::thread object_movement_thread;
    std::thread animation_thread;
    std::thread collision_detection_thread;
};

// Stops and joins the workers of the owner alive now, if any: for the ways
// out that never reach the owner (a display error handler, exit()).
void stop_running_workers();
