// fragment.cpp - debris bursts, bouncing motion and spinning draw.
#include "game/fragment.h"

#include <cmath>

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>

#include "game/projectile.h"

// Keeps the debris in three parallel arrays: a burst appends to all three, each step moves every
// entry, and drawing turns a copy into one matrix per fragment. Velocity links the stages, since
// it carries the motion, selects the spin axis and, once zero, marks a fragment at rest.
fragment fragments;

namespace {

constexpr float velocity_factor = 0.2f;
constexpr double bounce_keep = 0.8;
constexpr double slide_keep = 0.95;
constexpr double min_bounce_speed = 0.2;
constexpr double min_slide_speed = 0.02;

// One ground contact: bounce up with damping, slow the slide, stop when slow.
glm::vec3 bounce(glm::vec3 v)
{
    // Taking the absolute value, not the negative, keeps a fragment that is still below ground on
    // the next step heading up.
    v.y = std::fabs(v.y);
    v.x = std::fabs(static_cast<double>(v.x)) < min_slide_speed ? 0.0f
                                                                 : static_cast<float>(v.x * slide_keep);
    // Landing at -0.5 leaves at 0.4; landing at -0.19 is under the limit and gives 0, which ends
    // the bouncing.
    v.y = static_cast<double>(v.y) < min_bounce_speed ? 0.0f : static_cast<float>(v.y * bounce_keep);
    v.z = std::fabs(static_cast<double>(v.z)) < min_slide_speed ? 0.0f
                                                                 : static_cast<float>(v.z * slide_keep);
    return v;
}

}  // namespace

fragment::fragment() : loaded_object("projectile.obj", "brick.jpg", glm::vec3(1.0f))
{
    collidable = false;
}

void fragment::burst(float count, glm::vec3 location, float spread)
{
    const std::lock_guard guard(lock);
    // A fractional count rounds up: 2.5 adds three fragments. Zero or less adds none.
    for (int k = 0; static_cast<float>(k) < count; ++k) {
        locations.push_back(location);
        angles.push_back(fragment_start_angle);
        velocities.push_back(random_velocity(spread) * velocity_factor);
    }
}

void fragment::move()
{
    const std::lock_guard guard(lock);
    for (std::size_t i = 0; i < locations.size(); ++i) {
        angles[i] -= fragment_spin_per_step;
        locations[i] += velocities[i];
        // A fragment at rest stays at or below this level, so it takes this branch every step and
        // gravity never builds up speed again.
        if (static_cast<double>(locations[i].y) <= fragment_ground_level)
            velocities[i] = bounce(velocities[i]);
        else
            velocities[i].y = static_cast<float>(velocities[i].y - fragment_gravity);
    }
}

void fragment::draw(glm::mat4 vp)
{
    glUseProgram(program);
    // Only the copy happens under `lock`, as in loaded_object::draw: the
    // object movement thread waits for three memcpys, not for 5300 rotations.
    std::vector<glm::vec3> copied_locations;
    std::vector<glm::vec3> copied_velocities;
    std::vector<float> copied_angles;
    {
        const std::lock_guard guard(lock);
        copied_locations = locations;
        copied_velocities = velocities;
        copied_angles = angles;
    }
    std::vector<glm::mat4> models;
    models.reserve(copied_locations.size());
    for (std::size_t i = 0; i < copied_locations.size(); ++i) {
        glm::mat4 new_model = glm::translate(glm::mat4(1.0f), copied_locations[i]);
        // The angle keeps changing at rest, but without horizontal motion the axis would have zero
        // length and could not be normalized, so the rotation is left out.
        const glm::vec3 v = copied_velocities[i];
        // Spin about the horizontal axis at right angles to the motion.
        if (std::fabs(v.x) > 0.0f || std::fabs(v.z) > 0.0f)
            new_model = glm::rotate(new_model, copied_angles[i], glm::vec3(-v.z, 0.0f, v.x));
        models.push_back(new_model);
    }
    draw_instances(vp, models);
}
