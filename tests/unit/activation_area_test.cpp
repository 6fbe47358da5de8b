// activation_area_test.cpp - area queries and the one-time spawn.
#include <cmath>

#include <gtest/gtest.h>

#include "app/scene_setup.h"
#include "game_state.h"
#include "sim/collision_detection.h"
#include "sim/player_movement.h"

namespace {

// Checks which area a point falls in and that a hit runs that area's function. The first tests
// query the areas directly and count calls in these globals, which captureless lambdas can reach
// and the fixture resets for each test. The later ones put objects in scene_objects, run the
// movement or collision pass and look at the targets left.
int first_calls = 0;
int second_calls = 0;

class area_test : public game_state_test {
protected:
    area_test()
    {
        first_calls = 0;
        second_calls = 0;
        // A scale of 10 gives a half-extent of 5, which a query size of 0.2 grows to 5.2.
        area.scale = glm::vec3(10.0f);
    }
    activation_area area;
};

TEST_F(area_test, boundary_of_the_grown_box_is_outside)
{
    area.add_area({10, 0, 10}, [] { ++first_calls; });
    // 5.2 is the grown half-extent; these values are exact in float.
    for (const glm::vec3 p : {glm::vec3(15.2f, 0, 10), glm::vec3(10, -5.2f, 10), glm::vec3(10, 0, 4.8f)}) {
        // Proves the point lies exactly on a face after float rounding; otherwise -1 could just
        // mean it fell outside.
        const bool edge = std::fabs(10.0f - p.x) == 5.2f || std::fabs(p.y) == 5.2f ||
                           std::fabs(10.0f - p.z) == 5.2f;
        ASSERT_TRUE(edge);
        EXPECT_EQ(area.collision_index(p, 0.2f), -1);
    }
    EXPECT_EQ(first_calls, 0);
    EXPECT_EQ(area.collision_index({15.19f, 0, 10}, 0.2f), 0);
    EXPECT_EQ(first_calls, 1);
}

TEST_F(area_test, lower_index_wins_and_only_its_function_runs)
{
    area.add_area({0, 0, 0}, [] { ++first_calls; });
    area.add_area({1, 0, 0}, [] { ++second_calls; });
    // The boxes span x -5 to 5 and -4 to 6, so 0.5 is in both and 5.5 below only in the second.
    EXPECT_EQ(area.collision_index({0.5f, 0, 0}, 0.0f), 0);
    EXPECT_EQ(first_calls, 1);
    EXPECT_EQ(second_calls, 0);
    EXPECT_EQ(area.collision_index({5.5f, 0, 0}, 0.0f), 1);
    EXPECT_EQ(second_calls, 1);
}

TEST_F(area_test, an_object_without_areas_answers_minus_1)
{
    EXPECT_EQ(area.collision_index(glm::vec3(0.0f), 100.0f), -1);
}

TEST_F(area_test, walking_into_the_area_is_refused_and_spawns_exactly_one_target)
{
    area.add_area({10, 0, 10}, spawn_target_callback);
    scene_objects = {&area};
    targets.locations = {{0, 30, 0}};
    camera_position.store({10.0f, 2.0f, 4.75f});  // the next step enters
    yaw = 0.0f;  // facing +z, into the area
    move_forward = 1;
    // Repeated attempts show that later entries add no further target and that no step gets
    // through.
    for (int i = 0; i < 50; ++i)
        player_movement_pass();
    EXPECT_EQ(camera_position.load().z, 4.75f);
    EXPECT_TRUE(target_spawned);
    EXPECT_EQ(targets.locations, (std::vector<glm::vec3>{{0, 30, 0}, {-10, 5, 10}}));
}

TEST_F(area_test, shots_never_trigger_an_area)
{
    area.add_area({10, 0, 10}, spawn_target_callback);
    scene_objects = {&area};
    // The shot sits at the area's centre, so a miss can't explain the missing spawn.
    projectiles.add_shot({10, 0, 10}, glm::vec3(0.0f), 100.0f, false);
    collision_detection_pass();
    EXPECT_FALSE(target_spawned);
    EXPECT_FALSE(area.collidable);
}

TEST_F(area_test, the_spawned_target_is_struck_like_any_other)
{
    spawn_target_callback();
    // The second call must add nothing, as the size check shows.
    spawn_target_callback();
    ASSERT_EQ(targets.locations.size(), 1u);
    scene_objects = {&targets};
    projectiles.add_shot({-10, 5, 10}, glm::vec3(0.0f), 100.0f, false);
    collision_detection_pass();
    EXPECT_TRUE(targets.locations.empty());
}

}  // namespace
