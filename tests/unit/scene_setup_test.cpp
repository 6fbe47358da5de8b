// scene_setup_test.cpp - the scene's order, settings and start locations.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/scene_setup.h"
#include "game_state.h"

namespace {

// Checks what assemble_scene leaves behind, before any pass or frame has run. The fixture owns the
// game_scene, and each test builds it afresh in SetUp, then reads both its members and the shared
// projectiles, targets, fragments and scene_objects. The scene list holds plain pointers into that
// member, so it must outlive everything a test does with the list.
class scene_setup : public game_state_test {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that nothing it does to the shared state can undo what
        // assemble_scene puts there.
        game_state_test::SetUp();
        assemble_scene(scene);
    }
    game_scene scene;
};

TEST_F(scene_setup, nine_objects_in_scene_order)
{
    // Pointers are compared, so both identity and order count: three shared objects and six
    // members of this very scene.
    const std::vector<gameobject*> expected = {
        &projectiles,      &scene.fl,          &targets,   &fragments, &scene.wallblock,
        &scene.target_spawning, &scene.monster_box, &scene.bwb, &scene.t};
    EXPECT_EQ(scene_objects, expected);
}

TEST_F(scene_setup, collidable_objects_are_the_targets_and_the_three_blocks)
{
    std::vector<gameobject*> collidable;
    // The copy keeps scene order, so the expected list has to be in that order too.
    std::copy_if(scene_objects.begin(), scene_objects.end(), std::back_inserter(collidable),
                 [](gameobject* o) { return o->collidable; });
    const std::vector<gameobject*> expected = {&targets, &scene.wallblock, &scene.monster_box,
                                               &scene.bwb};
    EXPECT_EQ(collidable, expected);
}

TEST_F(scene_setup, targets_stand_in_three_columns_then_a_row)
{
    // 53 is 27 in the columns plus 26 in the row. Column index i has height 30 * (i / 3 + 1), so
    // 26 stands at y = 270; the row goes from z = -40 to -290 in steps of 10.
    ASSERT_EQ(targets.locations.size(), 53u);
    EXPECT_EQ(targets.locations[0], glm::vec3(0, 30, 0));
    EXPECT_EQ(targets.locations[1], glm::vec3(30, 30, 0));
    EXPECT_EQ(targets.locations[2], glm::vec3(-30, 30, 0));
    EXPECT_EQ(targets.locations[26], glm::vec3(-30, 270, 0));
    EXPECT_EQ(targets.locations[27], glm::vec3(10, 3, -40));
    EXPECT_EQ(targets.locations[52], glm::vec3(10, 3, -290));
    EXPECT_EQ(targets.model_scale, 10.0f);
    EXPECT_EQ(targets.scale, glm::vec3(15, 10, 15));
}

TEST_F(scene_setup, the_brick_wall_is_200_cubes_x_outer_z_inner)
{
    const auto& wall = scene.wallblock.locations;
    ASSERT_EQ(wall.size(), 200u);
    // Index 1 changes z and index 2 changes y, so y runs between the two. Ten x, ten y and two z
    // values make 200, and the last cube is 9 * 20 + 9 * 2 + 1 = 199.
    EXPECT_EQ(wall[0], glm::vec3(0, -10, 0));
    EXPECT_EQ(wall[1], glm::vec3(0, -10, 2));
    EXPECT_EQ(wall[2], glm::vec3(0, -8, 0));
    EXPECT_EQ(wall[199], glm::vec3(18, 8, 2));
    EXPECT_EQ(scene.wallblock.scale, glm::vec3(2.0f));
    EXPECT_STREQ(scene.wallblock.texture_file, "brick.jpg");
}

TEST_F(scene_setup, settings_of_the_other_objects)
{
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(scene.target_spawning.locations, (std::vector<glm::vec3>{{10, 0, 10}}));
    EXPECT_EQ(scene.target_spawning.scale, glm::vec3(10.0f));
    EXPECT_EQ(scene.monster_box.locations, (std::vector<glm::vec3>{{-40, 0, 20}}));
    EXPECT_EQ(scene.monster_box.model_scale, 5.0f);
    EXPECT_STREQ(scene.monster_box.texture_file, "monster1.png");
    EXPECT_EQ(scene.bwb.locations, (std::vector<glm::vec3>{{-30, 0, 0}}));
    EXPECT_EQ(scene.bwb.model_scale, 10.0f);
    EXPECT_EQ(scene.bwb.texcoord_scale, glm::vec2(10.0f));
    EXPECT_EQ(scene.bwb.scale, glm::vec3(20.0f));
    EXPECT_EQ(scene.t.locations, (std::vector<glm::vec3>{{100, 0, 300}}));
    EXPECT_EQ(scene.t.target_object, &targets);
    EXPECT_EQ(scene.t.projectile_object, &projectiles);
    EXPECT_EQ(scene.t.delay, 10000);
    EXPECT_EQ(projectiles.scale, glm::vec3(0.1f));
    EXPECT_EQ(fragments.scale, glm::vec3(1.0f));
    EXPECT_TRUE(projectiles.locations.empty());
    EXPECT_TRUE(fragments.locations.empty());
}

}  // namespace
