// stop_signals.h - SIGINT, SIGTERM and SIGHUP close the game.
//
// Ctrl-C in the terminal, a kill, a logout: the handler only records the
// signal.  The render loop sees it after the frame in progress and closes
// as on the window's close request (workers joined, window destroyed), then
// the game ends by that same signal, default action restored, so its parent
// learns why.  Each handler is one-shot: a second signal while the game
// closes ends it at once.  Before the handlers go in (start-up, no workers
// yet) the signals keep their default action.
#pragma once

#include <array>
#include <csignal>
#include <string>

inline constexpr std::array<int, 3> stop_signal_numbers = {SIGINT, SIGTERM, SIGHUP};

// Installs the handlers, but for a signal the game was started ignoring.
void catch_stop_signals();
// The first stop signal received, or 0.
int stop_signal_received();
// The plain console line of a close on `signal`: "Closing on SIGTERM".
std::string stop_signal_text(int signal);
// After the game has closed: ends the process by `signal` as its default
// action would.
[[noreturn]] void end_by_signal(int signal);
