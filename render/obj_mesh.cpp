// obj_mesh.cpp - read the file, pre-scan, parse with tinyobjloader,
// validate, transform, de-duplicate.
#include "render/obj_mesh.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>

#include <glm/gtx/hash.hpp>
#include <tiny_obj_loader.h>

#include "render/asset_file.h"

template <>
struct std::hash<mesh_vertex> {
    size_t operator()(const mesh_vertex& v) const
    {
        return std::hash<glm::vec3>()(v.position) ^ (std::hash<glm::vec2>()(v.texcoord) << 1);
    }
};

namespace {

// Material libraries named by the mesh are never opened: the game uses no
// materials, and a name like /dev/zero would make the parser read for ever.
class no_material_files : public tinyobj::MaterialReader {
public:
    bool operator()(const std::string&, std::vector<tinyobj::material_t>*,
                    std::map<std::string, int>*, std::string*, std::string*) override
    {
        return true;
    }
};

std::string read_failure(asset_read why, const char* path)
{
    const std::string name = std::string(" [") + path + "]\n";
    switch (why) {
    case asset_read::cannot_open: return "Cannot open file" + name;
    case asset_read::not_regular: return "Not a regular file" + name;
    case asset_read::too_large:
        return "File larger than " + std::to_string(max_mesh_file_bytes) + " bytes" + name;
    default: return "Cannot read file" + name;
    }
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Corners on a face line, counted as the parser does: runs of non-blank
// characters after "f", up to the line's end or a NUL byte.
std::size_t face_corners(const char* line, const char* end)
{
    while (line < end && is_blank(*line))
        ++line;
    if (end - line < 2 || line[0] != 'f' || !is_blank(line[1]))
        return 0;
    std::size_t corners = 0;
    bool in_corner = false;
    for (const char* c = line + 2; c < end && *c != '\0'; ++c) {
        if (!in_corner && !is_blank(*c))
            ++corners;
        in_corner = !is_blank(*c);
    }
    return corners;
}

// Longest run of digits after an 'e' or 'E' and an optional sign.
std::size_t longest_exponent(const char* line, const char* end)
{
    std::size_t longest = 0;
    for (const char* c = line; c < end; ++c) {
        if (*c != 'e' && *c != 'E')
            continue;
        const char* digit = c + 1;
        if (digit < end && (*digit == '+' || *digit == '-'))
            ++digit;
        const char* run = digit;
        while (run < end && is_digit(*run))
            ++run;
        longest = std::max(longest, static_cast<std::size_t>(run - digit));
    }
    return longest;
}

// Statements the game has no use for and the parser trusts too far: a tag
// ("t") asks for up to 8192 values per count however short the line, and a
// skin weight ("vw") turns any number into an int unchecked.
bool ignored_statement(const char* line, const char* end)
{
    while (line < end && is_blank(*line))
        ++line;
    if (end - line >= 2 && line[0] == 't' && is_blank(line[1]))
        return true;
    return end - line >= 3 && line[0] == 'v' && line[1] == 'w' && is_blank(line[2]);
}

// Readies OBJ text for the parser: refuses lines it would spend unbounded
// time on or overflow on, and turns ignored statements into comments.
// Lines end as the parser ends them: at LF, CR LF or a lone CR.
std::string screen_text(std::string& text)
{
    char* at = text.data();
    char* const stop = at + text.size();
    for (std::size_t line = 1; at < stop; ++line) {
        char* end = at;
        while (end < stop && *end != '\n' && *end != '\r')
            ++end;
        if (face_corners(at, end) > static_cast<std::size_t>(max_face_corners))
            return "face of more than " + std::to_string(max_face_corners) + " corners at line " +
                   std::to_string(line);
        if (longest_exponent(at, end) > static_cast<std::size_t>(max_exponent_digits))
            return "exponent of more than " + std::to_string(max_exponent_digits) +
                   " digits at line " + std::to_string(line);
        if (ignored_statement(at, end))
            *at = '#';
        at = end;
        if (at < stop && *at++ == '\r' && at < stop && *at == '\n')
            ++at;
    }
    return {};
}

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
            const auto where = [&] {
                return " at face corner " + std::to_string(c) + " of shape " + std::to_string(s);
            };
            if (v < 0 || v >= position_count)
                return "vertex index " + std::to_string(v) + " out of range" + where();
            if (t == -1)
                return "no texture coordinate" + where();
            if (t < 0 || t >= texcoord_count)
                return "texture coordinate index " + std::to_string(t) + " out of range" + where();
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
    std::string text;
    if (const asset_read why = read_asset_file(path, max_mesh_file_bytes, text);
        why != asset_read::ok) {
        std::printf("Loading failed!  %s\n", read_failure(why, path).c_str());
        return 1;
    }
    return load_obj_mesh_text(vertices, indices, std::move(text), path, model_scale, swap_yz,
                              texcoord_scale);
}

int load_obj_mesh_text(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                       std::string text, const char* path, float model_scale, bool swap_yz,
                       glm::vec2 texcoord_scale)
{
    if (const std::string costly = screen_text(text); !costly.empty()) {
        std::printf("Loading failed!  %s in %s\n", costly.c_str(), path);
        return 1;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    std::istringstream stream(std::move(text));
    no_material_files no_materials;
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &no_materials,
                          true)) {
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
