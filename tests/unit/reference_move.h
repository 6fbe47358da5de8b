// reference_move.h - the shot movement step as it was before removal became
// a compaction: each expired shot erased from the middle of the four arrays
// at once.  Kept to check projectile::move against and to measure it by.
#pragma once

#include <vector>

#include "game/projectile.h"

struct shot_arrays {
    std::vector<glm::vec3> locations;
    std::vector<glm::vec3> velocities;
    std::vector<float> lifetimes;
    std::vector<bool> explodes;

    bool operator==(const shot_arrays&) const = default;
};

inline shot_arrays copy_shots(const projectile& shots)
{
    return {shots.locations, shots.velocities, shots.lifetimes, shots.explodes};
}

inline void reference_burst(shot_arrays& s, glm::vec3 location)
{
    for (int k = 0; static_cast<float>(k) < burst_count; ++k) {
        s.locations.push_back(location);
        s.lifetimes.push_back(burst_lifetime);
        s.velocities.push_back(random_velocity(burst_spread));
        s.explodes.push_back(false);
    }
}

inline void reference_remove(shot_arrays& s, std::size_t i)
{
    const auto at = static_cast<std::ptrdiff_t>(i);
    s.locations.erase(s.locations.begin() + at);
    s.velocities.erase(s.velocities.begin() + at);
    s.lifetimes.erase(s.lifetimes.begin() + at);
    s.explodes.erase(s.explodes.begin() + at);
}

inline void reference_move(shot_arrays& s)
{
    std::size_t i = 0;
    while (i < s.locations.size()) {
        if (s.explodes[i])
            s.velocities[i].y = static_cast<float>(s.velocities[i].y - shot_gravity);
        s.locations[i] += s.velocities[i];
        s.lifetimes[i] -= lifetime_per_step;
        if (s.lifetimes[i] <= 0.0f) {
            if (s.explodes[i])
                reference_burst(s, glm::vec3(s.locations[i]));
            reference_remove(s, i);
        } else {
            ++i;
        }
    }
}
