// activation_area.h - invisible boxes that run a function when the player
// walks into them, and the one function the scene uses: spawning a target.
//
// Threads: areas are added at start-up only and read-only afterwards, so
// the queries take no lock.  collision_index is asked only by the player
// movement thread, which therefore runs the area functions and alone
// touches target_spawned.
#pragma once

#include <vector>

#include "scene/gameobject.h"

inline constexpr glm::vec3 spawned_target_location{-10.0f, 5.0f, 10.0f};

class activation_area : public gameobject {
public:
    using callback = void (*)();

    void add_area(glm::vec3 location, callback function);
    // The first area whose grown box holds the point runs its function and
    // answers its index; -1 when none does.
    int collision_index(glm::vec3 point, float radius) override;

    // Parallel to `locations`; both fixed after start-up, read-only after.
    std::vector<callback> callbacks;
};

// Adds one target at spawned_target_location, at most once per run.
void spawn_target_callback();

// Player movement thread only.
extern bool target_spawned;
