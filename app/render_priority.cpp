// render_priority.cpp - the process's threads from /proc, setpriority on
// those under SCHED_OTHER, and the order of the workers' start around it.
#include "app/render_priority.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string>

#include <sched.h>
#include <sys/resource.h>

std::vector<pid_t> threads_of_this_process()
{
    std::vector<pid_t> threads;
    // With an error code, a directory that cannot be opened gives an empty loop instead of an
    // exception, and then no thread's priority is changed.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        const std::string name = entry.path().filename().string();
        pid_t tid = 0;
        const auto [end, result] = std::from_chars(name.data(), name.data() + name.size(), tid);
        // The whole name must parse as a number, so one with trailing characters is left out.
        if (result == std::errc() && end == name.data() + name.size())
            threads.push_back(tid);
    }
    return threads;
}

void lower_priority(const std::vector<pid_t>& threads, int increment)
{
    for (const pid_t thread : threads) {
        // A thread that has ended gives -1 here, which also differs from SCHED_OTHER, so it is
        // skipped too.
        if (sched_getscheduler(thread) != SCHED_OTHER)
            continue;
        // -1 is a valid nice value as well as getpriority's error result, so only errno, cleared
        // first, tells them apart.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
        if (errno != 0)
            continue;
        // With an increment of 5, a nice value of 0 becomes 5, and 16 stops at 19 instead of
        // reaching 21.
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread), std::min(nice + increment, nicest));
    }
}

void start_workers_above_drawing(const std::function<void()>& start_workers)
{
    const std::vector<pid_t> drawing_threads = threads_of_this_process();
    start_workers();
    lower_priority(drawing_threads, render_nice_increment);
}
