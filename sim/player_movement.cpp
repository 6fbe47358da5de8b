// player_movement.cpp - step, slide, stand, fall, land.
#include "sim/player_movement.h"

#include <cmath>
#include <cstddef>
#include <mutex>

#include "app/player.h"
#include "scene/gameobject.h"

namespace {

// The eye moved by every held intent, added one after the other.
glm::vec3 step_from(glm::vec3 point)
{
    const float y = yaw.load();
    const float a = static_cast<float>(y + quarter_turn);
    if (move_forward.load() != 0)
        point += walk_step * glm::vec3(std::sin(y), 0.0f, std::cos(y));
    if (move_backward.load() != 0)
        point += walk_step * glm::vec3(-std::sin(y), 0.0f, -std::cos(y));
    if (move_left.load() != 0)
        point += side_step * glm::vec3(std::sin(a), 0.0f, std::cos(a));
    if (move_right.load() != 0)
        point += side_step * glm::vec3(-std::sin(a), 0.0f, -std::cos(a));
    return point;
}

// Stops or slides a step that would enter some object's grown box.
glm::vec3 resolve_step(glm::vec3 from, glm::vec3 to)
{
    if (point_is_free(to))
        return to;
    if (point_is_free({from.x, to.y, to.z}))
        return {from.x, to.y, to.z};
    if (point_is_free({to.x, to.y, from.z}))
        return {to.x, to.y, from.z};
    return from;
}

// While standing: has the player walked off the instance, or has it gone?
// The index is read and tested in one hold of the object's lock, so a
// removal can never slip in between.
void check_still_standing(gameobject& object, glm::vec3 eye)
{
    const std::lock_guard guard(object.lock);
    std::size_t index = 0;
    if (standing_index_in(object, index) && !object.on_top_of(eye, index, player_height))
        stop_standing_on(object);
}

// Stands the player on the instance that on_top_index found, and gives its
// top face.  A removal since the query may have shifted that instance down
// or taken it away: then the lowest instance the eye stands on is taken, as
// the query would have answered a moment later, or none.
bool land_on(gameobject& object, std::size_t found, glm::vec3 eye, float& top)
{
    const std::lock_guard guard(object.lock);
    const std::size_t count = object.locations.size();
    std::size_t index = found;
    if (index >= count || !object.on_top_of(eye, index, player_height)) {
        index = 0;
        while (index < count && !object.on_top_of(eye, index, player_height))
            ++index;
        if (index == count)
            return false;
    }
    top = object.locations[index].y + object.scale.y / 2.0f;
    start_standing(object, index);
    return true;
}

// While not standing: land on the last reachable top, or fall, or rest on
// the floor level y = 0.
void settle(glm::vec3 eye)
{
    float floor_y = 0.0f;
    for (gameobject* object : scene_objects) {
        const int index = object->on_top_index(eye, player_height);
        float top = 0.0f;
        if (index == -1 || !land_on(*object, static_cast<std::size_t>(index), eye, top))
            continue;
        floor_y = top;
        vertical_speed = 0.0f;
        eye.y = floor_y + player_height;
    }
    if (eye.y - player_height > floor_y) {
        eye.y += vertical_speed.load();
        vertical_speed = vertical_speed.load() - player_gravity;
    } else {
        vertical_speed = 0.0f;
        eye.y = floor_y + player_height;
    }
    camera_position.y = eye.y;
}

}  // namespace

bool point_is_free(glm::vec3 point)
{
    for (gameobject* object : scene_objects)
        if (object->collision_index(point, player_radius) != -1)
            return false;
    return true;
}

void player_movement_pass()
{
    const glm::vec3 from = camera_position.load();
    const glm::vec3 to = resolve_step(from, step_from(from));
    camera_position.store(to);
    if (gameobject* object = standing_on.load())
        check_still_standing(*object, to);
    else
        settle(to);
}
