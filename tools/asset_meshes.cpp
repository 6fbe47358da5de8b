// asset_meshes.cpp - the meshes as arrangements of primitives.
// Sizes are in file units; the comments on each group say what scale the
// game draws that mesh at and which box it has to fit.
#include "asset_meshes.h"

#include "mesh_primitives.h"

namespace {

// Blocks are scaled by half their edge, so the cube spans -1..1.
constexpr float cube_half_edge = 1.0f;

// The monkey is drawn at scale 10 inside a 15 x 10 x 15 box: every part
// stays within |x|, |z| < 0.75 and |y| < 0.5 with some margin.  53 of them
// are drawn each frame, most far away, so each part has just enough
// segments and rings to keep its outline round.
struct monkey_part {
    vec3f centre;  // the right one of a pair; the left is mirrored in x
    vec3f radii;
    int segments;
    int rings;
};

constexpr monkey_part head{{0.0f, 0.04f, -0.02f}, {0.40f, 0.40f, 0.38f}, 12, 8};
constexpr monkey_part ear{{0.50f, 0.10f, -0.04f}, {0.15f, 0.17f, 0.06f}, 8, 4};
constexpr monkey_part inner_ear{{0.53f, 0.10f, 0.01f}, {0.10f, 0.12f, 0.02f}, 6, 3};
constexpr monkey_part muzzle{{0.0f, -0.14f, 0.26f}, {0.27f, 0.18f, 0.20f}, 10, 5};
constexpr monkey_part brow{{0.0f, 0.20f, 0.24f}, {0.27f, 0.07f, 0.11f}, 8, 4};
constexpr monkey_part eye{{0.14f, 0.09f, 0.31f}, {0.09f, 0.09f, 0.07f}, 6, 4};

// A shot small enough to read as a bright dot; the debris reuse it.  Up to
// 20000 shots and 5300 pieces of debris are drawn each frame, so it has the
// fewest faces that still read as a round dot far off and a shard near: an
// octahedron (a tetrahedron, half as many, shows a triangle from one side
// and a square from another, and looks like neither a dot nor a shot).
constexpr float projectile_radius = 0.15f;

// The turret stands on the floor (y = -10) with its barrel toward -z, where
// the targets are; drawn unscaled.
constexpr float floor_y = -10.0f;
constexpr float base_half_width = 6.0f;
constexpr float base_height = 6.0f;
constexpr float drum_radius = 4.5f;
constexpr float drum_height = 5.0f;
constexpr int drum_segments = 24;
constexpr float drum_u_repeats = 3.0f;
constexpr float barrel_y = -1.2f;
constexpr float barrel_radius = 1.0f;
constexpr float barrel_length = 15.0f;
constexpr float barrel_start_z = -4.0f;
constexpr int barrel_segments = 16;
constexpr float brake_radius = 1.4f;
constexpr float brake_length = 2.5f;
constexpr float brake_overhang = 1.0f;  // past the barrel's end
constexpr vec3f housing_low{-1.5f, 0.0f, 0.5f};  // above the drum top
constexpr vec3f housing_high{1.5f, 2.0f, 3.5f};
constexpr vec3f mast_low{-0.2f, 2.0f, 2.6f};
constexpr vec3f mast_high{0.2f, 5.0f, 3.0f};
constexpr float mantlet_half_width = 2.0f;
constexpr float mantlet_half_height = 1.8f;
constexpr float mantlet_back = 1.5f;   // inside the drum from its front
constexpr float mantlet_front = 1.0f;  // ahead of the drum

vec3f mirrored_x(vec3f p)
{
    return {-p.x, p.y, p.z};
}

void add_part(obj_mesh_data& mesh, const monkey_part& part, vec3f centre)
{
    add_ellipsoid(mesh, centre, part.radii, part.segments, part.rings, sphere_mapping::spherical);
}

void add_pair(obj_mesh_data& mesh, const monkey_part& part)
{
    add_part(mesh, part, part.centre);
    add_part(mesh, part, mirrored_x(part.centre));
}

void add_turret_body(obj_mesh_data& mesh)
{
    const float base_top = floor_y + base_height;
    add_box(mesh, {-base_half_width, floor_y, -base_half_width},
            {base_half_width, base_top, base_half_width});
    add_cylinder(mesh, {{0.0f, base_top, 0.0f}, frame_up, drum_radius, drum_height, drum_segments,
                        drum_u_repeats});
    const float drum_top = base_top + drum_height;
    // A sensor housing and its mast on the drum make the top reach y = 6.
    const vec3f on_drum{0.0f, drum_top, 0.0f};
    add_box(mesh, housing_low + on_drum, housing_high + on_drum);
    add_box(mesh, mast_low + on_drum, mast_high + on_drum);
}

void add_turret_gun(obj_mesh_data& mesh)
{
    // The mantlet covers the joint between the round drum and the barrel.
    const float mantlet_bottom = barrel_y - mantlet_half_height;
    const float mantlet_top = barrel_y + mantlet_half_height;
    add_box(mesh, {-mantlet_half_width, mantlet_bottom, -drum_radius - mantlet_front},
            {mantlet_half_width, mantlet_top, -drum_radius + mantlet_back});
    add_cylinder(mesh, {{0.0f, barrel_y, barrel_start_z}, frame_toward_minus_z, barrel_radius,
                        barrel_length, barrel_segments, 1.0f});
    const float brake_start = barrel_start_z - barrel_length + brake_length - brake_overhang;
    add_cylinder(mesh, {{0.0f, barrel_y, brake_start}, frame_toward_minus_z, brake_radius,
                        brake_length, barrel_segments, 1.0f});
}

}  // namespace

obj_mesh_data make_cube_mesh()
{
    obj_mesh_data mesh;
    add_box(mesh, {-cube_half_edge, -cube_half_edge, -cube_half_edge},
            {cube_half_edge, cube_half_edge, cube_half_edge});
    return mesh;
}

obj_mesh_data make_monkey_mesh()
{
    obj_mesh_data mesh;
    add_part(mesh, head, head.centre);
    add_pair(mesh, ear);
    add_pair(mesh, inner_ear);
    add_part(mesh, muzzle, muzzle.centre);
    add_part(mesh, brow, brow.centre);
    add_pair(mesh, eye);
    return mesh;
}

obj_mesh_data make_projectile_mesh()
{
    obj_mesh_data mesh;
    add_octahedron(mesh, {}, projectile_radius);
    return mesh;
}

obj_mesh_data make_turret_mesh()
{
    obj_mesh_data mesh;
    add_turret_body(mesh);
    add_turret_gun(mesh);
    return mesh;
}
