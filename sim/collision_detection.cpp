// collision_detection.cpp - one pass over every shot in flight.
#include "sim/collision_detection.h"

#include "game/projectile.h"
#include "scene/gameobject.h"

void collision_detection_pass()
{
    const std::lock_guard guard(projectiles.lock);
    const std::size_t n = projectiles.locations.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec3 l = projectiles.locations[i];
        for (gameobject* object : scene_objects) {
            if (!object->collidable)
                continue;
            const int index = object->collision_index(l, 0.0f);
            if (index != -1) {
                object->hit(static_cast<std::size_t>(index));
                projectiles.hit(i);
                break;
            }
        }
    }
}
