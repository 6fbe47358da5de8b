// stats_line.h - the statistics line of the game's statistics build
// (fps_demo_stats): once a second, on standard output, the frames per
// second, each worker loop's passes in that second as a fraction of its
// nominal rate, the shots and pieces of debris in flight, and the longest
// wait for the projectiles' lock in that second.  Off, as in the plain
// build, the console output is exactly as without it.
//
// Threads: the reporter lives on the main thread and is fed by the render
// loop.  It reads the worker pass counters and the projectiles' lock wait
// record (atomics) and takes each counted object's lock to read its size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct stats_figures {
    double fps;
    double player;
    double object;
    double animation;
    double collision;
    std::size_t shots;
    std::size_t debris;
    double max_lock_wait_ms;
};

// "stats fps=27.9 player=0.998 ... max_lock_wait_ms=0.41", no newline.
std::string format_stats_line(const stats_figures& figures);

class stats_reporter {
public:
    using clock = std::chrono::steady_clock;

    // A disabled reporter does nothing at all.
    explicit stats_reporter(bool enabled, clock::time_point start = clock::now());

    // Counts one frame; once a second has passed since the last line,
    // prints the next one.
    void frame_done(clock::time_point now = clock::now());

private:
    struct pass_totals {
        std::uint64_t player;
        std::uint64_t object;
        std::uint64_t animation;
        std::uint64_t collision;
    };
    static pass_totals read_passes();

    bool enabled_;
    clock::time_point since_;
    std::uint64_t frames_ = 0;
    pass_totals passes_{};
};
