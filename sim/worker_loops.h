// worker_loops.h - the bodies of the four worker threads.
//
// Threads: main starts the four after every init has succeeded and joins
// them after setting shutdown_flag.  Each body is a thin paced loop around a
// pass function, which tests call directly one pass at a time.  No worker
// makes an OpenGL call; scene_objects is read-only while they run.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

inline constexpr std::chrono::microseconds player_movement_period{1000};
inline constexpr std::chrono::microseconds object_movement_period{1000};
inline constexpr std::chrono::microseconds animation_period{10000};
inline constexpr std::chrono::microseconds collision_detection_period{1000};

// Each worker names its thread as it starts (at most 15 characters).
inline constexpr const char* player_movement_thread_name = "player_movement";
inline constexpr const char* object_movement_thread_name = "object_movement";
inline constexpr const char* animation_thread_name = "animation";
inline constexpr const char* collision_detection_thread_name = "collision";

// Passes finished by each loop since start; read by the statistics line.
struct worker_pass_counts {
    std::atomic<std::uint64_t> player_movement{0};
    std::atomic<std::uint64_t> object_movement{0};
    std::atomic<std::uint64_t> animation{0};
    std::atomic<std::uint64_t> collision_detection{0};
};
extern worker_pass_counts worker_passes;

// Keeps the eye on the instance the player stands on, then moves every object.
void object_movement_pass();
// Animates every object.
void animation_pass();

void player_movement_loop();
void object_movement_loop();
void animation_loop();
void collision_detection_loop();
