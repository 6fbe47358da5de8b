// stats_line.cpp - figures of the last second, formatted and printed.
#include "app/stats_line.h"

#include <cstdio>
#include <mutex>

#include "game/fragment.h"
#include "game/projectile.h"
#include "sim/worker_loops.h"

namespace {

constexpr std::chrono::seconds stats_interval{1};

// Passes in `seconds` as a fraction of what the period allows.
double pass_ratio(std::uint64_t passes, double seconds, std::chrono::microseconds period)
{
    // A period of 10000 microseconds allows 100 passes in 1.0 second, so 99 passes give 0.99. A
    // loop that keeps its pace stays near 1.
    const double nominal = seconds * 1e6 / static_cast<double>(period.count());
    return static_cast<double>(passes) / nominal;
}

std::size_t count_shots()
{
    // The lock is held just long enough to copy the size, and count_debris takes its own lock
    // after this one is released, so the reporter never holds both.
    const lock_wait_guard guard(projectiles.lock, projectiles.lock_waits);
    return projectiles.locations.size();
}

std::size_t count_debris()
{
    const std::lock_guard guard(fragments.lock);
    return fragments.locations.size();
}

}  // namespace

std::string format_stats_line(const stats_figures& f)
{
    char line[256];
    // snprintf cuts the text at 255 characters and always terminates it, so extreme figures
    // shorten the line and cannot overrun the buffer.
    std::snprintf(line, sizeof line,
                  "stats fps=%.1f player=%.3f object=%.3f animation=%.3f collision=%.3f "
                  "shots=%zu debris=%zu max_lock_wait_ms=%.2f",
                  f.fps, f.player, f.object, f.animation, f.collision, f.shots, f.debris,
                  f.max_lock_wait_ms);
    return line;
}

stats_reporter::stats_reporter(bool enabled, clock::time_point start)
    : enabled_(enabled), since_(start)
{
    if (!enabled_)
        return;
    // The workers are already running when run_scene makes the reporter, so their counts so far
    // become the baseline and stay out of the first line.
    passes_ = read_passes();
    // The result is dropped on purpose: waits from before this point do not belong to the first
    // interval.
    projectiles.lock_waits.take_longest_wait_ns();
}

stats_reporter::pass_totals stats_reporter::read_passes()
{
    // The counters are loaded one after another while the workers run, so the four totals are not
    // from exactly the same instant.
    return {worker_passes.player_movement.load(), worker_passes.object_movement.load(),
            worker_passes.animation.load(), worker_passes.collision_detection.load()};
}

void stats_reporter::frame_done(clock::time_point now)
{
    if (!enabled_)
        return;
    ++frames_;
    if (now - since_ < stats_interval)
        return;
    // The interval ends with a frame, so it is usually a little over a second. Dividing by the
    // real length keeps the rates right: 31 frames in 1.02 seconds print as 30.4. It is at least 1
    // here, so no division by zero can occur.
    const double seconds = std::chrono::duration<double>(now - since_).count();
    // These totals also become the next baseline. Reading the counters again at the end would lose
    // the passes made in between.
    const pass_totals passes = read_passes();
    const stats_figures figures{
        static_cast<double>(frames_) / seconds,
        pass_ratio(passes.player - passes_.player, seconds, player_movement_period),
        pass_ratio(passes.object - passes_.object, seconds, object_movement_period),
        pass_ratio(passes.animation - passes_.animation, seconds, animation_period),
        pass_ratio(passes.collision - passes_.collision, seconds, collision_detection_period),
        count_shots(),
        count_debris(),
        static_cast<double>(projectiles.lock_waits.take_longest_wait_ns()) / 1e6,
    };
    std::puts(format_stats_line(figures).c_str());
    // Output to a pipe or file is buffered in blocks, so without the flush a reader would not get
    // each line as it is made.
    std::fflush(stdout);
    // Restarting from now means a long stall yields one line, not a burst of overdue ones.
    since_ = now;
    frames_ = 0;
    passes_ = passes;
}
