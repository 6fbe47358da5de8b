// gl_callbacks.cpp - OpenGL debug messages and framebuffer resizes.
#include "app/gl_callbacks.h"

#include <cstdio>

#include "app/console.h"
#include "app/game.h"

void GLAPIENTRY gl_debug_callback(GLenum, GLenum, GLuint, GLenum severity, GLsizei,
                                  const GLchar* message, const void*)
{
    // Low and notification severities match neither branch and are dropped. The two tests are
    // exact comparisons, not a threshold.
    if (severity == GL_DEBUG_SEVERITY_HIGH)
        print_line(COLOUR_RED, message);
    else if (severity == GL_DEBUG_SEVERITY_MEDIUM)
        print_line(COLOUR_YELLOW, message);
}

void framebuffer_size_callback(GLFWwindow*, int width, int height)
{
    // The frame's aspect ratio and the cursor's centre both come from these two values. A zero
    // height is stored as it is, since render_frame tests for it before dividing.
    window_width = static_cast<float>(width);
    window_height = static_cast<float>(height);
    std::printf("Window resized, now %f by %f\n", window_width, window_height);
    glViewport(0, 0, static_cast<GLsizei>(window_width), static_cast<GLsizei>(window_height));
}
