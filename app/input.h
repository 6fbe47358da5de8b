// input.h - the GLFW input callbacks.  They run on the main thread inside
// glfwPollEvents and only record intent (keys, view angles) or fire a shot;
// the worker threads turn intent into motion.
#pragma once

struct GLFWwindow;

inline constexpr double mouse_sensitivity = 1000.0;  // pixels per radian
inline constexpr float jump_speed = 0.04f;           // per player pass
inline constexpr float jump_lift = 1.0f;

// W, A, S, D set and clear the movement intents; Space jumps while standing.
void key_callback(GLFWwindow* window, int key, int scancode, int action, int mods);

// Turns the view by the cursor's offset from the window centre and puts the
// cursor back at the centre.
void cursor_position_callback(GLFWwindow* window, double xpos, double ypos);

// Left press fires a plain shot, right press an exploding one.
void mouse_button_callback(GLFWwindow* window, int button, int action, int mods);

// The view turn of the cursor callback, without touching the window.
void turn_view(double xpos, double ypos);
