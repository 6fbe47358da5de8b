// console.h - the one form every coloured console message takes.
//
// A message is the colour sequence, the text and the reset sequence joined
// into one string and written with a single puts or printf call, so messages
// from different threads never interleave.  The colours are macros because
// formatted messages are built by literal concatenation: the whole string is
// the printf format, which keeps the compiler's format checking.
#pragma once

#define COLOUR_RED "\x1b[0;31m"
#define COLOUR_YELLOW "\x1b[0;33m"
#define COLOUR_GREEN "\x1b[0;32m"
#define COLOUR_DIM_GREEN "\x1b[2;32m"
#define COLOUR_RESET "\x1b[1;0m"

// Line print: colour + text + reset, then a newline.  Safe for any text,
// including driver messages and file contents, since it is never a format.
void print_line(const char* colour, const char* text);
