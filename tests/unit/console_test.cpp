// console_test.cpp - the exact bytes of the message form.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "app/console.h"

namespace {

std::string captured(void (*write)())
{
    testing::internal::CaptureStdout();
    write();
    // Text still in the stdio buffer must reach the redirected stream before it is read back.
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(console, line_print_wraps_text_in_colour_and_reset_then_newline)
{
    EXPECT_EQ(captured([] { print_line(COLOUR_GREEN, "Compile Success"); }),
              "\x1b[0;32mCompile Success\x1b[1;0m\n");
}

TEST(console, text_ending_in_newline_is_followed_by_an_empty_line)
{
    // The text's own newline stays inside the colour and print_line adds another after the reset,
    // which makes the empty line.
    EXPECT_EQ(captured([] { print_line(COLOUR_RED, "GLFW init error, terminating\n"); }),
              "\x1b[0;31mGLFW init error, terminating\n\x1b[1;0m\n");
}

TEST(console, outside_text_with_percent_signs_is_written_unchanged)
{
    // Used as a format, this text would make printf read arguments that were never passed.
    EXPECT_EQ(captured([] { print_line(COLOUR_YELLOW, "100% of %s and %d"); }),
              "\x1b[0;33m100% of %s and %d\x1b[1;0m\n");
}

TEST(console, formatted_print_puts_the_reset_after_the_texts_own_newline)
{
    EXPECT_EQ(captured([] {
                  // The colour macros are literals joined into the format, so the only newline
                  // here comes before the reset.
                  std::printf(COLOUR_DIM_GREEN "Read shader in file %s (%d bytes)\n" COLOUR_RESET,
                              "a.glsl", 12);
              }),
              "\x1b[2;32mRead shader in file a.glsl (12 bytes)\n\x1b[1;0m");
}

}  // namespace
