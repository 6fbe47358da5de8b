// game.h - start-up, the render loop and shutdown.
//
// Threads: the main thread owns the window and the OpenGL context; it alone
// makes GL calls, runs the input callbacks and draws.  window_width and
// window_height are main-thread only (the resize callback, the cursor
// callback and the render loop all run there).
#pragma once

inline constexpr float start_window_width = 2600.0f;
inline constexpr float start_window_height = 1550.0f;
inline constexpr const char* window_title = "Simple OpenGL 4.0+ Demo";

extern float window_width;
extern float window_height;

// What the game prints besides its own messages: the plain game nothing,
// its statistics build a statistics line once a second (app/stats_line.h).
enum class stats_output { none, every_second };

// The whole program: returns 0 after the window is closed, 1 when start-up
// fails.  Each build's main picks the statistics output; the game itself
// takes no arguments and reads no environment.
int run_game(stats_output stats);
