// display_faults.h - the game's answer when the X display fails under it.
//
// Xlib's own answer to a broken connection (the window killed, the server
// gone) or to a protocol error (the window destroyed by another client) is
// exit(1) from inside whichever call met it, with the workers still running
// and the console silent.  Here either ends the game cleanly: one red line,
// the workers stopped and joined, status 1, no destructor run against the
// dead display.
#pragma once

struct GLFWwindow;

inline constexpr const char* display_connection_lost_text =
    "Display lost: the connection to the X server broke, terminating\n";
inline constexpr const char* display_window_lost_text =
    "Display lost: the game's window was destroyed, terminating\n";

// Installs the handlers for the display `window` is on.  Call once the
// window and its context exist: creating them resets Xlib's error handler.
void watch_display(GLFWwindow* window);
