// fragment.h - the debris of destroyed targets, as the instances of the one
// global `fragments`.  They fly, bounce on the ground with damping, slide to
// rest and spin while moving; they are never removed.
//
// Threads: burst runs on the collision thread (inside a target's hit, with
// the projectiles' lock held), move on the object movement thread, draw on
// the main thread.  Rule: `lock` guards locations, angles and velocities;
// burst and move take it for their whole work, draw only while it copies
// the three arrays.  Nothing here takes another lock while holding this one.
#pragma once

#include <vector>

#include "scene/loaded_object.h"

inline constexpr float fragment_start_angle = 1000.0f;
inline constexpr float fragment_spin_per_step = 0.01f;
inline constexpr double fragment_ground_level = -9.0;
inline constexpr double fragment_gravity = 0.001;

class fragment : public loaded_object {
public:
    fragment();

    void burst(float count, glm::vec3 location, float spread);
    void move() override;
    void draw(glm::mat4 vp) override;

    // Parallel to `locations`; all three under `lock`.
    std::vector<float> angles;
    std::vector<glm::vec3> velocities;
};

extern fragment fragments;
