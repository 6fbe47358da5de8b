// mesh_primitives.h - boxes, ellipsoids, icosahedra and capped cylinders
// appended to an OBJ mesh, each with its own texture coordinates; the asset meshes are
// built only from these.
#pragma once

#include "mesh_builder.h"

// An axis-aligned box; each face shows the whole image, upright on the sides.
void add_box(obj_mesh_data& mesh, vec3f low, vec3f high);

enum class sphere_mapping {
    // u around the axis, v from the bottom pole to the top one.
    spherical,
    // The image projected along z onto the x/y extent: seen from the front
    // it appears whole and centred.
    front_planar,
};

void add_ellipsoid(obj_mesh_data& mesh, vec3f centre, vec3f radii, int segments, int rings,
                   sphere_mapping mapping);

// A regular octahedron (8 faces) with its corners on the sphere of the
// given radius: a dot when small, a shard when near.  The image is
// projected along z onto it, as sphere_mapping::front_planar does.
void add_octahedron(obj_mesh_data& mesh, vec3f centre, float radius);

// A right-handed frame: axis = side_a x side_b, so turning from side_a
// toward side_b runs counter-clockwise seen from the axis tip.
struct axis_frame {
    vec3f axis;
    vec3f side_a;
    vec3f side_b;
};

inline constexpr axis_frame frame_up{{0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
inline constexpr axis_frame frame_toward_minus_z{
    {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

struct cylinder_shape {
    vec3f base;  // centre of the first cap
    axis_frame frame;
    float radius = 1.0f;
    float length = 1.0f;
    int segments = 16;
    float u_repeats = 1.0f;  // image repetitions around the side
};

// Side and both caps; the side's v runs 0..1 from base to far cap.
void add_cylinder(obj_mesh_data& mesh, const cylinder_shape& shape);
