// turret.cpp - wait, then fire at the targets one after another.
#include "game/turret.h"

#include "game/projectile.h"

// Counts down once, then each step picks the next target under its lock and adds a shot towards
// it.
turret::turret() : loaded_object("turret.obj", "turret.png", glm::vec3(1.0f)) {}

bool turret::next_aim(glm::vec3& aimed)
{
    const std::lock_guard guard(target_object->lock);
    const std::size_t count = target_object->locations.size();
    if (count == 0)
        return false;
    if (target_index >= count)
        target_index = 0;
    aimed = target_object->locations[target_index];
    ++target_index;
    if (target_index >= count)
        target_index = 0;
    return true;
}

void turret::move()
{
    if (delay > 0) {
        --delay;
        return;
    }
    glm::vec3 aimed;
    if (!next_aim(aimed))
        return;
    const glm::vec3 muzzle = locations[0];
    // Speed grows with distance: each step covers a thousandth of the way, and the lifetime, 10000
    // at 10 per step, ends after the 1000 steps needed to arrive.
    projectile_object->add_shot(muzzle, turret_shot_speed * (aimed - muzzle), turret_shot_lifetime,
                                false);
}
