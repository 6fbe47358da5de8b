// callbacks_test.cpp - the debug, resize and cursor callbacks driven through
// the real context and window.
#include <array>
#include <string>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/game.h"
#include "app/gl_callbacks.h"
#include "app/input.h"
#include "app/player.h"
#include "gl_fixture.h"

namespace {

// Paired with the application source, this id lets forward_to_game tell the inserted message from
// anything the driver reports by itself.
constexpr GLuint test_message_id = 4711;

// Sits between the driver and the game's callback to prove the message got
// through even when the game's callback prints nothing.
int deliveries = 0;

void GLAPIENTRY forward_to_game(GLenum source, GLenum type, GLuint id, GLenum severity,
                                GLsizei length, const GLchar* message, const void* user_param)
{
    // Counts the test's own message alone, so an unrelated driver message cannot turn the expected
    // count of 1 into 2. Unmatched messages are still forwarded below.
    if (source == GL_DEBUG_SOURCE_APPLICATION && id == test_message_id)
        ++deliveries;
    gl_debug_callback(source, type, id, severity, length, message, user_param);
}

// One row of the table: `text` is inserted at `severity`, and `printed` is the exact stdout
// expected, empty where the callback must stay silent. `label` becomes part of the test's name, so
// it must be unique and hold letters, digits and underscores only.
struct debug_case {
    const char* label;
    GLenum severity;
    const char* text;
    const char* printed;
};

class debug_callback_test : public gl_test, public testing::WithParamInterface<debug_case> {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone; without this test
        // the GL calls below would run without the set-up they rely on.
        if (HasFatalFailure())
            return;
        // The counter outlives a test, so a count left by the previous severity would break the
        // check for exactly one delivery.
        deliveries = 0;
        glEnable(GL_DEBUG_OUTPUT);
        // Delivered inside the call that raised it, so the capture sees it.
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        // A count of 0 with no ids applies the switch to whole categories, here all of them.
        // OpenGL starts with low-severity messages disabled, so without this call the "low" case
        // would count 0 deliveries.
        glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        glDebugMessageCallback(forward_to_game, nullptr);
    }

    void TearDown() override
    {
        // TearDown runs even after a fatal failure in SetUp, when there may be no window and so no
        // context to restore.
        if (test_window() == nullptr)
            return;
        glDebugMessageCallback(nullptr, nullptr);
        glDisable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDisable(GL_DEBUG_OUTPUT);
    }
};

TEST_P(debug_callback_test, prints_high_and_medium_in_colour_and_nothing_else)
{
    const debug_case& c = GetParam();
    const std::string out = capture_stdout([&] {
        // The length of -1 makes GL measure the text up to its terminator, which also covers the
        // empty string.
        glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, test_message_id,
                             c.severity, -1, c.text);
    });
    // Checked apart from the output: for low and notification an empty capture proves silence only
    // if the message did arrive.
    EXPECT_EQ(deliveries, 1) << "the driver did not deliver the message";
    EXPECT_EQ(out, c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    severities, debug_callback_test,
    testing::Values(
        debug_case{"high", GL_DEBUG_SEVERITY_HIGH, "bad thing", "\x1b[0;31mbad thing\x1b[1;0m\n"},
        debug_case{"medium", GL_DEBUG_SEVERITY_MEDIUM, "odd thing",
                   "\x1b[0;33modd thing\x1b[1;0m\n"},
        debug_case{"low", GL_DEBUG_SEVERITY_LOW, "small thing", ""},
        debug_case{"notification", GL_DEBUG_SEVERITY_NOTIFICATION, "fyi", ""},
        // Driver text is printed as it is, never used as a format.
        debug_case{"format_characters", GL_DEBUG_SEVERITY_HIGH, "%d %s %%",
                   "\x1b[0;31m%d %s %%\x1b[1;0m\n"},
        debug_case{"empty_text", GL_DEBUG_SEVERITY_MEDIUM, "", "\x1b[0;33m\x1b[1;0m\n"}),
    [](const auto& info) { return std::string(info.param.label); });

// The callback under test writes both the context's viewport and the game's window size, so both
// are saved here and put back for later tests.
class resize_test : public gl_test, public testing::WithParamInterface<std::array<int, 2>> {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        if (HasFatalFailure())
            return;
        glGetIntegerv(GL_VIEWPORT, saved_viewport_.data());
        saved_width_ = window_width;
        saved_height_ = window_height;
    }

    void TearDown() override
    {
        if (test_window() == nullptr)
            return;
        glViewport(saved_viewport_[0], saved_viewport_[1], saved_viewport_[2],
                   saved_viewport_[3]);
        window_width = saved_width_;
        window_height = saved_height_;
    }

    std::array<GLint, 4> saved_viewport_{};
    float saved_width_ = 0.0f;
    float saved_height_ = 0.0f;
};

TEST_P(resize_test, reports_stores_and_sets_the_viewport)
{
    const auto [width, height] = GetParam();
    // Start elsewhere so nothing passes by staying as it was.
    window_width = 7.0f;
    window_height = 9.0f;
    // No parameter set expects this viewport or the 7 by 9 size, so a callback that left either
    // alone would fail.
    glViewport(1, 2, 3, 4);
    const std::string out =
        capture_stdout([&] { framebuffer_size_callback(test_window(), width, height); });
    // The sizes are printed as floats with six decimals: 1920 by 1080 gives "Window resized, now
    // 1920.000000 by 1080.000000".
    EXPECT_EQ(out, "Window resized, now " + std::to_string(width) + ".000000 by " +
                       std::to_string(height) + ".000000\n");
    EXPECT_EQ(window_width, static_cast<float>(width));
    EXPECT_EQ(window_height, static_cast<float>(height));
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    // The origin must return to 0, 0 as well. For the 0 by 0 case an empty viewport is expected,
    // which GL accepts.
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, width, height}));
}

INSTANTIATE_TEST_SUITE_P(sizes, resize_test,
                         testing::Values(std::array<int, 2>{1920, 1080}, std::array<int, 2>{0, 0},
                                         std::array<int, 2>{1, 1},
                                         std::array<int, 2>{2600, 1550}),
                         [](const auto& info) {
                             return std::to_string(info.param[0]) + "_by_" +
                                    std::to_string(info.param[1]);
                         });

struct cursor_case {
    const char* label;
    double x;
    double y;
};

// The game's idea of the window size is the hidden window's.
class cursor_test : public gl_test {
protected:
    void SetUp() override
    {
        // Saved before the base SetUp, because TearDown restores these without a condition: after
        // a failed set-up it would otherwise write the members' zeros into the game's state.
        saved_width_ = window_width;
        saved_height_ = window_height;
        saved_yaw_ = yaw;
        saved_pitch_ = pitch;
        gl_test::SetUp();
        if (HasFatalFailure())
            return;
        int width = 0, height = 0;
        glfwGetWindowSize(test_window(), &width, &height);
        window_width = static_cast<float>(width);
        window_height = static_cast<float>(height);
    }

    void TearDown() override
    {
        window_width = saved_width_;
        window_height = saved_height_;
        yaw = saved_yaw_;
        pitch = saved_pitch_;
    }

    float saved_width_ = 0.0f, saved_height_ = 0.0f, saved_yaw_ = 0.0f, saved_pitch_ = 0.0f;
};

// Adds the parameter for TEST_P while the plain cursor_test stays usable with TEST_F.
class cursor_turn_test : public cursor_test, public testing::WithParamInterface<cursor_case> {};

TEST_P(cursor_turn_test, turns_the_view_by_the_offset_from_the_centre)
{
    const cursor_case& c = GetParam();
    yaw = 1.0f;
    pitch = 0.2f;
    cursor_position_callback(test_window(), c.x, c.y);
    // A pixel right turns the view a thousandth of a radian to the right
    // (smaller yaw); a pixel down tips it a thousandth down.
    EXPECT_NEAR(yaw, 1.0 - (c.x - window_width / 2.0) / 1000.0, 1e-6);
    // In a 320 by 240 window, the point 190, 100 lies 30 right of and 20 above the centre, so yaw
    // goes from 1.0 to 0.97 and pitch from 0.2 to 0.22. The half pixel of "between_pixels" moves
    // yaw by 0.0005, far above the tolerance, so rounding to whole pixels would show.
    EXPECT_NEAR(pitch, 0.2 - (c.y - window_height / 2.0) / 1000.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(positions, cursor_turn_test,
                         testing::Values(cursor_case{"right_and_up", 190.0, 100.0},
                                         cursor_case{"left_and_down", 10.0, 230.0},
                                         cursor_case{"far_outside", -500.0, 900.0},
                                         cursor_case{"at_the_centre", 160.0, 120.0},
                                         cursor_case{"between_pixels", 160.5, 119.25}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(cursor_test, puts_the_cursor_back_at_the_centre)
{
    // GLFW moves the cursor only for a focused window, which a hidden one
    // never is; find out whether this display honours it at all.
    glfwSetCursorPos(test_window(), 17.0, 23.0);
    double probe_x = 0.0, probe_y = 0.0;
    glfwGetCursorPos(test_window(), &probe_x, &probe_y);
    if (probe_x != 17.0 || probe_y != 23.0)
        GTEST_SKIP() << "the hidden window does not take a cursor move (a move to 17, 23 reads "
                        "back as "
                     << probe_x << ", " << probe_y << "), so recentring cannot be seen here";

    // These coordinates are only arguments; the real cursor still lies at 17, 23 from the probe,
    // so reading the centre back proves that the callback moved it.
    cursor_position_callback(test_window(), 30.0, 200.0);
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(test_window(), &x, &y);
    EXPECT_EQ(x, window_width / 2.0);
    EXPECT_EQ(y, window_height / 2.0);
}

}  // namespace
