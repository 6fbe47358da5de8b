// turret.h - a stationary gun that, after a delay, shoots at every target in
// turn, one plain shot per object movement step.
//
// Threads: move runs on the object movement thread only, so target_index
// and delay are that thread's own.  It copies the aimed location under the
// target object's lock and releases it before add_shot takes the
// projectiles' lock.  The turret's own location is fixed at start-up, so
// reading it needs no lock.
#pragma once

#include <cstddef>

#include "scene/loaded_object.h"

class projectile;

inline constexpr int turret_delay = 10000;
inline constexpr float turret_shot_speed = 0.001f;  // of the distance, per step
inline constexpr float turret_shot_lifetime = 10000.0f;

class turret : public loaded_object {
public:
    turret();

    void move() override;

    // Object movement thread only.
    std::size_t target_index = 0;
    // Set before the worker threads start; the objects they name guard
    // their own instances.
    gameobject* target_object = nullptr;
    projectile* projectile_object = nullptr;
    // Object movement thread only.
    int delay = turret_delay;

private:
    // The next aimed location, restarting at index 0 when targets removed
    // since the last shot left the index past the end; false when none.
    bool next_aim(glm::vec3& aimed);
};
