// asset_file.cpp - bounded, non-blocking reads of asset files.
#include "render/asset_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_without_blocking(const char* path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
    // writer for ever, and a read would wait for its first bytes.  On a
    // regular file the flag changes nothing.
    return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int open_regular_file(const char* path, asset_read& why)
{
    const int fd = open_without_blocking(path);
    if (fd < 0) {
        why = asset_read::cannot_open;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        why = asset_read::not_regular;
        return -1;
    }
    why = asset_read::ok;
    return fd;
}

namespace {

// Reads to the end of the file, but never more than limit + 1 bytes, so a
// file that grew past the cap after its size was checked is still caught.
asset_read read_all(int fd, std::size_t expected, std::size_t limit, std::string& bytes)
{
    std::size_t used = 0;
    bytes.resize(expected + 1);
    for (;;) {
        if (used == bytes.size()) {
            if (used > limit)
                break;
            bytes.resize(std::min(limit + 1, 2 * used));
        }
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return asset_read::read_error;
        }
        used += static_cast<std::size_t>(got);
    }
    if (used > limit) {
        bytes.clear();
        return asset_read::too_large;
    }
    bytes.resize(used);
    return asset_read::ok;
}

}  // namespace

asset_read read_asset_file(const char* path, std::size_t max_bytes, std::string& bytes)
{
    bytes.clear();
    asset_read result = asset_read::ok;
    const int fd = open_regular_file(path, result);
    if (fd < 0)
        return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        result = asset_read::read_error;
    else if (static_cast<std::size_t>(info.st_size) > max_bytes)
        result = asset_read::too_large;
    else
        result = read_all(fd, static_cast<std::size_t>(info.st_size), max_bytes, bytes);
    ::close(fd);
    return result;
}
