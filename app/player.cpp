// player.cpp - the player and camera state and the look direction.
#include "app/player.h"

#include <cmath>
#include <cstddef>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "scene/gameobject.h"

namespace {

constexpr glm::vec3 up_vector{0.0f, 1.0f, 0.0f};
// The sine of the smallest angle between the look direction and up for which
// a view is built: closer to vertical, the sideways axis of the view would
// come from rounding noise or be zero.
constexpr float min_view_sine = 1e-4f;

}  // namespace

atomic_vec3 camera_position;
std::atomic<float> yaw{0.0f};
std::atomic<float> pitch{0.0f};
std::atomic<int> move_forward{0};
std::atomic<int> move_backward{0};
std::atomic<int> move_left{0};
std::atomic<int> move_right{0};
std::atomic<float> vertical_speed{0.0f};
std::mutex standing_lock;
std::atomic<gameobject*> standing_on{nullptr};
std::atomic<std::size_t> standing_index{0};

bool standing_index_in(const gameobject& object, std::size_t& index)
{
    const std::lock_guard guard(standing_lock);
    if (standing_on.load() != &object)
        return false;
    index = standing_index.load();
    return true;
}

void start_standing(gameobject& object, std::size_t index)
{
    const std::lock_guard guard(standing_lock);
    standing_index = index;
    standing_on = &object;
}

void stop_standing_on(const gameobject& object)
{
    const std::lock_guard guard(standing_lock);
    if (standing_on.load() == &object)
        standing_on = nullptr;
}

void stop_standing()
{
    const std::lock_guard guard(standing_lock);
    standing_on = nullptr;
}

void erase_instance(gameobject& object, std::size_t index)
{
    object.locations.erase(object.locations.begin() + static_cast<std::ptrdiff_t>(index));
    const std::lock_guard guard(standing_lock);
    if (standing_on.load() != &object)
        return;
    const std::size_t stood = standing_index.load();
    if (stood == index)
        standing_on = nullptr;
    else if (stood > index)
        standing_index = stood - 1;
}

glm::vec3 look_direction(float yaw_angle, float pitch_angle)
{
    return {std::cos(pitch_angle) * std::sin(yaw_angle), std::sin(pitch_angle),
            std::cos(pitch_angle) * std::cos(yaw_angle)};
}

glm::mat4 view_matrix(glm::vec3 eye, glm::vec3 direction, const glm::mat4& previous)
{
    const glm::vec3 look_at_point = eye + direction;
    // lookAt works with look_at_point - eye, which far from the origin keeps
    // little of a nearly vertical direction's horizontal part: test that.
    const glm::vec3 forward = look_at_point - eye;
    const glm::vec3 side = glm::cross(forward, up_vector);
    const float min_side = min_view_sine * min_view_sine * glm::dot(forward, forward);
    if (!(glm::dot(side, side) > min_side))
        return previous;
    return glm::lookAt(eye, look_at_point, up_vector);
}

void reset_player_state()
{
    camera_position.store(start_camera_position);
    yaw = start_yaw;
    pitch = 0.0f;
    move_forward = 0;
    move_backward = 0;
    move_left = 0;
    move_right = 0;
    vertical_speed = 0.0f;
    standing_on = nullptr;
    standing_index = 0;
}
