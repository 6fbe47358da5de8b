// player.cpp - the player and camera state and the look direction.
#include "app/player.h"

#include <cmath>

atomic_vec3 camera_position;
std::atomic<float> yaw{0.0f};
std::atomic<float> pitch{0.0f};
std::atomic<int> move_forward{0};
std::atomic<int> move_backward{0};
std::atomic<int> move_left{0};
std::atomic<int> move_right{0};
std::atomic<float> vertical_speed{0.0f};
std::atomic<gameobject*> standing_on{nullptr};
std::atomic<std::size_t> standing_index{0};
atomic_vec3 standing_location;

void start_standing(gameobject* object, std::size_t index, glm::vec3 at)
{
    standing_index = index;
    standing_location.store(at);
    standing_on = object;
}

glm::vec3 look_direction(float yaw_angle, float pitch_angle)
{
    return {std::cos(pitch_angle) * std::sin(yaw_angle), std::sin(pitch_angle),
            std::cos(pitch_angle) * std::cos(yaw_angle)};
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
    standing_location.store(glm::vec3(0.0f));
}
