// broad_phase.cpp - the copy of the collidable boxes and its checks against
// the live locations, the grid build, and the point query in scene order.
#include "sim/broad_phase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <typeinfo>

#include "scene/block_object.h"

namespace {

// A few units: a target spans a handful of cells, a brick one or two.
constexpr double min_cell_edge = 4.0;
// Far-flung boxes make the cells coarser instead of the grid huge.
constexpr double max_cells_per_axis = 96.0;
// and so does a grid that is long on every axis: at most about a megabyte.
constexpr std::int64_t max_cells = 262144;
// The grid covers boxes within this distance of the origin on every axis;
// the game's world is a few hundred units across.
constexpr float grid_reach = 4096.0f;
// A box spanning more cells than this is asked from the outside list, so
// one box never fills much of the grid.
constexpr std::int64_t max_cells_per_box = 216;
// Boundary shifts tried per axis, in steps of 1 / shift_steps of a cell.
constexpr int shift_steps = 8;
// A cell listing more boxes than this gets a list per half cell.
constexpr std::uint32_t split_above = 2;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box of these half extents holds no point at all (NaN included).
bool holds_nothing(glm::vec3 half) { return !(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f); }

bool within_reach(glm::vec3 v)
{
    return std::fabs(v.x) <= grid_reach && std::fabs(v.y) <= grid_reach &&
           std::fabs(v.z) <= grid_reach;
}

bool same_bits(const glm::vec3* a, const glm::vec3* b, std::size_t count)
{
    return count == 0 || std::memcmp(a, b, count * sizeof(glm::vec3)) == 0;
}

bool same_bits(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
{
    return a.size() == b.size() && same_bits(a.data(), b.data(), a.size());
}

bool same_bits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0; }

// Finite floats as integers in the same order (both zeros are 0), so a
// search can halve the distance between two of them.
constexpr std::int64_t lowest_key = -0x7f7fffff;  // -FLT_MAX

std::int64_t order_key(float f)
{
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const std::int64_t magnitude = bits & 0x7fffffffu;
    return (bits >> 31) != 0 ? -magnitude : magnitude;
}

float from_order_key(std::int64_t key)
{
    const auto magnitude = static_cast<std::uint32_t>(key < 0 ? -key : key);
    return std::bit_cast<float>(key < 0 ? magnitude | 0x80000000u : magnitude);
}

// The lowest float p that box_contains, on one axis with radius 0, puts
// inside a box of finite centre c and half extent h > 0.  Below c the test
// fails up to some float and holds from there to c, so a binary search over
// the floats in order finds it.  Rounding puts it next to c - h nearly
// always, which a narrow bracket tries first.
float lowest_inside(float c, float h)
{
    const auto holds = [c, h](std::int64_t key) { return h > std::fabs(c - from_order_key(key)); };
    // Every key below `low` fails; `high` holds.
    std::int64_t low = lowest_key;
    std::int64_t high = order_key(c);
    const std::int64_t guess = std::clamp(order_key(c - h), low, high);
    if (guess - 2 >= low && !holds(guess - 2))
        low = guess - 1;
    if (guess + 2 <= high && holds(guess + 2))
        high = guess + 2;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return from_order_key(low);
}

// The mirror image: |c - p| and |(-c) - (-p)| round alike.
float highest_inside(float c, float h) { return -lowest_inside(-c, h); }

// floor(v) for a v well inside the range of std::int64_t.
std::int64_t floor_to_int(double v)
{
    const auto t = static_cast<std::int64_t>(v);
    return t - (v < static_cast<double>(t) ? 1 : 0);
}

// visit(hx, hy, hz) for the half cells of `cell` within [low, high].
template <typename Visit>
void for_each_half_cell(const std::int64_t* low, const std::int64_t* high,
                        const std::int64_t* cell, Visit visit)
{
    std::int64_t from[3];
    std::int64_t to[3];
    for (int axis = 0; axis < 3; ++axis) {
        from[axis] = std::max(low[axis], 2 * cell[axis]);
        to[axis] = std::min(high[axis], 2 * cell[axis] + 1);
    }
    for (std::int64_t hz = from[2]; hz <= to[2]; ++hz)
        for (std::int64_t hy = from[1]; hy <= to[1]; ++hy)
            for (std::int64_t hx = from[0]; hx <= to[0]; ++hx)
                visit(hx, hy, hz);
}

// visit(x, y, z) for every cell that half cells [low, high] reach.
template <typename Visit>
void for_each_cell(const std::int64_t* low, const std::int64_t* high, Visit visit)
{
    for (std::int64_t z = low[2] >> 1; z <= high[2] >> 1; ++z)
        for (std::int64_t y = low[1] >> 1; y <= high[1] >> 1; ++y)
            for (std::int64_t x = low[0] >> 1; x <= high[0] >> 1; ++x)
                visit(x, y, z);
}

}  // namespace

void broad_phase::refresh()
{
    // Retired boxes are swept out once a pass.
    if (copy_changed() || retired_)
        build_grid();
}

bool broad_phase::copy_changed()
{
    bool changed = false;
    if (!lists_collidable_objects()) {
        index_collidable_objects();
        changed = true;
    }
    for (indexed_object& entry : objects_)
        if (entry.boxes && copy_if_changed(entry))
            changed = true;
    return changed;
}

void broad_phase::forget(std::int64_t list_budget)
{
    list_budget_ = list_budget;
    objects_.clear();
    self_answering_ = false;
    ++generation_;
    retired_ = false;
    held_.clear();
    outside_.clear();
    candidates_.clear();
    for (int axis = 0; axis < 3; ++axis) {
        cells_[axis] = 0;
        half_cells_[axis] = 0.0;
    }
}

// Compared in place: refresh runs every pass, and scene_objects almost never
// changes.
bool broad_phase::lists_collidable_objects() const
{
    std::size_t listed = 0;
    for (const gameobject* object : scene_objects) {
        if (!object->collidable)
            continue;
        if (listed == objects_.size() || objects_[listed].object != object ||
            objects_[listed].type != std::type_index(typeid(*object)))
            return false;
        ++listed;
    }
    return listed == objects_.size();
}

void broad_phase::index_collidable_objects()
{
    objects_.clear();
    self_answering_ = false;
    for (gameobject* object : scene_objects) {
        if (!object->collidable)
            continue;
        // block_object's collision_index is final: its answer is the box scan.
        const bool boxes = dynamic_cast<block_object*>(object) != nullptr;
        objects_.push_back({object, std::type_index(typeid(*object)), boxes,
                            known_hit_effect(*object), glm::vec3(NAN), {}});
        self_answering_ = self_answering_ || !boxes;
    }
}

// A few hundred boxes compared bit for bit: well under a microsecond, and
// it sees every change, whether or not its writer tells anyone.
bool broad_phase::copy_if_changed(indexed_object& entry)
{
    gameobject& object = *entry.object;
    const glm::vec3 half = object.scale / 2.0f;
    const std::lock_guard guard(object.lock);
    if (same_bits(half, entry.half_extent) && same_bits(object.locations, entry.centres))
        return false;
    entry.half_extent = half;
    entry.centres = object.locations;
    return true;
}

void broad_phase::after_hit(const strike& found)
{
    switch (objects_[found.rank].effect) {
    case hit_effect::nothing:
        return;
    case hit_effect::erases_struck:
        after_erasing_hit(found.object, static_cast<std::size_t>(found.index));
        return;
    case hit_effect::unknown:
        if (copy_changed())
            build_grid();
        return;
    }
}

// Every place the object is listed holds a copy of its boxes.  A target is
// struck at most once per target ever placed, so all its instances are
// compared: only the removal of the struck one alone is retired in place,
// and anything else (an append meanwhile on the player thread, say)
// rebuilds the grid.
void broad_phase::after_erasing_hit(const gameobject* object, std::size_t index)
{
    bool rebuild = false;
    for (std::size_t rank = 0; rank < objects_.size(); ++rank) {
        indexed_object& entry = objects_[rank];
        if (entry.object != object)
            continue;
        change seen = change::none;
        {
            const std::lock_guard guard(entry.object->lock);
            const std::vector<glm::vec3>& live = entry.object->locations;
            seen = change_from(entry.centres, live, index);
            if (seen != change::none)
                entry.centres = live;
        }
        if (seen == change::removed)
            retire(rank, index);
        rebuild = rebuild || seen == change::other;
    }
    if (rebuild)
        build_grid();
}

broad_phase::change broad_phase::change_from(const std::vector<glm::vec3>& before,
                                             const std::vector<glm::vec3>& after,
                                             std::size_t index)
{
    if (same_bits(before, after))
        return change::none;
    if (index < before.size() && after.size() + 1 == before.size() &&
        same_bits(before.data(), after.data(), index) &&
        same_bits(before.data() + index + 1, after.data() + index, after.size() - index))
        return change::removed;
    return change::other;
}

// The lists answer as a rebuild would: the removed box holds nothing any
// more, and the later boxes of its object move one index down, keeping
// their order.  The next refresh sweeps the retired entries out.
void broad_phase::retire(std::size_t rank, std::size_t index)
{
    const auto retire_in = [rank, index](std::vector<candidate>& list) {
        for (candidate& box : list) {
            if (box.rank != rank || box.index < index)
                continue;
            if (box.index == index)
                box.half_extent = glm::vec3(NAN);
            else
                --box.index;
        }
    };
    retire_in(candidates_);
    retire_in(outside_);
    retired_ = true;
    ++generation_;
}

void broad_phase::build_grid()
{
    ++generation_;
    retired_ = false;
    find_held_boxes();
    place_grid();
    list_outside();
    fill_cells();
}

// A box within reach is gridded for now; place_grid sends the ones that
// span too many cells, or pass the lists' budget, outside.
void broad_phase::find_held_boxes()
{
    held_.clear();
    for (std::size_t rank = 0; rank < objects_.size(); ++rank) {
        const indexed_object& entry = objects_[rank];
        if (!entry.boxes || holds_nothing(entry.half_extent))
            continue;
        for (std::size_t index = 0; index < entry.centres.size(); ++index) {
            const glm::vec3 centre = entry.centres[index];
            if (!finite(centre))  // c - p is infinite or NaN for every p
                continue;
            held_box box{{}, {}, static_cast<std::uint32_t>(rank),
                         static_cast<std::uint32_t>(index), false};
            for (int axis = 0; axis < 3; ++axis) {
                box.low[axis] = lowest_inside(centre[axis], entry.half_extent[axis]);
                box.high[axis] = highest_inside(centre[axis], entry.half_extent[axis]);
            }
            box.gridded = within_reach(box.low) && within_reach(box.high);
            held_.push_back(box);
        }
    }
}

std::int64_t broad_phase::half_cell_along(int axis, double v) const
{
    return floor_to_int(grid_coordinate(axis, v));
}

broad_phase::half_cell_span broad_phase::span_of(const held_box& box) const
{
    half_cell_span span{};
    for (int axis = 0; axis < 3; ++axis) {
        span.low[axis] = half_cell_along(axis, box.low[axis]);
        span.high[axis] = half_cell_along(axis, box.high[axis]);
    }
    return span;
}

// Per axis, the edge is the smallest power of two of at least
// min_cell_edge that keeps the axis within max_cells_per_axis, made coarser
// on the longest axis while the whole grid would pass max_cells.  The
// extent is measured with the final arithmetic.
void broad_phase::place_grid()
{
    // With nothing to grid, an empty grid at the origin.
    float lo[3] = {0.0f, 0.0f, 0.0f};
    float hi[3] = {0.0f, 0.0f, 0.0f};
    bool any = false;
    for (const held_box& box : held_) {
        if (!box.gridded)
            continue;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = any ? std::min(lo[axis], box.low[axis]) : box.low[axis];
            hi[axis] = any ? std::max(hi[axis], box.high[axis]) : box.high[axis];
        }
        any = true;
    }
    int edge_exponent[3];
    std::int64_t estimate[3];
    for (int axis = 0; axis < 3; ++axis) {
        const double spread = static_cast<double>(hi[axis]) - lo[axis];
        const double wanted = std::max(min_cell_edge, spread / max_cells_per_axis);
        edge_exponent[axis] = static_cast<int>(std::ceil(std::log2(wanted)));
        estimate[axis] = static_cast<std::int64_t>(std::ldexp(spread, -edge_exponent[axis])) + 2;
    }
    while (estimate[0] * estimate[1] * estimate[2] > max_cells) {
        const int longest = static_cast<int>(std::max_element(estimate, estimate + 3) - estimate);
        ++edge_exponent[longest];
        estimate[longest] = estimate[longest] / 2 + 1;
    }
    for (int axis = 0; axis < 3; ++axis) {
        inverse_half_cell_[axis] = std::ldexp(1.0, 1 - edge_exponent[axis]);
        offset_[axis] = best_shift(axis);
        // Cell 0 starts a cell below the lowest box: then every box's grid
        // coordinates are positive however they round, and a query may
        // take the floor by truncation.  Whole cells keep the boundaries.
        offset_[axis] -= static_cast<double>(2 * ((half_cell_along(axis, lo[axis]) >> 1) - 1));
        cells_[axis] = any ? (half_cell_along(axis, hi[axis]) >> 1) + 1 : 0;
        half_cells_[axis] = static_cast<double>(2 * cells_[axis]);
    }
    std::int64_t listed = 0;
    for (held_box& box : held_) {
        if (!box.gridded)
            continue;
        const std::int64_t cells = cells_spanned(box);
        box.gridded = cells <= max_cells_per_box && listed + 8 * cells <= list_budget_;
        if (box.gridded)
            listed += 8 * cells;
    }
}

// Of the boundary shifts tried, the one that lists the boxes in the fewest
// cells and half cells along the axis wins: boundaries on shared faces, or
// clear of the boxes.
double broad_phase::best_shift(int axis)
{
    std::int64_t fewest = INT64_MAX;
    double best = 0.0;
    for (int step = 0; step < shift_steps; ++step) {
        offset_[axis] = 2.0 * step / shift_steps;
        std::int64_t listed = 0;
        for (const held_box& box : held_) {
            if (!box.gridded)
                continue;
            const std::int64_t low = half_cell_along(axis, box.low[axis]);
            const std::int64_t high = half_cell_along(axis, box.high[axis]);
            listed += (high - low + 1) + ((high >> 1) - (low >> 1) + 1);
        }
        if (listed < fewest) {
            fewest = listed;
            best = offset_[axis];
        }
    }
    return best;
}

std::int64_t broad_phase::cells_spanned(const held_box& box) const
{
    const half_cell_span span = span_of(box);
    std::int64_t spanned = 1;
    for (int axis = 0; axis < 3; ++axis)
        spanned *= (span.high[axis] >> 1) - (span.low[axis] >> 1) + 1;
    return spanned;
}

void broad_phase::list_outside()
{
    outside_.clear();
    auto box = held_.begin();
    for (std::size_t rank = 0; rank < objects_.size(); ++rank) {
        const indexed_object& entry = objects_[rank];
        if (!entry.boxes)
            outside_.push_back({glm::vec3(0.0f), glm::vec3(0.0f),
                                static_cast<std::uint32_t>(rank), 0});
        for (; box != held_.end() && box->rank == rank; ++box)
            if (!box->gridded)
                outside_.push_back(candidate_of(*box));
    }
}

broad_phase::candidate broad_phase::candidate_of(const held_box& box) const
{
    const indexed_object& entry = objects_[box.rank];
    return {entry.centres[box.index], entry.half_extent, box.rank, box.index};
}

// A box goes in the one list of each unsplit cell it reaches, and in the
// list of each half cell it reaches in a split one.
template <typename Visit>
void broad_phase::visit_box_lists(Visit visit) const
{
    for (const held_box& box : held_) {
        if (!box.gridded)
            continue;
        const half_cell_span span = span_of(box);
        const candidate listed = candidate_of(box);
        for_each_cell(span.low, span.high, [&](std::int64_t x, std::int64_t y, std::int64_t z) {
            const std::uint32_t first = cell_list_[cell_index(x, y, z)];
            if ((first & split_cell) == 0) {
                visit(first, listed);
                return;
            }
            const std::int64_t cell[3] = {x, y, z};
            for_each_half_cell(span.low, span.high, cell,
                               [&](std::int64_t hx, std::int64_t hy, std::int64_t hz) {
                                   visit((first & ~split_cell) + half_cell_slot(hx, hy, hz),
                                         listed);
                               });
        });
    }
}

// Counts the boxes per cell and splits the crowded cells, then counts per
// list and places in rank and index order, so each list holds its
// candidates in scene order.
void broad_phase::fill_cells()
{
    const auto total = static_cast<std::size_t>(cells_[0] * cells_[1] * cells_[2]);
    cell_list_.assign(total, 0);
    for (const held_box& box : held_) {
        if (!box.gridded)
            continue;
        const half_cell_span span = span_of(box);
        for_each_cell(span.low, span.high, [this](std::int64_t x, std::int64_t y, std::int64_t z) {
            ++cell_list_[cell_index(x, y, z)];
        });
    }
    occupied_.assign(total / 64 + 1, 0);
    std::uint32_t lists = 0;
    for (std::size_t c = 0; c < total; ++c) {
        const std::uint32_t listed = cell_list_[c];
        if (listed != 0)
            occupied_[c / 64] |= std::uint64_t{1} << (c % 64);
        const bool split = listed > split_above;
        cell_list_[c] = lists | (split ? split_cell : 0u);
        lists += split ? 8 : 1;
    }
    list_start_.assign(lists + 1, 0);
    visit_box_lists([this](std::uint32_t list, const candidate&) { ++list_start_[list + 1]; });
    for (std::size_t l = 1; l < list_start_.size(); ++l)
        list_start_[l] += list_start_[l - 1];
    candidates_.resize(list_start_.back());
    std::vector<std::uint32_t> fill(list_start_.begin(), list_start_.end() - 1);
    visit_box_lists([this, &fill](std::uint32_t list, const candidate& box) {
        candidates_[fill[list]++] = box;
    });
}

strike broad_phase::first_strike_with_outside(glm::vec3 point) const
{
    const strike found = first_strike_in_cell(point);
    for (const candidate& box : outside_) {
        if (found.object != nullptr &&
            (box.rank > found.rank ||
             (box.rank == found.rank && box.index >= static_cast<std::uint32_t>(found.index))))
            break;
        const indexed_object& entry = objects_[box.rank];
        if (!entry.boxes) {
            const int index = entry.object->collision_index(point, 0.0f);
            if (index != -1)
                return {entry.object, index, box.rank};
        } else if (box_contains(box.centre, box.half_extent, point, 0.0f)) {
            return {entry.object, static_cast<int>(box.index), box.rank};
        }
    }
    return found;
}

strike scan_first_strike(glm::vec3 point)
{
    std::size_t rank = 0;
    for (gameobject* object : scene_objects) {
        if (!object->collidable)
            continue;
        const int index = object->collision_index(point, 0.0f);
        if (index != -1)
            return {object, index, rank};
        ++rank;
    }
    return {};
}
