// thread_slice.cpp - sched_setattr with a custom slice for SCHED_OTHER.
#include "sim/thread_slice.h"

#include <cerrno>
#include <cstdint>

#include <sys/resource.h>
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

}  // namespace

void request_short_slice(std::chrono::microseconds slice)
{
    const pid_t thread = static_cast<pid_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno != 0)
        return;
    sched_attr attr{};
    attr.size = sizeof attr;
    attr.sched_policy = sched_other;
    attr.sched_nice = nice;
    attr.sched_runtime = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(slice).count());
    syscall(SYS_sched_setattr, 0, &attr, 0);
}
