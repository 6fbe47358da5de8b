// mesh_builder.cpp - mesh bookkeeping and fixed-format OBJ text.
// Numbers are printed with a fixed precision so the committed files do not
// change from run to run.
#include "mesh_builder.h"

#include <cmath>
#include <cstdio>

namespace {

// Five decimals is finer than anything the game can show, and a fixed
// format keeps the files byte-identical from run to run.
constexpr const char* number_format = "%.5f";
constexpr float zero_snap = 5e-6f;

std::string format_number(float value)
{
    // Trigonometry leaves tiny residues such as -1e-16; print them as 0, not -0.
    if (std::fabs(value) < zero_snap)
        value = 0.0f;
    char text[32];
    std::snprintf(text, sizeof(text), number_format, static_cast<double>(value));
    return text;
}

std::string format_face(const obj_face& face)
{
    std::string line = "f";
    for (const obj_corner& c : face.corners) {
        line += ' ';
        line += std::to_string(c.position + 1);
        line += '/';
        line += std::to_string(c.texcoord + 1);
    }
    line += '\n';
    return line;
}

}  // namespace

vec3f operator+(vec3f a, vec3f b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

vec3f operator*(vec3f a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

std::size_t obj_mesh_data::add_position(vec3f p)
{
    positions.push_back(p);
    return positions.size() - 1;
}

std::size_t obj_mesh_data::add_texcoord(uv_coord t)
{
    texcoords.push_back(t);
    return texcoords.size() - 1;
}

void obj_mesh_data::add_triangle(obj_corner a, obj_corner b, obj_corner c)
{
    faces.push_back({{a, b, c}});
}

void obj_mesh_data::add_quad(obj_corner a, obj_corner b, obj_corner c, obj_corner d)
{
    faces.push_back({{a, b, c, d}});
}

std::size_t obj_mesh_data::triangle_count() const
{
    std::size_t count = 0;
    for (const obj_face& f : faces)
        count += f.corners.size() - 2;
    return count;
}

std::string to_obj_text(const obj_mesh_data& mesh, const std::string& comment)
{
    std::string text = "# " + comment + "\n";
    for (const vec3f& p : mesh.positions)
        text += "v " + format_number(p.x) + " " + format_number(p.y) + " " + format_number(p.z) +
                "\n";
    for (const uv_coord& t : mesh.texcoords)
        text += "vt " + format_number(t.u) + " " + format_number(t.v) + "\n";
    for (const obj_face& f : mesh.faces)
        text += format_face(f);
    return text;
}
