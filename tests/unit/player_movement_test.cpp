// player_movement_test.cpp - the player's physics, driven one pass at a time
// over small scenes of blocks.
#include <cmath>
#include <ostream>
#include <vector>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/input.h"
#include "game_state.h"
#include "sim/player_movement.h"
#include "sim/worker_loops.h"

namespace {

constexpr float tall = 20.0f;  // blocks that stop a player at eye height 2

class player_movement : public game_state_test {
protected:
    void start_at(glm::vec3 eye, float facing = 0.0f)
    {
        camera_position.store(eye);
        yaw = facing;
        vertical_speed = 0.0f;
        standing_on = nullptr;
    }
    void passes(int n)
    {
        for (int i = 0; i < n; ++i)
            player_movement_pass();
    }
    void add(test_block& block) { scene_objects.push_back(&block); }
    // As the player thread lands: the index and the location it had then.
    void stand_on(test_block& block, std::size_t index)
    {
        start_standing(&block, index, block.locations[index]);
    }
};

TEST_F(player_movement, no_key_on_the_floor_keeps_the_eye_at_player_height)
{
    start_at({5.0f, 2.0f, 5.0f});
    passes(50);
    EXPECT_EQ(camera_position.load(), glm::vec3(5.0f, 2.0f, 5.0f));
    EXPECT_EQ(vertical_speed.load(), 0.0f);
}

struct step_case {
    const char* name;
    int forward, backward, left, right;
    glm::vec3 expected;  // after one pass from the origin with yaw 0
};

class step_table : public player_movement, public testing::WithParamInterface<step_case> {};

TEST_P(step_table, intents_add_their_steps)
{
    start_at({0.0f, 2.0f, 0.0f});
    move_forward = GetParam().forward;
    move_backward = GetParam().backward;
    move_left = GetParam().left;
    move_right = GetParam().right;
    passes(1);
    const glm::vec3 eye = camera_position.load();
    EXPECT_NEAR(eye.x, GetParam().expected.x, 1e-6f);
    EXPECT_EQ(eye.y, 2.0f);
    EXPECT_NEAR(eye.z, GetParam().expected.z, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    player_movement, step_table,
    testing::Values(step_case{"forward_along_plus_z_at_yaw_0", 1, 0, 0, 0, {0, 2, 0.1f}},
                    step_case{"backward", 0, 1, 0, 0, {0, 2, -0.1f}},
                    step_case{"left_is_plus_x", 0, 0, 1, 0, {0.05f, 2, 0}},
                    step_case{"right_is_minus_x", 0, 0, 0, 1, {-0.05f, 2, 0}},
                    step_case{"w_and_s_cancel", 1, 1, 0, 0, {0, 2, 0}},
                    step_case{"w_with_a_unnormalised", 1, 0, 1, 0, {0.05f, 2, 0.1f}},
                    step_case{"all_four_cancel", 1, 1, 1, 1, {0, 2, 0}}),
    [](const auto& info) { return info.param.name; });

// Block on the +x side: x > 0.3 is inside its grown box at every z.
// Block on the +z side: z > 0.3 likewise at every x.
struct slide_case {
    const char* name;
    bool block_x, block_z;
    glm::vec3 expected;
};

class slide_table : public player_movement, public testing::WithParamInterface<slide_case> {};

TEST_P(slide_table, blocked_step_slides_along_z_then_x_or_is_refused)
{
    test_block side(glm::vec3(2.0f, tall, 200.0f), {{1.5f, 0.0f, 0.0f}});
    test_block front(glm::vec3(200.0f, tall, 2.0f), {{0.0f, 0.0f, 1.5f}});
    if (GetParam().block_x)
        add(side);
    if (GetParam().block_z)
        add(front);
    start_at({0.28f, 2.0f, 0.28f});
    move_forward = 1;  // +0.1 z
    move_left = 1;     // +0.05 x
    passes(1);
    const glm::vec3 eye = camera_position.load();
    EXPECT_NEAR(eye.x, GetParam().expected.x, 1e-6f);
    EXPECT_NEAR(eye.z, GetParam().expected.z, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    player_movement, slide_table,
    testing::Values(slide_case{"free", false, false, {0.33f, 2, 0.38f}},
                    slide_case{"slides_along_z", true, false, {0.28f, 2, 0.38f}},
                    slide_case{"slides_along_x", false, true, {0.33f, 2, 0.28f}},
                    slide_case{"refused_in_a_corner", true, true, {0.28f, 2, 0.28f}}),
    [](const auto& info) { return info.param.name; });

TEST_F(player_movement, wall_stops_a_long_walk_at_its_grown_face)
{
    test_block wall(glm::vec3(20.0f, tall, 2.0f), {{0.0f, 0.0f, 10.0f}});
    add(wall);
    start_at({0.0f, 2.0f, 0.0f});
    move_forward = 1;
    passes(200);
    const float z = camera_position.load().z;
    EXPECT_LE(z, 10.0f - 1.0f - player_radius + 1e-4f);
    EXPECT_GT(z, 10.0f - 1.0f - player_radius - walk_step);
}

TEST_F(player_movement, lands_on_a_top_within_reach_and_stands_there)
{
    test_block block(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}});
    add(block);
    start_at({0.0f, 3.5f, 0.0f});
    vertical_speed = -0.01f;
    passes(1);
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(standing_index.load(), 0u);
    EXPECT_EQ(camera_position.load().y, 3.0f);
    EXPECT_EQ(vertical_speed.load(), 0.0f);
    passes(10);
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(camera_position.load().y, 3.0f);
}

TEST_F(player_movement, walking_off_clears_standing_and_the_fall_starts_next_pass)
{
    test_block block(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}});
    add(block);
    start_at({0.0f, 3.0f, 0.95f});
    stand_on(block, 0);
    move_forward = 1;
    passes(1);
    EXPECT_EQ(standing_on.load(), nullptr);
    EXPECT_EQ(camera_position.load().y, 3.0f);
    move_forward = 0;
    passes(1);  // speed 0: no drop yet, gravity starts
    EXPECT_EQ(camera_position.load().y, 3.0f);
    EXPECT_FLOAT_EQ(vertical_speed.load(), -0.0001f);
    passes(1);
    EXPECT_FLOAT_EQ(camera_position.load().y, 3.0f - 0.0001f);
}

TEST_F(player_movement, a_fall_lands_exactly_on_the_floor_level)
{
    start_at({0.0f, 2.0005f, 0.0f});
    vertical_speed = -0.001f;
    passes(1);
    EXPECT_LT(camera_position.load().y, 2.0f);
    passes(1);
    EXPECT_EQ(camera_position.load().y, 2.0f);
    EXPECT_EQ(vertical_speed.load(), 0.0f);
}

TEST_F(player_movement, start_position_falls_to_the_floor)
{
    passes(1000);
    EXPECT_EQ(camera_position.load(), glm::vec3(53.0f, 2.0f, 50.0f));
    EXPECT_EQ(vertical_speed.load(), 0.0f);
}

TEST_F(player_movement, the_later_of_two_overlapping_tops_wins)
{
    test_block low(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}});    // top 1.0
    test_block high(glm::vec3(2.0f), {{0.0f, 0.5f, 0.0f}});   // top 1.5
    for (const bool low_first : {true, false}) {
        scene_objects.clear();
        add(low_first ? low : high);
        add(low_first ? high : low);
        start_at({0.0f, 3.2f, 0.0f});
        passes(1);
        gameobject* const later = scene_objects.back();
        EXPECT_EQ(standing_on.load(), later) << "low first: " << low_first;
        EXPECT_EQ(camera_position.load().y, later == &low ? 3.0f : 3.5f);
    }
}

TEST_F(player_movement, a_jump_rises_for_400_passes_then_falls_back_onto_the_top)
{
    test_block block(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}});
    add(block);
    start_at({0.0f, 3.0f, 0.0f});
    stand_on(block, 0);
    key_callback(nullptr, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
    EXPECT_EQ(camera_position.load().y, 4.0f);

    passes(400);
    EXPECT_NEAR(vertical_speed.load(), 0.0f, 1e-5f);
    EXPECT_NEAR(camera_position.load().y, 12.02f, 0.01f);  // feet 9.02 above the top
    passes(1);
    EXPECT_LT(vertical_speed.load(), 0.0f);

    int landed_after = 0;
    while (standing_on.load() == nullptr && landed_after < 2000) {
        passes(1);
        ++landed_after;
    }
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(camera_position.load().y, 3.0f);
}

TEST_F(player_movement, a_removed_standing_instance_ends_standing_on_the_player_thread)
{
    test_block block(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}});
    add(block);
    start_at({0.0f, 3.0f, 0.0f});
    standing_on = &block;
    standing_index = 1;  // the instance it named is gone
    passes(1);
    EXPECT_EQ(standing_on.load(), nullptr);
}

TEST_F(player_movement, a_removed_standing_instance_ends_standing_on_the_object_thread)
{
    test_block block(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}});
    add(block);
    start_at({0.0f, 7.0f, 0.0f});
    stand_on(block, 1);
    object_movement_pass();
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(camera_position.load().y, 7.0f);

    block.locations.pop_back();
    object_movement_pass();
    EXPECT_EQ(standing_on.load(), nullptr);
    EXPECT_EQ(camera_position.load().y, 7.0f);
}

TEST_F(player_movement, landing_records_the_instance_by_index_and_location)
{
    test_block block(glm::vec3(2.0f), {{5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    add(block);
    start_at({0.0f, 3.5f, 0.0f});
    passes(1);
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(standing_index.load(), 1u);
    EXPECT_EQ(standing_location.load(), glm::vec3(0.0f));
}

// Three boxes stacked half a unit apart (tops 1.0, 1.5, 2.0): standing on the
// middle one, the player is within reach of every top, so only the instance's
// identity, not the geometry, can tell a shifted index from the one stood on.
const std::vector<glm::vec3> stack{{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}};
constexpr float eye_on_middle = 1.5f + player_height;

struct shift_case {
    const char* name;
    std::vector<glm::vec3> after;  // the locations once the scene has changed
    bool still_standing;
};
void PrintTo(const shift_case& c, std::ostream* out) { *out << c.name; }

class index_shift_table : public player_movement,
                          public testing::WithParamInterface<shift_case> {
protected:
    test_block block{glm::vec3(2.0f)};
    void SetUp() override
    {
        player_movement::SetUp();
        block.locations = stack;
        add(block);
        start_at({0.0f, eye_on_middle, 0.0f});
        stand_on(block, 1);
        block.locations = GetParam().after;
    }
};

TEST_P(index_shift_table, player_thread_ends_the_standing_on_another_instance)
{
    passes(1);
    EXPECT_EQ(standing_on.load() == &block, GetParam().still_standing);
    EXPECT_EQ(camera_position.load().y, eye_on_middle);
}

TEST_P(index_shift_table, object_thread_never_carries_onto_another_instance)
{
    object_movement_pass();
    EXPECT_EQ(standing_on.load() == &block, GetParam().still_standing);
    EXPECT_EQ(camera_position.load().y, eye_on_middle);
}

INSTANTIATE_TEST_SUITE_P(
    player_movement, index_shift_table,
    testing::Values(
        shift_case{"removed_and_the_higher_one_shifted_down", {stack[0], stack[2]}, false},
        shift_case{"removed_and_a_lower_one_moved_up", {stack[2], stack[0]}, false},
        shift_case{"removed_and_a_new_one_appended", {stack[0], {0.0f, 0.2f, 0.0f}}, false},
        shift_case{"a_lower_one_removed_so_the_index_names_the_next", {stack[1], stack[2]}, false},
        shift_case{"a_higher_one_removed", {stack[0], stack[1]}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(player_movement, object_thread_keeps_the_eye_on_the_top_it_stands_on)
{
    test_block block(glm::vec3(2.0f, 6.0f, 2.0f), {{0.0f, 1.0f, 0.0f}});
    add(block);
    start_at({0.3f, 9.0f, 0.4f});
    stand_on(block, 0);
    object_movement_pass();
    EXPECT_EQ(camera_position.load(), glm::vec3(0.3f, 6.0f, 0.4f));
}

}  // namespace
