// thread_slice.h - asks the kernel to run the calling thread in short
// scheduler slices.
//
// The worker loops sleep through most of each period and must wake on time.
// On two cores shared with the render thread and the rasteriser's threads a
// woken loop can otherwise wait several milliseconds for its turn, and the
// passes of that time are lost: the schedule does not make them up.  Since
// Linux 6.12 a thread may ask for a shorter slice, which puts it first
// sooner after it wakes; no privilege is needed.
#pragma once

#include <chrono>

// The shortest slice the kernel grants.
inline constexpr std::chrono::microseconds worker_slice{100};

// Best effort and silent: a kernel that refuses or ignores the request
// leaves the thread as it was.  The thread's nice value is kept.
void request_short_slice(std::chrono::microseconds slice);
