// collision_detection.cpp - one pass over every shot in flight, through the
// grid or as the plain scan.
#include "sim/collision_detection.h"

#include <bit>
#include <cstdint>
#include <vector>

#include "game/projectile.h"
#include "scene/gameobject.h"
#include "sim/broad_phase.h"

namespace {

// Collision thread only (and single-threaded tests and benchmarks).
broad_phase collision_grid;

// Bit for bit (+0, +0, +0): what projectile::hit would leave.
bool at_rest(std::size_t shot)
{
    if (shot >= projectiles.velocities.size())
        return false;
    const glm::vec3 velocity = projectiles.velocities[shot];
    return std::bit_cast<std::uint32_t>(velocity.x) == 0 &&
           std::bit_cast<std::uint32_t>(velocity.y) == 0 &&
           std::bit_cast<std::uint32_t>(velocity.z) == 0;
}

// What the grid answered for the shot at each index the last time it struck
// something.  While no collidable object answers for itself, an answer
// depends only on the point and the grid's copy, so it holds for whichever
// shot now lies at that index for as long as the point's bits and the
// grid's generation are the same: a shot at rest in a wall is looked up
// once, not on every pass.  `struck` marks the indices whose last lookup
// struck something, so shots that strike nothing never read the memory.
struct remembered_strike {
    glm::vec3 point{0.0f};
    std::uint64_t generation = 0;  // 0: nothing remembered
    strike found;
};
std::vector<remembered_strike> remembered;
std::vector<std::uint8_t> struck;

bool same_point(glm::vec3 a, glm::vec3 b)
{
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

// True when the grid's last answer for the shot at this index holds for the
// point it lies at now.
bool remembered_answer_holds(std::size_t shot, glm::vec3 point)
{
    const remembered_strike& last = remembered[shot];
    return last.generation == collision_grid.generation() && same_point(last.point, point);
}

// Kept out of line: the shots that strike nothing never come here.
[[gnu::noinline]] void remember(std::size_t shot, const strike& found)
{
    const bool from_copy = collision_grid.answers_from_copy();
    if (from_copy)
        remembered[shot] = {projectiles.locations[shot], collision_grid.generation(), found};
    struck[shot] = from_copy ? 1 : 0;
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
    if (!at_rest(shot))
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
    if (remembered.size() < n) {
        remembered.resize(n);
        struck.resize(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (struck[i] != 0 && remembered_answer_holds(i, projectiles.locations[i])) {
            report_through_grid(remembered[i].found, i);
            continue;
        }
        const strike found = collision_grid.first_strike(projectiles.locations[i]);
        if (found.object != nullptr) {
            // No hit has run yet: the location is the one just looked up.
            remember(i, found);
            report_through_grid(found, i);
        } else if (struck[i] != 0) {
            struck[i] = 0;
        }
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

void reset_collision_grid(std::int64_t list_budget)
{
    collision_grid.forget(list_budget);
    remembered.clear();
    struck.clear();
}
