// input.cpp - keys set intents, the cursor turns the view, buttons fire.
#include "app/input.h"

#include <GLFW/glfw3.h>

#include "app/game.h"
#include "app/player.h"
#include "game/projectile.h"

namespace {

// A held key also sends GLFW_REPEAT, which matches neither branch, so the intent stays 1 until the
// release.
void set_intent(std::atomic<int>& intent, int action)
{
    if (action == GLFW_PRESS)
        intent = 1;
    else if (action == GLFW_RELEASE)
        intent = 0;
}

void jump()
{
    // In the air nothing is stood on, so a second press of Space does nothing.
    if (standing_on.load() == nullptr)
        return;
    // The speed is set before the standing ends, so a thread that sees the player in the air
    // because of this jump also sees its upward speed.
    vertical_speed = jump_speed;
    camera_position.y += jump_lift;
    stop_standing();
}

double centre_x() { return static_cast<double>(window_width / 2.0f); }
double centre_y() { return static_cast<double>(window_height / 2.0f); }

}  // namespace

void key_callback(GLFWwindow*, int key, int, int action, int)
{
    switch (key) {
    case GLFW_KEY_W: set_intent(move_forward, action); break;
    case GLFW_KEY_S: set_intent(move_backward, action); break;
    case GLFW_KEY_A: set_intent(move_left, action); break;
    case GLFW_KEY_D: set_intent(move_right, action); break;
    case GLFW_KEY_SPACE:
        if (action == GLFW_PRESS)
            jump();
        break;
    default: break;
    }
}

void turn_view(double xpos, double ypos)
{
    // With a window 2600 wide the centre is 1300, so a cursor at 1400 lowers yaw by 100 / 1000 =
    // 0.1 radians.
    yaw = static_cast<float>(yaw.load() - (xpos - centre_x()) / mouse_sensitivity);
    // Window y grows downwards, so a cursor above the centre gives a negative offset and raises
    // pitch.
    pitch = static_cast<float>(pitch.load() - (ypos - centre_y()) / mouse_sensitivity);
}

void cursor_position_callback(GLFWwindow* window, double xpos, double ypos)
{
    // Each event is measured from the centre, so the cursor must return there or the same offset
    // would count again. xpos and ypos still hold the position before the move.
    glfwSetCursorPos(window, centre_x(), centre_y());
    turn_view(xpos, ypos);
}

void mouse_button_callback(GLFWwindow*, int button, int action, int)
{
    if (action != GLFW_PRESS)
        return;
    if (button == GLFW_MOUSE_BUTTON_LEFT)
        fire_projectile(false);
    else if (button == GLFW_MOUSE_BUTTON_RIGHT)
        fire_projectile(true);
}
