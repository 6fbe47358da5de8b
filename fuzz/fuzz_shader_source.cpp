// fuzz_shader_source.cpp - the shader file reader on arbitrary bytes, read
// back from a real file as the game reads it.  It must accept exactly the
// files of 1 to 99999 characters after CR LF folding, and then hold that
// text, NUL-terminated, in the shared buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "render/shader_program.h"

namespace {

std::string source_dir;
std::string source_path;

void remove_source_dir() { std::filesystem::remove_all(source_dir); }

std::string fold_cr_lf(const std::uint8_t* data, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
            continue;
        text += static_cast<char>(data[i]);
    }
    return text;
}

void write_source(const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(source_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size) || ::close(fd) != 0)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Each input is written to a real file, so a memory-backed TMPDIR
    // (scripts/fuzz.sh picks one) makes this target many times faster.
    source_dir = (std::filesystem::temp_directory_path() / "fuzz_shader_XXXXXX").string();
    if (::mkdtemp(source_dir.data()) == nullptr || !allocate_shader_buffer())
        std::abort();
    std::atexit(remove_source_dir);
    source_path = source_dir + "/shader.glsl";
    // The reader echoes every source; nobody needs to see that here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    write_source(data, size);
    const bool accepted = read_shader_source(source_path.c_str());
    const std::string folded = fold_cr_lf(data, size);
    const std::size_t count = std::min(folded.size(), std::size_t{SHADER_BUFFER_SIZE});
    if (accepted != (count > 0 && count < SHADER_BUFFER_SIZE))
        std::abort();
    if (accepted && (std::memcmp(shader_buffer, folded.data(), count) != 0 ||
                     shader_buffer[count] != '\0'))
        std::abort();
    return 0;
}
