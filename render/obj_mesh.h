// obj_mesh.h - Wavefront OBJ files to one de-duplicated indexed triangle mesh.
#pragma once

#include <cstdint>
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

// Appends the file's vertices and indices; 0 on success, 1 on failure (with
// a "Loading failed!" message and both arrays untouched).  Positions are
// scaled, optionally y/z swapped; texture coordinates become (u, 1 - v)
// times texcoord_scale.  Every face corner must name a valid position and
// texture coordinate.
int load_obj_mesh(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                  const char* path, float model_scale, bool swap_yz, glm::vec2 texcoord_scale);
