// broad_phase.h - a uniform grid over the boxes of the collidable objects,
// so a shot is tested only against the boxes near it.  It answers exactly
// what asking every collidable object's collision_index(point, 0) in scene
// order answers: the first object whose box strictly holds the point, and
// in it the lowest instance index.  The grid only narrows the candidates;
// the test itself is box_contains, on a copy of the locations.
//
// Threads: one instance per user, owned by the collision thread (under the
// projectiles' lock).  refresh and refresh_object read an object's
// locations under that object's lock, the permitted order.  The copy is
// current as of the object's locations_version, which every run-time change
// of a box's locations restamps (a target's hit, the spawn).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "scene/block_object.h"
#include "scene/gameobject.h"

struct strike {
    gameobject* object = nullptr;  // null: no box holds the point
    int index = -1;
    std::size_t rank = 0;  // the object's place among the collidable objects
};

class broad_phase {
public:
    // Brings the grid up to date with the collidable objects of
    // scene_objects and their current locations; rebuilds only what moved.
    void refresh();
    // After a hit: rebuilds if the struck object's locations changed, so the
    // very next query sees the shifted indices.
    void refresh_object(std::size_t rank);

    // Inline: it runs once per shot per pass.
    strike first_strike(glm::vec3 point) const;

private:
    struct indexed_object {
        gameobject* object;
        // Box objects are gridded; any other collidable object is asked
        // through its own collision_index in its turn.
        bool gridded;
        std::uint64_t version;
        glm::vec3 half_extent;
        std::vector<glm::vec3> centres;
    };
    // One box in one cell.  Cells list them by rank, then index.
    struct candidate {
        glm::vec3 centre;
        glm::vec3 half_extent;
        std::uint32_t rank;
        std::uint32_t index;
    };

    // True when objects_ lists the collidable objects of scene_objects, in
    // order; index_collidable_objects makes it so.
    bool lists_collidable_objects() const;
    void index_collidable_objects();
    static bool usable(const indexed_object& entry, glm::vec3 centre);
    void copy_boxes(indexed_object& entry);
    // Origin, cell edges and cell counts that cover every usable box; false
    // when their spread is too wide for float arithmetic.
    bool place_grid();
    std::int64_t cell_along(int axis, float v) const;
    // visit(cell, candidate) for every cell of every usable box, in rank
    // and index order.
    template <typename Visit>
    void visit_box_cells(Visit visit) const;
    void build_grid();
    // The cell's candidates as [begin, end); empty outside the grid, for
    // NaN and for an empty cell.
    std::pair<const candidate*, const candidate*> cell_of(glm::vec3 point) const;
    // first_strike when some collidable object answers for itself.
    strike first_strike_in_order(glm::vec3 point) const;

    std::vector<indexed_object> objects_;
    std::size_t ungridded_ = 0;
    // The grid: origin, cell edge, cells per axis, and the candidates of
    // cell c in candidates_[cell_start_[c] .. cell_start_[c + 1]).
    float origin_[3] = {0.0f, 0.0f, 0.0f};
    float inverse_cell_[3] = {1.0f, 1.0f, 1.0f};
    std::int64_t cells_[3] = {0, 0, 0};
    float cell_limit_[3] = {0.0f, 0.0f, 0.0f};
    std::vector<std::uint32_t> cell_start_;
    std::vector<candidate> candidates_;
    // One bit per cell, set when it lists any box: most shots fly through
    // empty cells, and this small table answers them from the cache.
    std::vector<std::uint64_t> occupied_;
};

inline std::pair<const broad_phase::candidate*, const broad_phase::candidate*> broad_phase::cell_of(
    glm::vec3 point) const
{
    // The same arithmetic as cell_along, so a point inside a box's extent
    // lands in one of the box's cells.  Written so that NaN fails too.
    const float x = (point.x - origin_[0]) * inverse_cell_[0];
    const float y = (point.y - origin_[1]) * inverse_cell_[1];
    const float z = (point.z - origin_[2]) * inverse_cell_[2];
    if (!(x >= 0.0f && x < cell_limit_[0] && y >= 0.0f && y < cell_limit_[1] && z >= 0.0f &&
          z < cell_limit_[2]))
        return {nullptr, nullptr};
    const auto c = static_cast<std::size_t>(
        (static_cast<std::int64_t>(z) * cells_[1] + static_cast<std::int64_t>(y)) * cells_[0] +
        static_cast<std::int64_t>(x));
    if ((occupied_[c / 64] & (std::uint64_t{1} << (c % 64))) == 0)
        return {nullptr, nullptr};
    return {candidates_.data() + cell_start_[c], candidates_.data() + cell_start_[c + 1]};
}

inline strike broad_phase::first_strike(glm::vec3 point) const
{
    if (ungridded_ != 0)
        return first_strike_in_order(point);
    for (auto [next, end] = cell_of(point); next != end; ++next)
        if (box_contains(next->centre, next->half_extent, point, 0.0f))
            return {objects_[next->rank].object, static_cast<int>(next->index), next->rank};
    return {};
}

// What the plain scan answers: every collidable object's collision_index in
// scene order.  The reference the grid is held to.
strike scan_first_strike(glm::vec3 point);
