// allocator.cpp - glibc's trim and mmap thresholds.
//
// The software renderer allocates and frees several megabytes of scratch
// per frame.  With glibc's start-up thresholds (128 KiB) those blocks are
// given back to the system when freed and faulted in again on the next
// frame, which halves the frame rate until one large frame happens to raise
// glibc's own dynamic thresholds.  Fixing the thresholds from the start
// keeps that memory mapped.
#include "app/allocator.h"

#include <malloc.h>

namespace {

// The largest mmap threshold glibc accepts on 64-bit: blocks below it come
// from the heap and are reused frame after frame.
constexpr int mmap_threshold_bytes = 32 * 1024 * 1024;
// Free memory at the top of a heap is kept up to this size.
constexpr int trim_threshold_bytes = 64 * 1024 * 1024;

}  // namespace

void tune_allocator()
{
    mallopt(M_MMAP_THRESHOLD, mmap_threshold_bytes);
    mallopt(M_TRIM_THRESHOLD, trim_threshold_bytes);
}
