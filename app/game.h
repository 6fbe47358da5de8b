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

// The whole program: returns 0 after the window is closed, 1 when start-up
// fails.
int run_game();
