// collision_detection.cpp - one pass over every shot in flight, through the
// grid or as the plain scan.
#include "sim/collision_detection.h"

#include <bit>
#include <cstdint>

#include "game/projectile.h"
#include "scene/gameobject.h"
#include "sim/broad_phase.h"

namespace {

// Collision thread only (and single-threaded tests and benchmarks).
broad_phase collision_grid;

// Bit for bit (+0, +0, +0): what projectile::hit would leave.
bool at_rest(glm::vec3 velocity)
{
    return std::bit_cast<std::uint32_t>(velocity.x) == 0 &&
           std::bit_cast<std::uint32_t>(velocity.y) == 0 &&
           std::bit_cast<std::uint32_t>(velocity.z) == 0;
}

void report(const strike& found, std::size_t shot)
{
    found.object->hit(static_cast<std::size_t>(found.index));
    projectiles.hit(shot);
}

// report, less the calls that provably change nothing: a shot resting in
// a wall strikes it on every pass, and both calls would leave all as it is.
void report_through_grid(const strike& found, std::size_t shot)
{
    if (!collision_grid.hit_changes_nothing(found)) {
        found.object->hit(static_cast<std::size_t>(found.index));
        collision_grid.after_hit(found);
    }
    if (shot >= projectiles.velocities.size() || !at_rest(projectiles.velocities[shot]))
        projectiles.hit(shot);
}

}  // namespace

void collision_detection_pass()
{
    yield_to_waiters(projectiles.lock_waits);
    const lock_wait_guard guard(projectiles.lock, projectiles.lock_waits);
    const std::size_t n = projectiles.locations.size();
    // With no shot, no other object's lock is taken.
    if (n == 0)
        return;
    collision_grid.refresh();
    for (std::size_t i = 0; i < n; ++i) {
        const strike found = collision_grid.first_strike(projectiles.locations[i]);
        if (found.object == nullptr)
            continue;
        report_through_grid(found, i);
    }
}

void collision_detection_scan_pass()
{
    yield_to_waiters(projectiles.lock_waits);
    const lock_wait_guard guard(projectiles.lock, projectiles.lock_waits);
    const std::size_t n = projectiles.locations.size();
    for (std::size_t i = 0; i < n; ++i) {
        const strike found = scan_first_strike(projectiles.locations[i]);
        if (found.object != nullptr)
            report(found, i);
    }
}

void reset_collision_grid(std::int64_t list_budget) { collision_grid.forget(list_budget); }
