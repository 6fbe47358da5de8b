// obj_mesh.cpp - parse with tinyobjloader, validate, transform, de-duplicate.
#include "render/obj_mesh.h"

#include <cstdio>
#include <string>
#include <unordered_map>

#include <glm/gtx/hash.hpp>
#include <tiny_obj_loader.h>

template <>
struct std::hash<mesh_vertex> {
    size_t operator()(const mesh_vertex& v) const
    {
        return std::hash<glm::vec3>()(v.position) ^ (std::hash<glm::vec2>()(v.texcoord) << 1);
    }
};

namespace {

// The parser hands back indices it never checked (negative, past the end,
// -1 for a corner without a texture coordinate); refuse such a file whole.
std::string find_bad_index(const tinyobj::attrib_t& attrib,
                           const std::vector<tinyobj::shape_t>& shapes)
{
    const long position_count = static_cast<long>(attrib.vertices.size() / 3);
    const long texcoord_count = static_cast<long>(attrib.texcoords.size() / 2);
    for (size_t s = 0; s < shapes.size(); ++s) {
        const auto& corners = shapes[s].mesh.indices;
        for (size_t c = 0; c < corners.size(); ++c) {
            const long v = corners[c].vertex_index;
            const long t = corners[c].texcoord_index;
            const std::string where =
                " at face corner " + std::to_string(c) + " of shape " + std::to_string(s);
            if (v < 0 || v >= position_count)
                return "vertex index " + std::to_string(v) + " out of range" + where;
            if (t == -1)
                return "no texture coordinate" + where;
            if (t < 0 || t >= texcoord_count)
                return "texture coordinate index " + std::to_string(t) + " out of range" + where;
        }
    }
    return {};
}

mesh_vertex make_vertex(const tinyobj::attrib_t& attrib, const tinyobj::index_t& corner,
                        float model_scale, bool swap_yz, glm::vec2 texcoord_scale)
{
    const size_t i = static_cast<size_t>(corner.vertex_index);
    const size_t j = static_cast<size_t>(corner.texcoord_index);
    mesh_vertex v{};
    v.position = glm::vec3(attrib.vertices[3 * i], attrib.vertices[3 * i + 1],
                           attrib.vertices[3 * i + 2]);
    v.position *= model_scale;
    if (swap_yz)
        std::swap(v.position.y, v.position.z);
    v.texcoord = glm::vec2(attrib.texcoords[2 * j], 1.0f - attrib.texcoords[2 * j + 1]);
    v.texcoord *= texcoord_scale;
    return v;
}

}  // namespace

int load_obj_mesh(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                  const char* path, float model_scale, bool swap_yz, glm::vec2 texcoord_scale)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path, nullptr, true)) {
        std::printf("Loading failed!  %s\n", err.c_str());
        return 1;
    }
    if (const std::string bad = find_bad_index(attrib, shapes); !bad.empty()) {
        std::printf("Loading failed!  %s in %s\n", bad.c_str(), path);
        return 1;
    }
    std::unordered_map<mesh_vertex, std::uint32_t> uniqueVertices;
    for (const auto& shape : shapes) {
        for (const auto& corner : shape.mesh.indices) {
            const mesh_vertex new_vertex =
                make_vertex(attrib, corner, model_scale, swap_yz, texcoord_scale);
            const auto [entry, added] =
                uniqueVertices.try_emplace(new_vertex, static_cast<std::uint32_t>(vertices.size()));
            if (added)
                vertices.push_back(new_vertex);
            indices.push_back(entry->second);
        }
    }
    return 0;
}
