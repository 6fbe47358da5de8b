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

    static bool usable(const indexed_object& entry, glm::vec3 centre);
    void copy_boxes(indexed_object& entry);
    // Origin, cell edges and cell counts that cover every usable box.
    void place_grid();
    std::int64_t cell_along(int axis, double v) const;
    // visit(cell, candidate) for every cell of every usable box, in rank
    // and index order.
    template <typename Visit>
    void visit_box_cells(Visit visit) const;
    void build_grid();
    // The cell's candidates as [begin, end); empty outside the grid or NaN.
    std::pair<const candidate*, const candidate*> cell_of(glm::vec3 point) const;

    std::vector<indexed_object> objects_;
    std::size_t ungridded_ = 0;
    // The grid: origin, cell edge, cells per axis, and the candidates of
    // cell c in candidates_[cell_start_[c] .. cell_start_[c + 1]).
    double origin_[3] = {0.0, 0.0, 0.0};
    double inverse_cell_[3] = {1.0, 1.0, 1.0};
    std::int64_t cells_[3] = {0, 0, 0};
    std::vector<std::uint32_t> cell_start_;
    std::vector<candidate> candidates_;
};

// What the plain scan answers: every collidable object's collision_index in
// scene order.  The reference the grid is held to.
strike scan_first_strike(glm::vec3 point);
