// console.cpp - coloured line print.
#include "app/console.h"

#include <cstdio>
#include <string>

void print_line(const char* colour, const char* text)
{
    // The reset goes in before the newline that puts adds, so later output starts uncoloured.
    std::string message = colour;
    message += text;
    message += COLOUR_RESET;
    std::puts(message.c_str());
}
