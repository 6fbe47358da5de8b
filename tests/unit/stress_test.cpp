// stress_test.cpp - the four worker loops for real, with the full scene, for
// more than ten seconds, while a drawing stand-in and an input stand-in work
// the shared data the way the main thread does.  Run under ThreadSanitizer it
// proves the locking scheme; in any build it checks that the gameplay
// invariants hold after heavy concurrent play.
//
// Threads: the four workers as in the game; "render" takes each object's
// lock and copies its instance data as the draws do; "input" fires both
// kinds of shot, turns, walks, jumps, and keeps placing the player on
// targets that the turret is destroying and against the activation area.
#include <chrono>
#include <thread>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/input.h"
#include "app/player.h"
#include "app/scene_setup.h"
#include "game/fragment.h"
#include "game/projectile.h"
#include "game/target.h"
#include "sim/pacing.h"
#include "sim/worker_loops.h"

namespace {

using namespace std::chrono_literals;

constexpr auto run_time = 11s;

// What loaded_object::draw and fragment::draw read, copied under the lock.
std::size_t copy_like_a_draw()
{
    std::size_t copied = 0;
    for (gameobject* object : scene_objects) {
        const std::lock_guard guard(object->lock);
        std::vector<glm::vec3> copy = object->locations;
        copied += copy.size();
        if (object == &fragments) {
            std::vector<glm::vec3> velocities = fragments.velocities;
            std::vector<float> angles = fragments.angles;
            copied += velocities.size() + angles.size();
        }
    }
    return copied;
}

void render_stand_in(const std::atomic<bool>& running)
{
    while (running) {
        copy_like_a_draw();
        (void)camera_position.load();
        (void)yaw.load();
        std::this_thread::sleep_for(2ms);
    }
}

// Puts the player on a target (eye 4 above its centre, so it stands there)
// and shoots straight down: the shot starts inside the target's box, so the
// next collision pass destroys it under the player however slowly the
// instrumented movement threads run.
void stand_on_a_target_and_shoot_it()
{
    glm::vec3 location;
    {
        const std::lock_guard guard(targets.lock);
        if (targets.locations.empty())
            return;
        location = targets.locations.back();
    }
    camera_position.store(location + glm::vec3(0.0f, 4.0f, 0.0f));
    pitch = -1.5f;
    mouse_button_callback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    pitch = 0.0f;
}

void input_stand_in(const std::atomic<bool>& running)
{
    int tick = 0;
    while (running) {
        ++tick;
        turn_view(1300.0 + (tick % 7) - 3, 775.0);
        if (tick % 10 == 0)
            mouse_button_callback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
        if (tick % 150 == 0)
            mouse_button_callback(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
        key_callback(nullptr, GLFW_KEY_W, 0, tick % 3 == 0 ? GLFW_PRESS : GLFW_RELEASE, 0);
        key_callback(nullptr, GLFW_KEY_A, 0, tick % 5 == 0 ? GLFW_PRESS : GLFW_RELEASE, 0);
        key_callback(nullptr, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
        if (tick % 40 == 0)
            stand_on_a_target_and_shoot_it();
        if (tick % 40 == 20) {
            // Facing +z just short of the activation area's grown box.
            camera_position.store({10.0f, 2.0f, 4.75f});
            yaw = 0.0f;
        }
        std::this_thread::sleep_for(5ms);
    }
}

TEST(worker_threads, full_scene_under_concurrent_play_keeps_every_invariant)
{
    reset_player_state();
    game_scene scene;
    assemble_scene(scene);
    scene.t.delay = 0;  // the turret fires from the first step

    std::atomic<bool> running{true};
    std::thread player_movement_thread(player_movement_loop);
    std::thread object_movement_thread(object_movement_loop);
    std::thread animation_thread(animation_loop);
    std::thread collision_detection_thread(collision_detection_loop);
    std::thread render_thread(render_stand_in, std::cref(running));
    std::thread input_thread(input_stand_in, std::cref(running));

    std::this_thread::sleep_for(run_time);
    running = false;
    render_thread.join();
    input_thread.join();
    shutdown_flag = 1;
    player_movement_thread.join();
    object_movement_thread.join();
    animation_thread.join();
    collision_detection_thread.join();

    const std::size_t destroyed = 54 - targets.locations.size() - (target_spawned ? 0 : 1);
    EXPECT_TRUE(target_spawned);
    EXPECT_GT(destroyed, 0u);
    EXPECT_EQ(fragments.locations.size(), 100 * destroyed);
    EXPECT_EQ(fragments.velocities.size(), fragments.locations.size());
    EXPECT_EQ(fragments.angles.size(), fragments.locations.size());
    EXPECT_EQ(projectiles.velocities.size(), projectiles.locations.size());
    EXPECT_EQ(projectiles.lifetimes.size(), projectiles.locations.size());
    EXPECT_EQ(projectiles.explodes.size(), projectiles.locations.size());
    EXPECT_EQ(scene.wallblock.locations.size(), 200u);
}

}  // namespace
