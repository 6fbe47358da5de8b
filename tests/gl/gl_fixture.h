// gl_fixture.h - what every GL test shares: the one hidden window and its
// context, stdout capture, and a scratch directory to write files into.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

struct GLFWwindow;

// Opens GLFW and one hidden window with the default context, current for the
// whole run.  A missing display fails every test with the reason instead of
// letting the first GL call jump through a null pointer.
class gl_environment : public testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// The window of the environment; null when it could not be made.
GLFWwindow* test_window();

// Base of every GL test: fails at once when there is no context.
class gl_test : public testing::Test {
protected:
    void SetUp() override;
};

// Runs `work` with file descriptor 1 sent to a temporary file and returns
// everything written to stdout meanwhile, C stdio included.
std::string capture_stdout(const std::function<void()>& work);

// A fresh temporary directory made the working directory for the lifetime of
// the object; the old one is restored and the directory removed afterwards.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

private:
    std::string old_cwd_;
    std::string path_;
};

// Writes `bytes` to `name` exactly, no newline translation.
void write_file(const std::string& name, std::string_view bytes);

// Copies one file of the game's assets folder into the working directory.
void copy_asset(const std::string& name);

// The text of one file of the game's assets folder.
std::string read_asset(const std::string& name);
