// display_faults_test.cpp - once the game watches its display, each fault
// Xlib reports ends the process with the game's own red line and status 1:
// a request on the game's window after it was destroyed, a request on a
// window that never was, and the connection cut under it.  Each fault runs
// in a child process, whose console is sent to the stream the check reads.
#include "app/display_faults.h"

#include <regex>
#include <string>

// Before Xlib, whose macros (None among them) clash with its names.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "gl_fixture.h"

namespace {

constexpr int lost_display_status = 1;
// No client of a fresh server is given this id.
constexpr Window no_such_window = 0x1fffff;

std::string pattern(const char* text)
{
    return std::regex_replace(std::string(text), std::regex(R"([.*+?^${}()|\[\]\\])"), R"(\$&)");
}

struct display_faults_test : gl_test {
    void SetUp() override
    {
        gl_test::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }

    // In the child: watch the test window, with stdout where the death
    // test reads.
    static Display* watched()
    {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        watch_display(test_window());
        return glfwGetX11Display();
    }
};

TEST_F(display_faults_test, the_game_window_destroyed)
{
    EXPECT_EXIT(
        {
            Display* display = watched();
            const Window window = glfwGetX11Window(test_window());
            XDestroyWindow(display, window);
            XMapWindow(display, window);
            XSync(display, False);
        },
        testing::ExitedWithCode(lost_display_status), pattern(display_window_lost_text));
}

TEST_F(display_faults_test, another_protocol_error)
{
    EXPECT_EXIT(
        {
            Display* display = watched();
            XMapWindow(display, no_such_window);
            XSync(display, False);
        },
        testing::ExitedWithCode(lost_display_status),
        "Display error: BadWindow .*, terminating");
}

TEST_F(display_faults_test, the_connection_cut)
{
    EXPECT_EXIT(
        {
            Display* display = watched();
            shutdown(ConnectionNumber(display), SHUT_RDWR);
            XSync(display, False);
        },
        testing::ExitedWithCode(lost_display_status), pattern(display_connection_lost_text));
}

}  // namespace
