// block_object.h - solid axis-aligned boxes, one per instance, centred on the
// location with the edge lengths of `scale`.  Answers the box queries; draws
// nothing and holds no data of its own.
//
// Every query but on_top_of takes this object's `lock` for its whole scan
// (and never takes another lock), so it can be asked from any thread,
// including the collision thread that already holds the projectiles' lock.
// on_top_of runs inside a hold of `lock` its caller took: on_top_index asks
// it once per instance through the virtual interface, and the player asks
// it while it holds the index it stands on.
#pragma once

#include <cmath>

#include "scene/gameobject.h"

class block_object : public virtual gameobject {
public:
    // An index at or past the end answers false: the instance stood on may
    // have gone.
    bool on_top_of(glm::vec3 point, std::size_t index, float height) override;
    int on_top_index(glm::vec3 point, float height) override;
    // Final: the collision thread's grid answers for it (sim/broad_phase.h).
    int collision_index(glm::vec3 point, float radius) final;
    glm::vec3 collision_normal(glm::vec3 point, int index, float radius) override;
    bool collides_with_instance(glm::vec3 point, std::size_t index, float radius) override;

protected:
    block_object() = default;

private:
    // The containment test; `lock` is held by the caller.  An index at or
    // past the end answers false.
    bool contains_locked(glm::vec3 point, std::size_t index, float radius) const;
};

// The strict grown-box containment test shared by blocks, activation areas
// and the collision grid.  Inline: the collision pass runs it per shot.
inline bool box_contains(glm::vec3 centre, glm::vec3 half_extent, glm::vec3 point, float radius)
{
    return half_extent.x + radius > std::fabs(centre.x - point.x) &&
           half_extent.y + radius > std::fabs(centre.y - point.y) &&
           half_extent.z + radius > std::fabs(centre.z - point.z);
}
