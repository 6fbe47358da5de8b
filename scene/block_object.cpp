// block_object.cpp - point-in-box, standing-on-top and face-normal queries.
#include "scene/block_object.h"

#include <cmath>
#include <cstdio>

bool block_object::contains_locked(glm::vec3 point, std::size_t index, float radius) const
{
    if (index >= locations.size())
        return false;
    return box_contains(locations[index], scale / 2.0f, point, radius);
}

bool block_object::on_top_of(glm::vec3 point, std::size_t index, float height)
{
    if (index >= locations.size())
        return false;
    const glm::vec3 l = locations[index];
    // The test is negated so that a NaN height also answers false. The point must lie above the
    // box's centre.
    if (!(point.y - l.y > 0.0f))
        return false;
    const float feet = point.y - height;
    const float top = l.y + scale.y / 2.0f;
    // Only the gap above the top is limited, so feet sunk below it still count. With l.y 5,
    // scale.y 2, height 1.5 and point.y 8, the feet are at 6.5 and the top at 6, and the gap of
    // 0.5 passes.
    if (!(feet - top < 1.0f))
        return false;
    if (!(scale.x / 2.0f > std::fabs(point.x - l.x)))
        return false;
    return scale.z / 2.0f > std::fabs(point.z - l.z);
}

int block_object::on_top_index(glm::vec3 point, float height)
{
    const std::lock_guard guard(lock);
    for (std::size_t i = 0; i < locations.size(); ++i)
        if (on_top_of(point, i, height))
            return static_cast<int>(i);
    return -1;
}

int block_object::collision_index(glm::vec3 point, float radius)
{
    const std::lock_guard guard(lock);
    // Where boxes overlap, the lowest index wins.
    for (std::size_t i = 0; i < locations.size(); ++i)
        if (contains_locked(point, i, radius))
            return static_cast<int>(i);
    return -1;
}

bool block_object::collides_with_instance(glm::vec3 point, std::size_t index, float radius)
{
    const std::lock_guard guard(lock);
    return contains_locked(point, index, radius);
}

glm::vec3 block_object::collision_normal(glm::vec3 point, int index, float radius)
{
    glm::vec3 l;
    {
        // Only the copy of the location needs the lock; scale is fixed after start-up.
        const std::lock_guard guard(lock);
        if (index < 0 || static_cast<std::size_t>(index) >= locations.size()) {
            std::puts("Ended collision normal without returning");
            return glm::vec3(0.0f);
        }
        l = locations[static_cast<std::size_t>(index)];
    }
    // The box is grown by radius on x and z: scale.x 2 and radius 0.5 give ex 1.5. A face matches
    // only when the point is beyond it and within the other axis's span, so a point inside the
    // grown box or diagonally off a corner gets the zero vector. Height plays no part.
    const float ex = scale.x / 2.0f + radius;
    const float ez = scale.z / 2.0f + radius;
    const bool within_x = point.x >= l.x - ex && point.x <= l.x + ex;
    const bool within_z = point.z >= l.z - ez && point.z <= l.z + ez;
    if (point.z > l.z + ez && within_x)
        return {0.0f, 0.0f, 1.0f};
    if (point.z < l.z - ez && within_x)
        return {0.0f, 0.0f, -1.0f};
    // Like the z results, the x results point away from the box.
    if (point.x < l.x - ex && within_z)
        return {-1.0f, 0.0f, 0.0f};
    if (point.x > l.x + ex && within_z)
        return {1.0f, 0.0f, 0.0f};
    std::puts("Ended collision normal without returning");
    return glm::vec3(0.0f);
}
