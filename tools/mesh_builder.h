// mesh_builder.h - an in-memory Wavefront OBJ mesh for the asset generator.
//
// Positions and texture coordinates are kept in separate lists, as in the
// file, so a face corner names one of each; to_obj_text turns the mesh into
// the exact text that goes on disk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

vec3f operator+(vec3f a, vec3f b);
vec3f operator*(vec3f a, float s);

struct uv_coord {
    float u = 0.0f;
    float v = 0.0f;
};

// One face corner: zero-based indices into positions and texcoords.
struct obj_corner {
    std::size_t position = 0;
    std::size_t texcoord = 0;
};

struct obj_face {
    std::vector<obj_corner> corners;
};

struct obj_mesh_data {
    std::vector<vec3f> positions;
    std::vector<uv_coord> texcoords;
    std::vector<obj_face> faces;

    std::size_t add_position(vec3f p);
    std::size_t add_texcoord(uv_coord t);
    // Corners counter-clockwise seen from outside.
    void add_triangle(obj_corner a, obj_corner b, obj_corner c);
    void add_quad(obj_corner a, obj_corner b, obj_corner c, obj_corner d);
    std::size_t triangle_count() const;
};

// The OBJ text: a comment line, then v, vt and f records (1-based indices).
std::string to_obj_text(const obj_mesh_data& mesh, const std::string& comment);
