// stop_signals.cpp - the stop signals' one-shot handlers.
//
// Threads: the handler may run on any thread, so it stores one lock-free
// atomic and nothing else; the render loop reads it.
#include "app/stop_signals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_stop_signal(int signal)
{
    int none = 0;
    received.compare_exchange_strong(none, signal);
}

}  // namespace

void catch_stop_signals()
{
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : stop_signal_numbers) {
        // A signal ignored at start stays ignored: nohup must keep working.
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaction(signal, &action, nullptr);
    }
}

int stop_signal_received() { return received.load(); }

std::string stop_signal_text(int signal)
{
    const char* name = sigabbrev_np(signal);
    return std::string("Closing on ") + (name != nullptr ? std::string("SIG") + name : "a signal");
}

void end_by_signal(int signal)
{
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    // Only if the signal is blocked: end as it would have.
    std::_Exit(128 + signal);
}
