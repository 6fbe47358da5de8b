// wake_hints.cpp - PR_SET_TIMERSLACK, and sched_setattr with a custom slice
// for a thread under SCHED_OTHER.
#include "sim/wake_hints.h"

#include <cstdint>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The kernel's struct sched_attr (first version); glibc has no wrapper.
struct sched_attr {
    std::uint32_t size;
    std::uint32_t sched_policy;
    std::uint64_t sched_flags;
    std::int32_t sched_nice;
    std::uint32_t sched_priority;
    std::uint64_t sched_runtime;  // for SCHED_OTHER: the slice, in ns
    std::uint64_t sched_deadline;
    std::uint64_t sched_period;
};

constexpr std::uint32_t sched_other = 0;
// The one flag passed back: the others (utilisation clamps) need the
// longer versions of the struct.
constexpr std::uint64_t sched_flag_reset_on_fork = 0x01;

}  // namespace

void request_timer_slack(std::chrono::nanoseconds slack)
{
    prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack.count()), 0, 0, 0);
}

void request_short_slice(std::chrono::microseconds slice)
{
    sched_attr attr{};
    if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0 ||
        attr.sched_policy != sched_other)
        return;
    attr.size = sizeof attr;
    attr.sched_flags &= sched_flag_reset_on_fork;
    attr.sched_runtime = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count());
    syscall(SYS_sched_setattr, 0, &attr, 0);
}

void request_worker_wake_hints()
{
    request_timer_slack(smallest_timer_slack);
    request_short_slice(worker_slice);
}
