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

// While standing: has the player walked off the instance, or has it gone
// (removed, perhaps with another instance shifted into its index)?
void check_still_standing(gameobject* object, glm::vec3 eye)
{
    const std::size_t index = standing_index.load();
    float top = 0.0f;
    if (!object->top_face(index, standing_location.load(), top) ||
        !object->on_top_of(eye, index, player_height))
        standing_on = nullptr;
}

// The top the player lands on in this pass, if any.
struct landing {
    gameobject* object = nullptr;
    std::size_t index = 0;
    glm::vec3 at{0.0f};
};

// While not standing: land on the last reachable top, or fall, or rest on
// the floor level y = 0.
void settle(glm::vec3 eye)
{
    float floor_y = 0.0f;
    landing found;
    for (gameobject* object : scene_objects) {
        const int index = object->on_top_index(eye, player_height);
        glm::vec3 at{0.0f};
        float top = 0.0f;
        if (index == -1 || !object->instance_top(static_cast<std::size_t>(index), at, top))
            continue;
        found = {object, static_cast<std::size_t>(index), at};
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
    if (found.object != nullptr)
        start_standing(found.object, found.index, found.at);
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
