// obj_mesh.cpp - read the file, pre-scan, parse with tinyobjloader,
// validate, transform, de-duplicate.
#include "render/obj_mesh.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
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

// What the parser makes of a line, by its first word after blanks.  Only
// positions, texture coordinates, normals and faces matter to the game.
enum class obj_line { nothing, attribute, face, unused };

bool starts_statement(const char* line, const char* end, const char* word)
{
    const std::size_t length = std::strlen(word);
    return static_cast<std::size_t>(end - line) > length && std::memcmp(line, word, length) == 0 &&
           is_blank(line[length]);
}

// Where the parser stops reading a line: it reads each line as a C string,
// so a NUL byte ends it early.
const char* parsed_end(const char* line, const char* end)
{
    const void* nul = std::memchr(line, '\0', static_cast<std::size_t>(end - line));
    return nul != nullptr ? static_cast<const char*>(nul) : end;
}

obj_line classify(const char* line, const char* end)
{
    while (line < end && is_blank(*line))
        ++line;
    if (line == end || *line == '#')
        return obj_line::nothing;
    if (starts_statement(line, end, "f"))
        return obj_line::face;
    if (starts_statement(line, end, "v") || starts_statement(line, end, "vt") ||
        starts_statement(line, end, "vn"))
        return obj_line::attribute;
    return obj_line::unused;
}

// Corners on a face line, counted as the parser does: runs of non-blank
// characters after "f".
long face_corners(const char* line, const char* end)
{
    while (line < end && is_blank(*line))
        ++line;
    long corners = 0;
    bool in_corner = false;
    for (const char* c = line + 1; c < end; ++c) {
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

// What the parser will store and compute, summed line by line.
struct mesh_cost {
    long triangles = 0;
    long attributes = 0;
    long triangulation_work = 0;
};

// Adds one face of the given corners; a reason when a budget is passed.
std::string add_face(long corners, mesh_cost& cost)
{
    if (corners > max_face_corners)
        return "face of more than " + std::to_string(max_face_corners) + " corners";
    cost.triangles += std::max(corners - 2, 1L);
    if (cost.triangles > max_mesh_triangles)
        return "more than " + std::to_string(max_mesh_triangles) + " triangles";
    // Triangles and quads are cut without a search.
    if (corners > 4)
        cost.triangulation_work += corners * corners;
    if (cost.triangulation_work > max_triangulation_work)
        return "polygons past " + std::to_string(max_triangulation_work) +
               " corners squared to triangulate";
    return {};
}

// Adds one v, vt or vn record, the only statements whose numbers the
// parser reads as reals; a reason when one would overflow its exponent or
// the budget is passed.
std::string add_attribute(const char* line, const char* end, mesh_cost& cost)
{
    if (longest_exponent(line, end) > static_cast<std::size_t>(max_exponent_digits))
        return "exponent of more than " + std::to_string(max_exponent_digits) + " digits";
    if (++cost.attributes > max_mesh_attributes)
        return "more than " + std::to_string(max_mesh_attributes) + " v, vt and vn records";
    return {};
}

// Readies OBJ text for the parser: refuses a file past a budget or with a
// number the parser would overflow on, and turns every statement the game
// has no use for into a comment, so the parser neither stores nor trusts
// it (a tag asks for 8192 values per count however short its line, a skin
// weight turns any number into an int unchecked, groups and materials cost
// a shape each).  Lines end as the parser ends them: LF, CR LF or a lone CR.
// The checks read only what the parser will: a comment (a line whose first
// character after blanks is '#') or a statement made one costs nothing,
// whatever it holds, and nothing past a NUL byte counts.  A '#' later in a
// line starts no comment for the parser, so the checks read on past it.
std::string screen_text(std::string& text)
{
    mesh_cost cost;
    char* at = text.data();
    char* const stop = at + text.size();
    for (std::size_t line = 1; at < stop; ++line) {
        char* end = at;
        while (end < stop && *end != '\n' && *end != '\r')
            ++end;
        const char* const parsed = parsed_end(at, end);
        std::string reason;
        switch (classify(at, parsed)) {
        case obj_line::face: reason = add_face(face_corners(at, parsed), cost); break;
        case obj_line::attribute: reason = add_attribute(at, parsed, cost); break;
        case obj_line::unused: *at = '#'; break;
        case obj_line::nothing: break;
        }
        if (!reason.empty())
            return reason + " at line " + std::to_string(line);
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

// The index of each distinct vertex appended by this load: open addressing
// over the vertex array itself, with mesh_vertex's hash and equality, so a
// million corners cost a slot of 4 bytes each rather than a map node.
class vertex_index_map {
public:
    // Room for most distinct vertices at a load factor of one half or less.
    vertex_index_map(std::vector<mesh_vertex>& vertices, std::size_t most)
        : vertices_(vertices), slots_(std::bit_ceil(2 * most + 1), empty_slot)
    {
    }

    // The vertex's index, appending it to the vertices when it is new.
    std::uint32_t index_of(const mesh_vertex& vertex)
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = std::hash<mesh_vertex>()(vertex) & mask;; at = (at + 1) & mask) {
            std::uint32_t& slot = slots_[at];
            if (slot == empty_slot) {
                slot = static_cast<std::uint32_t>(vertices_.size());
                vertices_.push_back(vertex);
                return slot;
            }
            if (vertices_[slot] == vertex)
                return slot;
        }
    }

private:
    static constexpr std::uint32_t empty_slot = 0xffffffffu;
    std::vector<mesh_vertex>& vertices_;
    std::vector<std::uint32_t> slots_;
};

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

namespace {

void refuse(const std::string& reason, const char* path)
{
    std::printf("Loading failed!  %s in %s\n\n", reason.c_str(), path);
}

// Parses the screened text; the text is released as soon as it is parsed.
bool parse_obj(std::string text, tinyobj::attrib_t& attrib, std::vector<tinyobj::shape_t>& shapes,
               std::string& err)
{
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::istringstream stream(std::move(text));
    no_material_files no_materials;
    return tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &stream, &no_materials,
                            true);
}

}  // namespace

int load_obj_mesh_text(std::vector<mesh_vertex>& vertices, std::vector<std::uint32_t>& indices,
                       std::string text, const char* path, float model_scale, bool swap_yz,
                       glm::vec2 texcoord_scale)
{
    if (const std::string costly = screen_text(text); !costly.empty()) {
        refuse(costly, path);
        return 1;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::string err;
    if (!parse_obj(std::move(text), attrib, shapes, err)) {
        std::printf("Loading failed!  %s\n", err.c_str());
        return 1;
    }
    if (const std::string bad = find_bad_index(attrib, shapes); !bad.empty()) {
        refuse(bad, path);
        return 1;
    }
    std::size_t corners = 0;
    for (const auto& shape : shapes)
        corners += shape.mesh.indices.size();
    vertex_index_map uniqueVertices(vertices, corners);
    for (const auto& shape : shapes)
        for (const auto& corner : shape.mesh.indices)
            indices.push_back(uniqueVertices.index_of(
                make_vertex(attrib, corner, model_scale, swap_yz, texcoord_scale)));
    return 0;
}
