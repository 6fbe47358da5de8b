// broad_phase.cpp - grid build from copies of the collidable boxes, and the
// point query in scene order.
#include "sim/broad_phase.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "scene/block_object.h"

namespace {

// A few units: a target spans a handful of cells, a brick one or two.
constexpr float cell_edge = 4.0f;
// Far-flung boxes make the cells coarser instead of the grid huge.
constexpr float max_cells_per_axis = 96.0f;
// Widens every box a little beyond its float faces, so that a point the
// float test puts inside can never round into a neighbouring cell.
constexpr double relative_margin = 1e-5;

bool finite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A box of these half extents holds no point at all.
bool holds_nothing(glm::vec3 half) { return !(half.x > 0.0f && half.y > 0.0f && half.z > 0.0f); }

struct extent {
    float lo[3];
    float hi[3];
};

extent box_extent(glm::vec3 centre, glm::vec3 half)
{
    extent e{};
    for (int axis = 0; axis < 3; ++axis) {
        const double c = centre[axis];
        const double h = half[axis];
        const double margin = relative_margin * (std::fabs(c) + h);
        e.lo[axis] = static_cast<float>(c - h - margin);
        e.hi[axis] = static_cast<float>(c + h + margin);
    }
    return e;
}

}  // namespace

void broad_phase::refresh()
{
    const bool same = lists_collidable_objects();
    if (!same)
        index_collidable_objects();
    bool changed = !same;
    for (indexed_object& entry : objects_) {
        if (entry.gridded && (!same || entry.version != entry.object->locations_version.load())) {
            copy_boxes(entry);
            changed = true;
        }
    }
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
        indexed_object entry{object, false, 0, object->scale / 2.0f, {}};
        // block_object's collision_index is final: its answer is the box scan.
        entry.gridded = dynamic_cast<block_object*>(object) != nullptr && finite(entry.half_extent);
        if (!entry.gridded)
            ++ungridded_;
        objects_.push_back(std::move(entry));
    }
}

void broad_phase::refresh_object(std::size_t rank)
{
    indexed_object& entry = objects_[rank];
    if (!entry.gridded || entry.version == entry.object->locations_version.load())
        return;
    copy_boxes(entry);
    build_grid();
}

void broad_phase::copy_boxes(indexed_object& entry)
{
    const std::lock_guard guard(entry.object->lock);
    entry.version = entry.object->locations_version.load();
    entry.centres = entry.object->locations;
}

bool broad_phase::usable(const indexed_object& entry, glm::vec3 centre)
{
    return entry.gridded && !holds_nothing(entry.half_extent) && finite(centre);
}

bool broad_phase::place_grid()
{
    float lo[3] = {INFINITY, INFINITY, INFINITY};
    float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const indexed_object& entry : objects_) {
        for (const glm::vec3 centre : entry.centres) {
            if (!usable(entry, centre))
                continue;
            const extent e = box_extent(centre, entry.half_extent);
            for (int axis = 0; axis < 3; ++axis) {
                lo[axis] = std::min(lo[axis], e.lo[axis]);
                hi[axis] = std::max(hi[axis], e.hi[axis]);
            }
        }
    }
    for (int axis = 0; axis < 3; ++axis) {
        cells_[axis] = 0;
        cell_limit_[axis] = 0.0f;
    }
    if (!(lo[0] <= hi[0]))  // no box holds anything: an empty grid
        return true;
    for (int axis = 0; axis < 3; ++axis)
        if (!std::isfinite(hi[axis] - lo[axis]))
            return false;
    for (int axis = 0; axis < 3; ++axis) {
        const float edge = std::max(cell_edge, (hi[axis] - lo[axis]) / max_cells_per_axis);
        origin_[axis] = lo[axis];
        inverse_cell_[axis] = 1.0f / edge;
        cells_[axis] = cell_along(axis, hi[axis]) + 1;
    }
    for (int axis = 0; axis < 3; ++axis)
        cell_limit_[axis] = static_cast<float>(cells_[axis]);
    return true;
}

// Every box's lower and upper extent is at or past the origin, so this is
// never negative for them, and truncation is the floor.
std::int64_t broad_phase::cell_along(int axis, float v) const
{
    return static_cast<std::int64_t>((v - origin_[axis]) * inverse_cell_[axis]);
}

template <typename Visit>
void broad_phase::visit_box_cells(Visit visit) const
{
    for (std::size_t rank = 0; rank < objects_.size(); ++rank) {
        const indexed_object& entry = objects_[rank];
        for (std::size_t index = 0; index < entry.centres.size(); ++index) {
            const glm::vec3 centre = entry.centres[index];
            if (!usable(entry, centre))
                continue;
            const extent e = box_extent(centre, entry.half_extent);
            std::int64_t first[3];
            std::int64_t last[3];
            for (int axis = 0; axis < 3; ++axis) {
                const std::int64_t top = cells_[axis] - 1;
                first[axis] = std::clamp(cell_along(axis, e.lo[axis]), std::int64_t{0}, top);
                last[axis] = std::clamp(cell_along(axis, e.hi[axis]), std::int64_t{0}, top);
            }
            const candidate box{centre, entry.half_extent, static_cast<std::uint32_t>(rank),
                                static_cast<std::uint32_t>(index)};
            for (std::int64_t z = first[2]; z <= last[2]; ++z)
                for (std::int64_t y = first[1]; y <= last[1]; ++y)
                    for (std::int64_t x = first[0]; x <= last[0]; ++x)
                        visit(static_cast<std::size_t>((z * cells_[1] + y) * cells_[0] + x), box);
        }
    }
}

// Counts per cell, then places in rank and index order, so each cell lists
// its candidates in scene order.
void broad_phase::build_grid()
{
    if (!place_grid()) {
        // Boxes spread over more than float can span: let every object
        // answer for itself.
        for (indexed_object& entry : objects_)
            entry.gridded = false;
        ungridded_ = objects_.size();
    }
    const auto total = static_cast<std::size_t>(cells_[0] * cells_[1] * cells_[2]);
    cell_start_.assign(total + 1, 0);
    visit_box_cells([this](std::size_t cell, const candidate&) { ++cell_start_[cell + 1]; });
    for (std::size_t c = 1; c < cell_start_.size(); ++c)
        cell_start_[c] += cell_start_[c - 1];
    candidates_.resize(cell_start_.back());
    std::vector<std::uint32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    visit_box_cells([this, &fill](std::size_t cell, const candidate& box) {
        candidates_[fill[cell]++] = box;
    });
    occupied_.assign(total / 64 + 1, 0);
    for (std::size_t c = 0; c < total; ++c)
        if (cell_start_[c + 1] != cell_start_[c])
            occupied_[c / 64] |= std::uint64_t{1} << (c % 64);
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
