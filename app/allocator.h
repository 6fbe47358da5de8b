// allocator.h - the C library allocator's settings for this program.
//
// Call once on the main thread before any other thread exists and before
// the OpenGL context is made.
#pragma once

// Keeps the software renderer's per-frame scratch memory in the process
// instead of handing it back to the system after every frame.
void tune_allocator();
