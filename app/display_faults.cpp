// display_faults.cpp - Xlib's connection and protocol error handlers.
//
// Both run on the main thread, inside the GLFW or GLX call that met the
// fault; the workers make no window-system calls.  Neither handler returns:
// Xlib would exit() from under the workers if the connection one did.
#include "app/display_faults.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#define GLFW_EXPOSE_NATIVE_GLX
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>

#include "app/console.h"
#include "app/worker_threads.h"

namespace {

constexpr int fatal_status = 1;
constexpr int error_text_size = 256;

// The game's window and its GLX drawable: errors naming either mean the
// window is gone.
XID game_window = 0;
XID game_drawable = 0;

[[noreturn]] void end_game(const std::string& text)
{
    print_line(COLOUR_RED, text.c_str());
    stop_running_workers();
    std::fflush(nullptr);
    std::_Exit(fatal_status);
}

bool names_game_window(const XErrorEvent& error)
{
    return error.resourceid != 0 &&
           (error.resourceid == game_window || error.resourceid == game_drawable);
}

int on_connection_error(Display*) { end_game(display_connection_lost_text); }

int on_protocol_error(Display* display, XErrorEvent* error)
{
    if (names_game_window(*error))
        end_game(display_window_lost_text);
    char text[error_text_size] = {};
    XGetErrorText(display, error->error_code, text, error_text_size);
    end_game("Display error: " + std::string(text) + " (request " +
             std::to_string(error->request_code) + "." + std::to_string(error->minor_code) +
             "), terminating\n");
}

}  // namespace

void watch_display(GLFWwindow* window)
{
    game_window = glfwGetX11Window(window);
    game_drawable = glfwGetGLXWindow(window);
    XSetIOErrorHandler(on_connection_error);
    XSetErrorHandler(on_protocol_error);
}
