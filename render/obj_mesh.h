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

// Largest mesh file read at all: room for a mesh of a million triangles,
// about 100 MB of text.  What a file costs to load follows what it makes,
// so the budgets below bound the cost; this cap bounds the text held.
inline constexpr std::size_t max_mesh_file_bytes = std::size_t{128} << 20;

// Most triangles a file may make, a face of fewer than three corners
// counting as one (the parser still stores it).
inline constexpr long max_mesh_triangles = 1000000;

// Most position, texture-coordinate and normal records ("v", "vt", "vn"):
// the parser keeps each in double precision, a position with a colour.
inline constexpr long max_mesh_attributes = 3000000;

// The parser's ear clipping tries up to n ears of an n-corner polygon for
// each cut, each try testing the other corners: the work of a file is taken
// as the sum over its polygons of more than four corners of n squared, and
// no polygon may have more than max_face_corners, which bounds how far the
// worst shapes can exceed that sum.
inline constexpr long max_triangulation_work = 16L << 20;
inline constexpr int max_face_corners = 500;

// Most digits an exponent in a v, vt or vn record may have ("1e123456789"):
// the parser's exponent is an int, and ten digits can overflow it.
inline constexpr int max_exponent_digits = 9;

// Appends the file's vertices and indices; 0 on success, 1 on failure (with
// a "Loading failed!" message and both arrays untouched).  Positions are
// scaled, optionally y/z swapped; texture coordinates become (u, 1 - v)
// times texcoord_scale.  Every face corner must name a valid position and
// texture coordinate.  Only a regular file of at most max_mesh_file_bytes
// is read, within the budgets above, and nothing else is ever opened:
// material libraries are skipped.
int load_obj_mesh(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                  const char* path, float model_scale, bool swap_yz, glm::vec2 texcoord_scale);

// The same for OBJ text already in memory; path only names it in messages.
int load_obj_mesh_text(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                       std::string text, const char* path, float model_scale, bool swap_yz,
                       glm::vec2 texcoord_scale);
