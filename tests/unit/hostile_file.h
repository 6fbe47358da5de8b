// hostile_file.h - things that are not ordinary asset files, made in a test's
// temporary directory: FIFOs, sparse files, directories; and a guard that
// fails a test whose loader blocks on a FIFO instead of hanging it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

inline std::string make_fifo(const std::string& path)
{
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path;
}

// A file of the given size that takes no disk space.
inline std::string make_sparse_file(const std::string& path, std::uintmax_t size)
{
    { std::ofstream touch(path); }
    std::filesystem::resize_file(path, size);
    return path;
}

inline std::string make_directory(const std::string& path)
{
    std::filesystem::create_directory(path);
    return path;
}

// Runs work; if it has not returned once a writer has had ample time to
// appear, the FIFO's blocked reader is released and the test fails.  The
// bound only limits how long a broken loader can stall the run.  A test
// that holds a writer open itself passes close_writer, which the release
// needs: a reader stuck in read waits until the last writer is gone.
inline void run_without_blocking_on(const std::string& fifo, const std::function<void()>& work,
                                    const std::function<void()>& close_writer = {})
{
    constexpr auto ample = std::chrono::seconds(20);
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(ample) == std::future_status::ready) {
        done.get();
        return;
    }
    ADD_FAILURE() << "the loader blocked on the FIFO " << fifo;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    if (close_writer)
        close_writer();
    done.get();
}

// Holds a FIFO open as a writer that writes nothing, so a reader finds no
// end of file, only no data yet.  O_RDWR opens at once even with no reader.
class silent_fifo_writer {
public:
    explicit silent_fifo_writer(const std::string& fifo) : fd_(::open(fifo.c_str(), O_RDWR))
    {
        EXPECT_GE(fd_, 0) << fifo;
    }
    ~silent_fifo_writer() { close(); }
    silent_fifo_writer(const silent_fifo_writer&) = delete;
    silent_fifo_writer& operator=(const silent_fifo_writer&) = delete;

    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};
