// player_movement.cpp - step, slide, stand, fall, land.
#include "sim/player_movement.h"

#include <cmath>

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

// While standing: has the player walked off (or lost) the instance?
void check_still_standing(gameobject* object, glm::vec3 eye)
{
    if (!object->on_top_of(eye, standing_index.load(), player_height))
        standing_on = nullptr;
}

// While not standing: land on the last reachable top, or fall, or rest on
// the floor level y = 0.
void settle(glm::vec3 eye)
{
    float floor_y = 0.0f;
    for (gameobject* object : scene_objects) {
        const int index = object->on_top_index(eye, player_height);
        float top = 0.0f;
        if (index == -1 || !object->top_face(static_cast<std::size_t>(index), top))
            continue;
        standing_index = static_cast<std::size_t>(index);
        standing_on = object;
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
        check_still_standing(object, to);
    else
        settle(to);
}
