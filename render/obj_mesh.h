// obj_mesh.h - Wavefront OBJ files to one de-duplicated indexed triangle mesh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The vertex record, also the vertex buffer layout: position at byte 0,
// texture coordinate at byte 12, stride 20.
struct mesh_vertex {
    glm::vec3 position;
    glm::vec2 texcoord;

    bool operator==(const mesh_vertex& other) const
    {
        return position == other.position && texcoord == other.texcoord;
    }
};
static_assert(sizeof(mesh_vertex) == 20, "mesh_vertex must stay tightly packed");

// Largest mesh file read at all; the game's largest is about 94 KB.
inline constexpr std::size_t max_mesh_file_bytes = std::size_t{4} << 20;

// Most corners one face may have: the parser triangulates a polygon in time
// that grows with the square of its corners or worse.
inline constexpr int max_face_corners = 64;

// Most digits an exponent may have ("1e123456789"): the parser's exponent is
// an int, and ten digits can overflow it.
inline constexpr int max_exponent_digits = 9;

// Appends the file's vertices and indices; 0 on success, 1 on failure (with
// a "Loading failed!" message and both arrays untouched).  Positions are
// scaled, optionally y/z swapped; texture coordinates become (u, 1 - v)
// times texcoord_scale.  Every face corner must name a valid position and
// texture coordinate.  Only a regular file of at most max_mesh_file_bytes
// is read, and nothing else is ever opened: material libraries are skipped.
int load_obj_mesh(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                  const char* path, float model_scale, bool swap_yz, glm::vec2 texcoord_scale);

// The same for OBJ text already in memory; path only names it in messages.
int load_obj_mesh_text(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                       std::string text, const char* path, float model_scale, bool swap_yz,
                       glm::vec2 texcoord_scale);
