// collision_detection.cpp - one pass over every shot in flight, through the
// grid or as the plain scan.
#include "sim/collision_detection.h"

#include "game/projectile.h"
#include "scene/gameobject.h"
#include "sim/broad_phase.h"

namespace {

// Collision thread only (and single-threaded tests and benchmarks).
broad_phase collision_grid;

void report(const strike& found, std::size_t shot)
{
    found.object->hit(static_cast<std::size_t>(found.index));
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
        report(found, i);
        // A target's hit shifts the later targets down: the next shot must
        // see that.
        collision_grid.refresh_object(found.rank, static_cast<std::size_t>(found.index));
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
