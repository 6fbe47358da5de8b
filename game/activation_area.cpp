// activation_area.cpp - area queries and the one-time target spawn.
#include "game/activation_area.h"

#include "game/target.h"
#include "scene/block_object.h"

// Checks a point against the boxes in the order they were added and runs the function of the first
// match. The spawn function relies on the flag below to add its target on the first call only.
bool target_spawned = false;

void activation_area::add_area(glm::vec3 location, callback function)
{
    locations.push_back(location);
    callbacks.push_back(function);
}

int activation_area::collision_index(glm::vec3 point, float radius)
{
    for (std::size_t i = 0; i < locations.size(); ++i) {
        if (box_contains(locations[i], scale / 2.0f, point, radius)) {
            // Where boxes overlap, the one added earlier wins and the others stay silent.
            callbacks[i]();
            return static_cast<int>(i);
        }
    }
    return -1;
}

void spawn_target_callback()
{
    if (target_spawned)
        return;
    target_spawned = true;
    const std::lock_guard guard(targets.lock);
    targets.locations.push_back(spawned_target_location);
}
