// gl_callbacks.h - the graphics-side callbacks: OpenGL debug output and
// framebuffer resizes.  Both only report and keep the viewport in step.
#pragma once

#include <GL/glew.h>

struct GLFWwindow;

// Passes the driver's high (red) and medium (yellow) severity messages to the
// console; lower severities print nothing.  May run on a driver thread.
void GLAPIENTRY gl_debug_callback(GLenum source, GLenum type, GLuint id, GLenum severity,
                                  GLsizei length, const GLchar* message, const void* user_param);

// Stores the new framebuffer size, reports it and sets the viewport.
void framebuffer_size_callback(GLFWwindow* window, int width, int height);
