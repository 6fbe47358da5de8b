// fuzz_obj_mesh.cpp - the OBJ loader on arbitrary text, with its contract
// checked: on failure the arrays are untouched and "Loading failed!  " was
// printed; on success nothing was printed and every index names a vertex.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/obj_mesh.h"

namespace {

// Runs the loader with stdout caught in memory; returns what it printed.
std::string load_catching_output(const std::string& text, std::vector<mesh_vertex>& vertices,
                                 std::vector<std::uint32_t>& indices, int& result)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* const real_stdout = stdout;
    stdout = open_memstream(&buffer, &length);
    if (stdout == nullptr)
        std::abort();
    result = load_obj_mesh_text(vertices, indices, text, "fuzz.obj", 1.0f, false, {1.0f, 1.0f});
    std::fclose(stdout);
    stdout = real_stdout;
    std::string printed(buffer, length);
    std::free(buffer);
    return printed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // One sentinel entry in each array: the loader appends, never replaces.
    const mesh_vertex sentinel{glm::vec3(7.0f), glm::vec2(7.0f)};
    std::vector<mesh_vertex> vertices{sentinel};
    std::vector<std::uint32_t> indices{0};
    int result = -1;
    const std::string printed = load_catching_output(text, vertices, indices, result);
    if (result == 1) {
        if (printed.rfind("Loading failed!  ", 0) != 0 || vertices.size() != 1 ||
            indices.size() != 1 || !(vertices[0] == sentinel) || indices[0] != 0)
            std::abort();
        return 0;
    }
    if (result != 0 || !printed.empty() || !(vertices[0] == sentinel) || indices[0] != 0 ||
        (indices.size() - 1) % 3 != 0)
        std::abort();
    for (const std::uint32_t index : indices)
        if (index >= vertices.size())
            std::abort();
    return 0;
}
