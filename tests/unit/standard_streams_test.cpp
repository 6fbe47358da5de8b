// standard_streams_test.cpp - every closed standard descriptor is /dev/null
// afterwards, and an open one is left where it was.  Each case closes its
// descriptors in a child process of its own.
#include "app/standard_streams.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The child process can report only through its exit status: a failed setup step or a descriptor
// with the wrong target leaves with wrong_status, and the parent accepts nothing but
// reopened_status.
constexpr int reopened_status = 0;
constexpr int wrong_status = 3;

// Reads the link that Linux keeps for the descriptor, so it must run inside the child whose
// descriptors are in question. A failed read, as for a closed descriptor, gives "(closed)", which
// matches neither target the test accepts.
std::string target_of(int descriptor)
{
    std::error_code error;
    const auto target =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    return error ? std::string("(closed)") : target.string();
}

struct closed_case {
    const char* name;
    std::vector<int> closed;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const closed_case& c, std::ostream* out) { *out << c.name; }

const closed_case cases[] = {
    {"stdin", {0}},
    {"stdout", {1}},
    {"stderr", {2}},
    {"stdout_and_stderr", {1, 2}},
    {"all_three", {0, 1, 2}},
};

class standard_streams_test : public testing::TestWithParam<closed_case> {
protected:
    // The threadsafe style runs the test binary afresh for the child, and must be set before
    // EXPECT_EXIT starts it.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Open descriptors point at a pipe made here, so "left alone" is visible.
TEST_P(standard_streams_test, closed_ones_become_dev_null_and_open_ones_stay)
{
    const std::vector<int>& closed = GetParam().closed;
    EXPECT_EXIT(
        {
            int ends[2];
            if (pipe(ends) != 0)
                _exit(wrong_status);
            for (int descriptor : {0, 1, 2})
                dup2(ends[descriptor == 0 ? 0 : 1], descriptor);
            close(ends[0]);
            close(ends[1]);
            for (int descriptor : closed)
                close(descriptor);
            if (!open_closed_standard_streams())
                _exit(wrong_status);
            for (int descriptor : {0, 1, 2}) {
                const bool was_closed =
                    std::find(closed.begin(), closed.end(), descriptor) != closed.end();
                const std::string target = target_of(descriptor);
                // With {1, 2} closed, 1 and 2 must be exactly /dev/null while 0 must still begin
                // with "pipe:"; rfind from position 0 is a prefix test, since the pipe's number
                // varies.
                if (was_closed ? target != "/dev/null" : target.rfind("pipe:", 0) != 0)
                    _exit(wrong_status);
            }
            _exit(reopened_status);
        },
        testing::ExitedWithCode(reopened_status), "");
}

INSTANTIATE_TEST_SUITE_P(descriptors, standard_streams_test, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<closed_case>& info) {
                             // Becomes part of the test's name, so each must be unique and use
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
