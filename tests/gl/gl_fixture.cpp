// gl_fixture.cpp - the shared window, stdout capture and scratch directories.
#include "gl_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

namespace {

// Null means no usable context: before SetUp, after a failed SetUp and after TearDown.
// gl_test::SetUp and test_window() rely on that.
GLFWwindow* window = nullptr;
std::string last_glfw_error;
std::string setup_failure;

// GLFW hands over its error text only through this callback, so the latest message is kept for
// SetUp to add to setup_failure.
void record_glfw_error(int code, const char* description)
{
    last_glfw_error = "GLFW error " + std::to_string(code) + ": " + description;
}

constexpr int window_size_x = 320;
constexpr int window_size_y = 240;

}  // namespace

// A failure here is kept, not raised: gtest would mark every test skipped,
// and a run without a display must fail, each test with the reason.
void gl_environment::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset, so both give the same clear reason.
    if (display == nullptr || *display == '\0') {
        setup_failure = "DISPLAY is not set: the GL tests need an X display for their hidden "
                        "window (start Xvfb and export DISPLAY)";
        return;
    }
    glfwSetErrorCallback(record_glfw_error);
    if (glfwInit() == GLFW_FALSE) {
        setup_failure = std::string("glfwInit failed on DISPLAY=") + display + ": " +
                        last_glfw_error;
        return;
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    window = glfwCreateWindow(window_size_x, window_size_y, "fps gl tests", nullptr, nullptr);
    if (window == nullptr) {
        setup_failure = std::string("no hidden window on DISPLAY=") + display + ": " +
                        last_glfw_error;
        return;
    }
    // glewInit looks up the GL functions through the current context, so this call must come
    // before it.
    glfwMakeContextCurrent(window);
    const GLenum status = glewInit();
    if (status != GLEW_OK) {
        setup_failure = std::string("glewInit failed: ") +
                        reinterpret_cast<const char*>(glewGetErrorString(status));
    } else if (!GLEW_VERSION_4_3) {
        setup_failure = std::string("OpenGL 4.3 is not available, got ") +
                        reinterpret_cast<const char*>(glGetString(GL_VERSION));
    }
    // Either failure above ends here. Setting the pointer back to null makes each gl_test fail
    // with the stored reason.
    if (!setup_failure.empty()) {
        glfwDestroyWindow(window);
        window = nullptr;
    }
}

void gl_environment::TearDown()
{
    if (window != nullptr)
        glfwDestroyWindow(window);
    window = nullptr;
    // Also reached when glfwInit failed or was never called; GLFW then returns without doing
    // anything.
    glfwTerminate();
}

GLFWwindow* test_window() { return window; }

void gl_test::SetUp()
{
    // A fatal assertion leaves only this function, so a derived SetUp must check HasFatalFailure()
    // before it touches GL.
    ASSERT_NE(window, nullptr) << "no OpenGL context: " << setup_failure;
    // A test that left an error behind would otherwise be blamed on the next.
    while (glGetError() != GL_NO_ERROR) {
    }
}

std::string capture_stdout(const std::function<void()>& work)
{
    // Text still buffered from before the call would otherwise be flushed into the sink and
    // counted as the work's output.
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    if (sink == nullptr)
        throw std::runtime_error("tmpfile failed");
    const int saved = dup(STDOUT_FILENO);
    dup2(fileno(sink), STDOUT_FILENO);
    // The flush must come first, while descriptor 1 still points at the sink; otherwise the last
    // buffered output would go to the real stdout and be missing from the result.
    const auto restore = [saved] {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    };
    try {
        work();
    } catch (...) {
        // The exception goes on to the caller, but only once stdout is back and the temporary file
        // is closed.
        restore();
        std::fclose(sink);
        throw;
    }
    restore();

    std::string text;
    // Descriptor 1 shared the sink's file offset, which now stands after the captured text, so
    // reading has to start over from the beginning.
    std::rewind(sink);
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, sink)) > 0)
        text.append(chunk, got);
    std::fclose(sink);
    return text;
}

scratch_dir::scratch_dir()
{
    old_cwd_ = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "fps_gl_XXXXXX").string();
    // mkdtemp replaces the X characters in place and needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = name.data();
    std::filesystem::current_path(path_);
}

scratch_dir::~scratch_dir()
{
    // The error_code overloads keep this destructor from throwing on a filesystem error. The
    // working directory is moved away before the scratch directory is removed.
    std::error_code ignored;
    std::filesystem::current_path(old_cwd_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& name, std::string_view bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // This one check also covers a failed open, because writing to a stream that did not open
    // leaves it in a failed state.
    if (!out)
        throw std::runtime_error("cannot write " + name);
}

std::string read_asset(const std::string& name)
{
    const std::string path = std::string(FPS_ASSET_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read asset " + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void copy_asset(const std::string& name) { write_file(name, read_asset(name)); }
