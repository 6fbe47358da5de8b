// render_priority.h - keeps the simulation's share of a saturated machine.
//
// The render thread and the rasteriser's threads can fill both cores, and
// a worker that wakes then waits for a core, maybe holding the
// projectiles' lock.  So the threads that draw run a few nice steps below
// the workers.  Nice values are inherited and an unprivileged thread may
// not lower its own again: the drawing threads are listed before the
// workers start and lowered once they run, so the workers keep the nice
// value the game was started with.  A thread under any policy but the
// normal one is left as it is.
#pragma once

#include <functional>
#include <vector>

#include <sys/types.h>

// How much nicer the drawing threads are than the workers.
inline constexpr int render_nice_increment = 5;
// The kernel's nicest value.
inline constexpr int nicest = 19;

// Every thread of this process, now.
std::vector<pid_t> threads_of_this_process();

// Raises each listed normal-policy thread's nice value by `increment`, at
// most to `nicest`.  Best effort: a thread gone meanwhile is skipped.
void lower_priority(const std::vector<pid_t>& threads, int increment);

// The start-up order: lists the threads there are now (the caller's and the
// renderer's), runs `start_workers`, then lowers the listed threads by
// render_nice_increment.  Lowered any earlier, the workers would inherit
// the caller's new nice value, and could not undo it.
void start_workers_above_drawing(const std::function<void()>& start_workers);
