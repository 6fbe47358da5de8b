// wake_hints.h - asks the kernel to wake the calling thread on time.
//
// The worker loops sleep through most of each period, and a late wake-up
// is a pass's time lost for good.  Two hints, neither of which changes the
// loops' rule:
// - the smallest timer slack, so a sleep is not stretched by the default
//   50 us the kernel may add to gather wake-ups;
// - short scheduler slices (Linux 6.12 and later, no privilege needed), so
//   on two cores shared with the render thread and the rasteriser's
//   threads a woken loop runs first sooner.  Only for a thread under the
//   normal policy: a thread someone runs under another (real-time, batch,
//   idle) keeps it.
// Both are best effort and silent: a kernel that refuses or ignores them
// leaves the thread as it was.
#pragma once

#include <chrono>

// The shortest slice the kernel grants.
inline constexpr std::chrono::microseconds worker_slice{100};
// The smallest timer slack there is; zero would mean "the default".
inline constexpr std::chrono::nanoseconds smallest_timer_slack{1};

void request_timer_slack(std::chrono::nanoseconds slack);
// Keeps the thread's nice value, flags and policy.
void request_short_slice(std::chrono::microseconds slice);
// Both of the above, as every worker thread asks them.
void request_worker_wake_hints();
