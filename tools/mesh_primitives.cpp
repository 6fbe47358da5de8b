// mesh_primitives.cpp - vertex rings and face winding of the primitives.
// Every face is wound counter-clockwise seen from outside, so the meshes
// stay correct should back faces ever be culled.
#include "mesh_primitives.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr float full_turn = 2.0f * std::numbers::pi_v<float>;

// Box corners are numbered by bits: 1 = high x, 2 = high y, 4 = high z.
constexpr int box_corner_count = 8;

// Corners of one face in the order bottom-left, bottom-right, top-right,
// top-left as seen from outside, and the v band of the image it uses.
struct box_face {
    std::array<int, 4> corners;
    int v_band;
};

// Sides use v 0..1.  Each top corner already carries v = 1 from the two
// sides meeting there (and each bottom corner v = 0), so the top takes
// v -1..0 and the bottom v 1..2: the texture repeats, so they still show
// the whole image, yet no two faces share a corner and each face keeps its
// own four vertices when the loader merges equal ones.
constexpr int side_band = 1;
constexpr int top_band = 0;
constexpr int bottom_band = 2;
constexpr int v_band_levels = 4;
constexpr float lowest_v = -1.0f;

constexpr std::array<box_face, 6> box_faces{{
    {{4, 5, 7, 6}, side_band},    // +z
    {{1, 0, 2, 3}, side_band},    // -z
    {{5, 1, 3, 7}, side_band},    // +x
    {{0, 4, 6, 2}, side_band},    // -x
    {{6, 7, 3, 2}, top_band},     // +y, image top toward -z
    {{0, 1, 5, 4}, bottom_band},  // -y, image top toward +z
}};

// Corners on the axes, +x, -x, +y, -y, +z, -z, and one face per octant,
// counter-clockwise seen from outside.
constexpr int octahedron_corner_count = 6;
constexpr std::array<vec3f, octahedron_corner_count> octahedron_corners{{
    {1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f},
    {0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f},
}};
constexpr std::array<std::array<int, 3>, 8> octahedron_faces{{
    {0, 2, 4}, {1, 4, 2}, {0, 4, 3}, {0, 5, 2}, {1, 3, 4}, {1, 2, 5}, {0, 3, 5}, {1, 5, 3},
}};

vec3f box_corner(vec3f low, vec3f high, int bits)
{
    return {(bits & 1) ? high.x : low.x, (bits & 2) ? high.y : low.y, (bits & 4) ? high.z : low.z};
}

vec3f on_ellipsoid(vec3f centre, vec3f radii, float theta, float phi)
{
    const float ring = std::sin(theta);
    return {centre.x + radii.x * ring * std::sin(phi), centre.y + radii.y * std::cos(theta),
            centre.z + radii.z * ring * std::cos(phi)};
}

uv_coord sphere_uv(sphere_mapping mapping, vec3f p, vec3f centre, vec3f radii, float u_turn,
                   float v_pole)
{
    if (mapping == sphere_mapping::spherical)
        return {u_turn, 1.0f - v_pole};
    return {0.5f + 0.5f * (p.x - centre.x) / radii.x, 0.5f + 0.5f * (p.y - centre.y) / radii.y};
}

// Quads between ring r and r + 1; the pole rows lose their degenerate half.
void add_sphere_faces(obj_mesh_data& mesh, std::size_t first, int segments, int rings)
{
    const auto at = [&](int r, int k) {
        const std::size_t i = first + static_cast<std::size_t>(r * (segments + 1) + k);
        return obj_corner{i, i};
    };
    for (int r = 0; r < rings; ++r) {
        for (int k = 0; k < segments; ++k) {
            if (r != rings - 1)
                mesh.add_triangle(at(r, k), at(r + 1, k), at(r + 1, k + 1));
            if (r != 0)
                mesh.add_triangle(at(r, k), at(r + 1, k + 1), at(r, k + 1));
        }
    }
}

vec3f on_circle(const cylinder_shape& s, float along, float phi)
{
    const vec3f out = s.frame.side_a * std::cos(phi) + s.frame.side_b * std::sin(phi);
    return s.base + s.frame.axis * along + out * s.radius;
}

// One cap as a fan; ring holds the position indices of that end's circle.
void add_cap(obj_mesh_data& mesh, const cylinder_shape& s, std::size_t ring, bool far_end)
{
    const float along = far_end ? s.length : 0.0f;
    const std::size_t centre = mesh.add_position(s.base + s.frame.axis * along);
    const std::size_t centre_uv = mesh.add_texcoord({0.5f, 0.5f});
    const std::size_t first_uv = mesh.texcoords.size();
    for (int k = 0; k < s.segments; ++k) {
        const float phi = full_turn * static_cast<float>(k) / static_cast<float>(s.segments);
        mesh.add_texcoord({0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)});
    }
    const auto n = static_cast<std::size_t>(s.segments);
    for (std::size_t k = 0; k < n; ++k) {
        const obj_corner here{ring + k, first_uv + k};
        const obj_corner next{ring + (k + 1) % n, first_uv + (k + 1) % n};
        // The far cap faces along the axis, the base cap against it.
        if (far_end)
            mesh.add_triangle({centre, centre_uv}, here, next);
        else
            mesh.add_triangle({centre, centre_uv}, next, here);
    }
}

}  // namespace

void add_box(obj_mesh_data& mesh, vec3f low, vec3f high)
{
    const std::size_t first = mesh.positions.size();
    for (int bits = 0; bits < box_corner_count; ++bits)
        mesh.add_position(box_corner(low, high, bits));
    const std::size_t first_uv = mesh.texcoords.size();
    for (int level = 0; level < v_band_levels; ++level) {
        const float v = lowest_v + static_cast<float>(level);
        mesh.add_texcoord({0.0f, v});
        mesh.add_texcoord({1.0f, v});
    }
    for (const box_face& face : box_faces) {
        const auto uv = [&](int u, int level) {
            return first_uv + static_cast<std::size_t>(2 * (face.v_band + level) + u);
        };
        const auto corner = [&](int i) {
            return first + static_cast<std::size_t>(face.corners[i]);
        };
        mesh.add_quad({corner(0), uv(0, 0)}, {corner(1), uv(1, 0)}, {corner(2), uv(1, 1)},
                      {corner(3), uv(0, 1)});
    }
}

void add_ellipsoid(obj_mesh_data& mesh, vec3f centre, vec3f radii, int segments, int rings,
                   sphere_mapping mapping)
{
    // Positions and texture coordinates are appended in step, so one index
    // serves both; the seam column is repeated for its own u.
    const std::size_t first = mesh.positions.size();
    for (int r = 0; r <= rings; ++r) {
        const float v_pole = static_cast<float>(r) / static_cast<float>(rings);
        const float theta = std::numbers::pi_v<float> * v_pole;
        for (int k = 0; k <= segments; ++k) {
            const float u_turn = static_cast<float>(k) / static_cast<float>(segments);
            const vec3f p = on_ellipsoid(centre, radii, theta, full_turn * u_turn);
            mesh.add_position(p);
            mesh.add_texcoord(sphere_uv(mapping, p, centre, radii, u_turn, v_pole));
        }
    }
    add_sphere_faces(mesh, first, segments, rings);
}

void add_octahedron(obj_mesh_data& mesh, vec3f centre, float radius)
{
    // Positions and texture coordinates in step, so one index serves both.
    const std::size_t first = mesh.positions.size();
    const vec3f radii{radius, radius, radius};
    for (const vec3f corner : octahedron_corners) {
        const vec3f p = centre + corner * radius;
        mesh.add_position(p);
        mesh.add_texcoord(sphere_uv(sphere_mapping::front_planar, p, centre, radii, 0.0f, 0.0f));
    }
    const auto at = [first](int k) {
        const std::size_t i = first + static_cast<std::size_t>(k);
        return obj_corner{i, i};
    };
    for (const auto& face : octahedron_faces)
        mesh.add_triangle(at(face[0]), at(face[1]), at(face[2]));
}

void add_cylinder(obj_mesh_data& mesh, const cylinder_shape& s)
{
    const auto n = static_cast<std::size_t>(s.segments);
    const std::size_t near_ring = mesh.positions.size();
    for (int end = 0; end < 2; ++end) {
        for (int k = 0; k < s.segments; ++k) {
            const float phi = full_turn * static_cast<float>(k) / static_cast<float>(s.segments);
            mesh.add_position(on_circle(s, end == 0 ? 0.0f : s.length, phi));
        }
    }
    const std::size_t far_ring = near_ring + n;
    const std::size_t first_uv = mesh.texcoords.size();
    for (int end = 0; end < 2; ++end) {
        for (int k = 0; k <= s.segments; ++k) {
            const float u = s.u_repeats * static_cast<float>(k) / static_cast<float>(s.segments);
            mesh.add_texcoord({u, static_cast<float>(end)});
        }
    }
    const std::size_t far_uv = first_uv + n + 1;
    // Turning from side_a to side_b moves to the right seen from outside
    // with the axis up, so near-k, near-k+1, far-k+1, far-k runs
    // counter-clockwise.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t next = (k + 1) % n;
        mesh.add_quad({near_ring + k, first_uv + k}, {near_ring + next, first_uv + k + 1},
                      {far_ring + next, far_uv + k + 1}, {far_ring + k, far_uv + k});
    }
    add_cap(mesh, s, near_ring, false);
    add_cap(mesh, s, far_ring, true);
}
