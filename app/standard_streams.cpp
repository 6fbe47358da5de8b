// standard_streams.cpp - /dev/null on every closed standard descriptor.
#include "app/standard_streams.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int standard_descriptors = 3;

bool is_closed(int descriptor) { return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF; }

// open() takes the lowest free descriptor, which is `descriptor` when every
// one below it is open; dup2 makes sure of it.
bool open_null_on(int descriptor)
{
    const int opened = open("/dev/null", O_RDWR);
    if (opened == -1)
        return false;
    if (opened == descriptor)
        return true;
    const bool moved = dup2(opened, descriptor) == descriptor;
    close(opened);
    return moved;
}

}  // namespace

bool open_closed_standard_streams()
{
    for (int descriptor = 0; descriptor < standard_descriptors; ++descriptor) {
        if (is_closed(descriptor) && !open_null_on(descriptor))
            return false;
    }
    return true;
}
