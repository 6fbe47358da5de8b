// pacing.cpp - deadline arithmetic of the worker loops.
#include "sim/pacing.h"

std::atomic<int> shutdown_flag{0};

pass_schedule::pass_schedule(std::chrono::microseconds period, clock::time_point start)
    : period_(period), deadline_(start + period)
{
}

pass_schedule::clock::time_point pass_schedule::next_deadline(clock::time_point pass_end)
{
    const clock::time_point due = deadline_;
    if (pass_end - due >= period_) {
        deadline_ = pass_end + period_;
        return pass_end;
    }
    deadline_ += period_;
    return due;
}
