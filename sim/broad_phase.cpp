// broad_phase.cpp - the copy of the collidable boxes and its checks against
// the live locations, the grid build, and the point query in scene order.
#include "sim/broad_phase.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <mutex>

#include "scene/block_object.h"

namespace {

// A few units: a target spans a handful of cells, a brick one or two.
constexpr double min_cell_edge = 4.0;
// Far-flung boxes make the cells coarser instead of the grid huge.
constexpr double max_cells_per_axis = 96.0;
// Cells stay coarse enough that every grid coordinate of a box stays below
// this: far inside the range of std::int64_t, and small enough that adding
// the shift in double keeps a float's bits down to 2^-30 of a cell.
constexpr double max_grid_coordinate = 1048576.0;
// Boundary shifts tried per axis, in steps of 1 / shift_steps of a cell.
constexpr int shift_steps = 8;
// A cell listing more boxes than this gets a list per half cell.
constexpr std::uint32_t split_above = 2;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box of these half extents holds no point at all (NaN included).
bool holds_nothing(glm::vec3 half) { return !(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f); }

bool same_bits(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)) == 0);
}

bool same_bits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof(glm::vec3)) == 0; }

// Finite floats as integers in the same order, so a search can halve the
// distance between two of them.
constexpr std::int32_t lowest_key = -0x7f7fffff;  // -FLT_MAX

std::int32_t order_key(float f)
{
    const auto bits = std::bit_cast<std::uint32_t>(f);
    const auto magnitude = static_cast<std::int32_t>(bits & 0x7fffffffu);
    return (bits >> 31) != 0 ? -magnitude : magnitude;
}

float from_order_key(std::int32_t key)
{
    return key < 0 ? std::bit_cast<float>(static_cast<std::uint32_t>(-key) | 0x80000000u)
                   : std::bit_cast<float>(static_cast<std::uint32_t>(key));
}

// The lowest float that box_contains, on one axis with radius 0, puts
// inside a box of centre c and half extent h > 0.  Below c the test is
// false up to some point and true from there to c; rounding puts that point
// near c - h, so the search closes in from there with growing steps, then
// halves.
float lowest_inside(float c, float h)
{
    const auto holds = [c, h](std::int64_t key) {
        return h > std::fabs(c - from_order_key(static_cast<std::int32_t>(key)));
    };
    std::int64_t low = lowest_key;
    std::int64_t high = order_key(c);
    const std::int64_t guess = std::clamp<std::int64_t>(order_key(c - h), low, high);
    std::int64_t step = 1;
    if (holds(guess)) {
        high = guess;
        while (high - step >= low) {
            if (!holds(high - step)) {
                low = high - step + 1;
                break;
            }
            high -= step;
            step *= 2;
        }
    } else {
        low = guess + 1;
        for (std::int64_t probe = low; probe < high; probe = low + step, step *= 2) {
            if (holds(probe)) {
                high = probe;
                break;
            }
            low = probe + 1;
        }
    }
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (holds(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return from_order_key(static_cast<std::int32_t>(low));
}

// The mirror image: |c - p| and |(-c) - (-p)| round alike.
float highest_inside(float c, float h) { return -lowest_inside(-c, h); }

// floor(v) for a finite v well inside the range of std::int64_t.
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

}  // namespace

void broad_phase::refresh()
{
    bool changed = false;
    if (!lists_collidable_objects()) {
        index_collidable_objects();
        changed = true;
    }
    for (indexed_object& entry : objects_)
        if (entry.gridded && copy_if_changed(entry))
            changed = true;
    if (changed)
        build_grid();
}

// Compared in place: refresh runs every pass, and scene_objects almost never
// changes.
bool broad_phase::lists_collidable_objects() const
{
    std::size_t listed = 0;
    for (const gameobject* object : scene_objects) {
        if (!object->collidable)
            continue;
        if (listed == objects_.size() || objects_[listed].object != object)
            return false;
        ++listed;
    }
    return listed == objects_.size();
}

void broad_phase::index_collidable_objects()
{
    objects_.clear();
    ungridded_ = 0;
    for (gameobject* object : scene_objects) {
        if (!object->collidable)
            continue;
        // block_object's collision_index is final: its answer is the box scan.
        const bool gridded = dynamic_cast<block_object*>(object) != nullptr;
        if (!gridded)
            ++ungridded_;
        objects_.push_back({object, gridded, glm::vec3(NAN), {}});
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

// Between two queries of a pass this thread runs only the struck object's
// hit (a write from another thread might as well have come after the pass,
// and the next pass's full comparison sees it).  A hit changes its own
// instance (a target removes it) or nothing, so the count and that instance
// tell; comparing every box per struck shot would cost more than the rest
// of the pass, and anything else a hit changed is seen by the next pass.
void broad_phase::refresh_object(std::size_t rank, std::size_t index)
{
    indexed_object& entry = objects_[rank];
    if (!entry.gridded)
        return;
    bool changed = false;
    {
        const std::lock_guard guard(entry.object->lock);
        const std::vector<glm::vec3>& live = entry.object->locations;
        changed = live.size() != entry.centres.size() ||
                  (index < live.size() && !same_bits(live[index], entry.centres[index]));
        if (changed)
            entry.centres = live;
    }
    if (changed)
        build_grid();
}

void broad_phase::find_insides()
{
    insides_.clear();
    for (std::size_t rank = 0; rank < objects_.size(); ++rank) {
        const indexed_object& entry = objects_[rank];
        if (!entry.gridded || holds_nothing(entry.half_extent))
            continue;
        for (std::size_t index = 0; index < entry.centres.size(); ++index) {
            const glm::vec3 centre = entry.centres[index];
            if (!finite(centre))  // no finite point is inside
                continue;
            inside box{{}, {}, static_cast<std::uint32_t>(rank), static_cast<std::uint32_t>(index)};
            for (int axis = 0; axis < 3; ++axis) {
                box.low[axis] = lowest_inside(centre[axis], entry.half_extent[axis]);
                box.high[axis] = highest_inside(centre[axis], entry.half_extent[axis]);
            }
            insides_.push_back(box);
        }
    }
}

std::int64_t broad_phase::half_cell_along(int axis, float v) const
{
    return floor_to_int(grid_coordinate(axis, v));
}

// Per axis: the edge is the power of two that keeps the cells few and the
// coordinates small; of the shifts tried, the one that lists the boxes in
// the fewest cells and half cells along that axis wins (boundaries on
// shared faces, or clear of the boxes).
void broad_phase::place_grid()
{
    for (int axis = 0; axis < 3; ++axis) {
        inverse_half_cell_[axis] = 1.0;
        offset_[axis] = 0.0;
        cells_[axis] = 0;
        half_cells_[axis] = 0.0;
    }
    if (insides_.empty())
        return;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = FLT_MAX;
        float hi = -FLT_MAX;
        for (const inside& box : insides_) {
            lo = std::min(lo, box.low[axis]);
            hi = std::max(hi, box.high[axis]);
        }
        const double spread = static_cast<double>(hi) - lo;
        const double farthest =
            std::max(std::fabs(static_cast<double>(lo)), std::fabs(static_cast<double>(hi)));
        const double wanted = std::max(
            {min_cell_edge, spread / max_cells_per_axis, 2.0 * farthest / max_grid_coordinate});
        const int edge_exponent = static_cast<int>(std::ceil(std::log2(wanted)));
        inverse_half_cell_[axis] = std::ldexp(1.0, 1 - edge_exponent);
        std::int64_t fewest = INT64_MAX;
        double best_shift = 0.0;
        for (int step = 0; step < shift_steps; ++step) {
            offset_[axis] = 2.0 * step / shift_steps;
            std::int64_t listed = 0;
            for (const inside& box : insides_) {
                const std::int64_t low = half_cell_along(axis, box.low[axis]);
                const std::int64_t high = half_cell_along(axis, box.high[axis]);
                listed += (high - low + 1) + ((high >> 1) - (low >> 1) + 1);
            }
            if (listed < fewest) {
                fewest = listed;
                best_shift = offset_[axis];
            }
        }
        offset_[axis] = best_shift;
        const std::int64_t first_cell = half_cell_along(axis, lo) >> 1;
        cells_[axis] = (half_cell_along(axis, hi) >> 1) - first_cell + 1;
        offset_[axis] -= static_cast<double>(2 * first_cell);
        half_cells_[axis] = static_cast<double>(2 * cells_[axis]);
    }
}

// The cell arithmetic only ever rounds the same way for a larger value, so
// every point between a box's lowest and highest inside point lands in a
// half cell between theirs.
template <typename Visit>
void broad_phase::visit_boxes(Visit visit) const
{
    for (const inside& box : insides_) {
        std::int64_t low[3];
        std::int64_t high[3];
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = half_cell_along(axis, box.low[axis]);
            high[axis] = half_cell_along(axis, box.high[axis]);
        }
        const indexed_object& entry = objects_[box.rank];
        visit(low, high,
              candidate{entry.centres[box.index], entry.half_extent, box.rank, box.index});
    }
}

// A box goes in the one list of each unsplit cell it reaches, and in the
// list of each half cell it reaches in a split one.
template <typename Visit>
void broad_phase::visit_box_lists(Visit visit) const
{
    visit_boxes([this, &visit](const std::int64_t* low, const std::int64_t* high,
                               const candidate& box) {
        for (std::int64_t z = low[2] >> 1; z <= high[2] >> 1; ++z)
            for (std::int64_t y = low[1] >> 1; y <= high[1] >> 1; ++y)
                for (std::int64_t x = low[0] >> 1; x <= high[0] >> 1; ++x) {
                    const std::uint32_t first = cell_list_[cell_index(x, y, z)];
                    if ((first & split_cell) == 0) {
                        visit(first, box);
                        continue;
                    }
                    const std::int64_t cell[3] = {x, y, z};
                    for_each_half_cell(low, high, cell, [&](std::int64_t hx, std::int64_t hy,
                                                            std::int64_t hz) {
                        visit((first & ~split_cell) + half_cell_slot(hx, hy, hz), box);
                    });
                }
    });
}

// Counts the boxes per cell and splits the crowded cells, then counts per
// list and places in rank and index order, so each list holds its
// candidates in scene order.
void broad_phase::build_grid()
{
    find_insides();
    place_grid();
    const auto total = static_cast<std::size_t>(cells_[0] * cells_[1] * cells_[2]);
    cell_list_.assign(total, 0);
    visit_boxes([this](const std::int64_t* low, const std::int64_t* high, const candidate&) {
        for (std::int64_t z = low[2] >> 1; z <= high[2] >> 1; ++z)
            for (std::int64_t y = low[1] >> 1; y <= high[1] >> 1; ++y)
                for (std::int64_t x = low[0] >> 1; x <= high[0] >> 1; ++x)
                    ++cell_list_[cell_index(x, y, z)];
    });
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

strike broad_phase::first_strike_in_order(glm::vec3 point) const
{
    auto [next, end] = cell_of(point);
    for (std::size_t rank = 0; rank < objects_.size(); ++rank) {
        const indexed_object& entry = objects_[rank];
        if (!entry.gridded) {
            const int index = entry.object->collision_index(point, 0.0f);
            if (index != -1)
                return {entry.object, index, rank};
            continue;
        }
        for (; next != end && next->rank == rank; ++next)
            if (box_contains(next->centre, next->half_extent, point, 0.0f))
                return {entry.object, static_cast<int>(next->index), rank};
    }
    return {};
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
