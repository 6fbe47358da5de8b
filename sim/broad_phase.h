// broad_phase.h - a uniform grid over the boxes of the collidable objects,
// so a shot is tested only against the boxes near it.  It answers exactly
// what asking every collidable object's collision_index(point, 0) in scene
// order answers: the first object whose box strictly holds the point, and
// in it the lowest instance index.  The grid only narrows the candidates;
// the test itself is box_contains, on a copy of the locations.
//
// Exactness: along each axis the floats a box holds form one run from its
// lowest to its highest inside float, found with the test's own arithmetic.
// A point's half cell is a non-decreasing function of the coordinate, and
// the box is listed in every half cell between those of its two ends, so no
// rounding can put a held point outside its box's cells.  Boxes the grid
// would serve badly (reaching far from the origin, spanning many cells,
// past the lists' total budget) and collidable objects that are not boxes
// sit in the outside list, which is asked in scene order beside the cell's
// list.  A box that holds no point
// (a non-finite centre, a half extent that is not positive) is left out.
//
// Staleness: the copy is compared with every collidable object's exact
// class, live locations, scale and collidable flag at the start of every
// pass with shots, so any change made between passes is seen, whoever made
// it, an object built where one of another class stood included.
// Within a pass, what a hit may change is told by the struck object's exact
// class (sim/known_hits.h): a wall block's hit changes nothing and is not
// even called; after a target's hit, that object's instances are compared
// with the copy (every place it is listed), its removal of the struck
// instance alone retired in place and any other difference rebuilt; after
// any other class's hit, everything copied is compared and any difference
// rebuilt.  So, single-threaded, the very next query answers what the plain
// scan answers, whatever the hit did.
//
// Other threads: the game's one other writer of collidable boxes is the
// player thread's spawn, which appends a target.  An append made during a
// pass is seen at the next comparison that covers the targets: after the
// next hit in that pass on a target or on an object of another class, else
// at the next pass.  Shots looked up before that comparison are answered
// without the new target, shots after it with it.  With no such hit, that
// is as if it landed just after the pass.  After a target's hit, it is as
// if it landed between that shot's lookup and its hit: an append at the
// end cannot change the lookup's answer (a lower index of the same
// object), and the hit's erase of an earlier instance leaves the same
// instances before or after the append.  Both are moments when the
// collision thread holds no target lock: orders the lock order allows.
// After a hit of another class the new target counts from the next shot
// on; whether that hit itself saw it depends on when it landed.  Writes the
// game never makes behave the same way: a target erased or a wall block
// moved by another thread during a pass is seen only at the next comparison
// that covers it (the next pass for a wall block).  Until then a shot may
// be stopped in a box that is gone or pass through one that is there, and a
// hit may be given an index that now names another instance or none
// (target::hit ignores one past the end).  The answers stay those of the
// boxes as they were compared last; memory is never read out of bounds.
//
// Threads: one instance per user, owned by the collision thread (under the
// projectiles' lock).  The comparisons read an object's locations under
// that object's lock, the permitted order.
#pragma once

#include <cstdint>
#include <typeindex>
#include <utility>
#include <vector>

#include "scene/block_object.h"
#include "scene/gameobject.h"
#include "sim/known_hits.h"

// The cells' lists hold at most this many entries in all (about 128 MB),
// counting eight for every cell a box reaches, as many as it can take
// there.  Boxes past it are asked from the outside list: memory stays
// bounded, and the 32-bit list offsets cannot wrap, however many boxes
// there are.
inline constexpr std::int64_t grid_list_budget = std::int64_t{1} << 22;

struct strike {
    gameobject* object = nullptr;  // null: no box holds the point
    int index = -1;
    std::size_t rank = 0;  // the object's place among the collidable objects
};

class broad_phase {
public:
    // Brings the grid up to date with the collidable objects of
    // scene_objects and their current locations; rebuilds only on a change.
    void refresh();
    // True when the struck object's hit provably changes nothing, so the
    // pass need not call it.
    bool hit_changes_nothing(const strike& found) const
    {
        return objects_[found.rank].effect == hit_effect::nothing;
    }
    // After the struck object's hit ran: brings the copy up to date with
    // whatever that hit may have changed, so the very next query sees it.
    void after_hit(const strike& found);

    // True when every answer comes from the copy alone: no collidable object
    // answers for itself.  Then an answer holds for its point for as long as
    // generation() stays the same.
    bool answers_from_copy() const { return !self_answering_; }
    // Changes with every build, retirement and forget: never 0.
    std::uint64_t generation() const { return generation_; }

    // Forgets every object and box, keeping the memory for the next build:
    // the next refresh builds from scratch, within `list_budget` (the game
    // keeps grid_list_budget; a test lowers it to pass it with a few boxes).
    void forget(std::int64_t list_budget = grid_list_budget);

    // Inline: it runs once per shot per pass.
    strike first_strike(glm::vec3 point) const;

private:
    struct indexed_object {
        gameobject* object;
        // The object's exact class when indexed: an object built where
        // another stood has the same address, and its class decides
        // `boxes` and `effect`.
        std::type_index type;
        // Box objects are gridded; any other collidable object is asked
        // through its own collision_index in its turn.
        bool boxes;
        hit_effect effect;
        glm::vec3 half_extent;
        std::vector<glm::vec3> centres;
    };
    // One box in one list.  Every list holds them by rank, then index.
    struct candidate {
        glm::vec3 centre;
        glm::vec3 half_extent;
        std::uint32_t rank;
        std::uint32_t index;
    };
    // A box that holds some point: per axis its lowest and highest inside
    // float, and whether the grid lists it.
    struct held_box {
        glm::vec3 low;
        glm::vec3 high;
        std::uint32_t rank;
        std::uint32_t index;
        bool gridded;
    };
    // Half cells of a box along the three axes, [low, high].
    struct half_cell_span {
        std::int64_t low[3];
        std::int64_t high[3];
    };

    // Compares everything copied with the live objects and copies what
    // differs; true then.
    bool copy_changed();
    // True when objects_ lists the collidable objects of scene_objects, in
    // order, each of the class it was indexed with;
    // index_collidable_objects makes it so.
    bool lists_collidable_objects() const;
    void index_collidable_objects();
    // Copies the object's boxes when they differ from the copy; true then.
    static bool copy_if_changed(indexed_object& entry);
    // What a hit on instance `index` did, as the instances tell.
    enum class change { none, removed, other };
    // After a hit that erases the struck instance of `object`.
    void after_erasing_hit(const gameobject* object, std::size_t index);
    static change change_from(const std::vector<glm::vec3>& before,
                              const std::vector<glm::vec3>& after, std::size_t index);
    void retire(std::size_t rank, std::size_t index);
    void build_grid();
    // Every box that holds a point, in rank and index order.
    void find_held_boxes();
    // Cell edge, boundaries and extent of the grid along each axis.
    void place_grid();
    double best_shift(int axis);
    std::int64_t cells_spanned(const held_box& box) const;
    // The outside list: in rank and index order, each object that is not
    // boxes and each box the grid does not list.
    void list_outside();
    void fill_cells();
    // The grid coordinate of v, in half cells: non-decreasing in v, and the
    // same arithmetic for the boxes and the queries.
    double grid_coordinate(int axis, double v) const
    {
        return v * inverse_half_cell_[axis] + offset_[axis];
    }
    std::int64_t half_cell_along(int axis, double v) const;
    half_cell_span span_of(const held_box& box) const;
    std::size_t cell_index(std::int64_t x, std::int64_t y, std::int64_t z) const
    {
        return static_cast<std::size_t>((z * cells_[1] + y) * cells_[0] + x);
    }
    // Which of a split cell's eight lists holds half cell (hx, hy, hz).
    static std::uint32_t half_cell_slot(std::int64_t hx, std::int64_t hy, std::int64_t hz)
    {
        return static_cast<std::uint32_t>((hx & 1) | (hy & 1) << 1 | (hz & 1) << 2);
    }
    // visit(list, candidate) for every list a gridded box belongs in.
    template <typename Visit>
    void visit_box_lists(Visit visit) const;
    candidate candidate_of(const held_box& box) const;
    // The candidates for the point as [begin, end); empty outside the grid,
    // for NaN and for an empty cell.
    std::pair<const candidate*, const candidate*> cell_of(glm::vec3 point) const;
    // The first box of the point's cell that holds it.
    strike first_strike_in_cell(glm::vec3 point) const;
    // first_strike when the outside list has entries: the earlier of its
    // answer and the cell's.
    strike first_strike_with_outside(glm::vec3 point) const;

    std::int64_t list_budget_ = grid_list_budget;
    std::vector<indexed_object> objects_;
    // Some collidable object is not boxes and is asked live.
    bool self_answering_ = false;
    std::uint64_t generation_ = 1;
    // Some box was retired in place since the last build.
    bool retired_ = false;
    // Rebuilt with the grid.
    std::vector<held_box> held_;
    std::vector<candidate> outside_;
    // The grid.  Along an axis, v lies in half cell h = floor(v *
    // inverse_half_cell_ + offset_), in cell h >> 1, and the grid covers
    // cells 0 to cells_ - 1.  The edge is a power of two and the offset a
    // whole number of cells plus a shift of a few eighths of a cell, chosen
    // so that few boxes cross a boundary.  A cell that lists many boxes has
    // a list per half cell (eight), any other one list; list l holds
    // candidates_[list_start_[l] .. list_start_[l + 1]).
    double inverse_half_cell_[3] = {1.0, 1.0, 1.0};
    double offset_[3] = {0.0, 0.0, 0.0};
    std::int64_t cells_[3] = {0, 0, 0};
    // 2 * cells_, for the range test.
    double half_cells_[3] = {0.0, 0.0, 0.0};
    // Per cell, its first list, with split_cell set when it has eight.
    static constexpr std::uint32_t split_cell = 0x80000000u;
    std::vector<std::uint32_t> cell_list_;
    std::vector<std::uint32_t> list_start_;
    std::vector<candidate> candidates_;
    // One bit per cell, set when it lists any box: most shots fly through
    // empty cells, and this small table answers them from the cache.
    std::vector<std::uint64_t> occupied_;
};

[[gnu::always_inline]] inline std::pair<const broad_phase::candidate*, const broad_phase::candidate*> broad_phase::cell_of(
    glm::vec3 point) const
{
    const double x = grid_coordinate(0, point.x);
    const double y = grid_coordinate(1, point.y);
    const double z = grid_coordinate(2, point.z);
    // Written so that NaN fails too.
    if (!(x >= 0.0 && x < half_cells_[0] && y >= 0.0 && y < half_cells_[1] && z >= 0.0 &&
          z < half_cells_[2]))
        return {nullptr, nullptr};
    // Not negative here: truncation is the floor.
    const auto hx = static_cast<std::int64_t>(x);
    const auto hy = static_cast<std::int64_t>(y);
    const auto hz = static_cast<std::int64_t>(z);
    const std::size_t c = cell_index(hx >> 1, hy >> 1, hz >> 1);
    if ((occupied_[c / 64] & (std::uint64_t{1} << (c % 64))) == 0)
        return {nullptr, nullptr};
    std::uint32_t list = cell_list_[c];
    if ((list & split_cell) != 0)
        list = (list & ~split_cell) + half_cell_slot(hx, hy, hz);
    return {candidates_.data() + list_start_[list], candidates_.data() + list_start_[list + 1]};
}

[[gnu::always_inline]] inline strike broad_phase::first_strike_in_cell(glm::vec3 point) const
{
    for (auto [next, end] = cell_of(point); next != end; ++next)
        if (box_contains(next->centre, next->half_extent, point, 0.0f))
            return {objects_[next->rank].object, static_cast<int>(next->index), next->rank};
    return {};
}

[[gnu::always_inline]] inline strike broad_phase::first_strike(glm::vec3 point) const
{
    if (outside_.empty())
        return first_strike_in_cell(point);
    return first_strike_with_outside(point);
}

// What the plain scan answers: every collidable object's collision_index in
// scene order.  The reference the grid is held to.
strike scan_first_strike(glm::vec3 point);
