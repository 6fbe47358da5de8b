// standard_streams.h - descriptors 0, 1 and 2 are open before anything else.
//
// A launcher may start the game with standard output closed.  The next file
// the game opens, the X connection's socket, would then be descriptor 1,
// and every console message would be written into the X protocol stream.
#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed.  False
// when one is closed and /dev/null cannot be opened.
bool open_closed_standard_streams();
