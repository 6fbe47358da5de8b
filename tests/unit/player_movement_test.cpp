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

// Drives the physics by calling the pass functions directly on the test thread. No loop or sleep
// is involved, so a test knows exactly how many passes have run.
class player_movement : public game_state_test {
protected:
    // Places the player at rest and standing on nothing, so whatever support lies below has to be
    // found by the passes that follow. The key intents are left as they are.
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
    // As the player thread lands: under the block's lock.
    void stand_on(test_block& block, std::size_t index)
    {
        // The lock is held across start_standing, so the block's instances cannot change while the
        // standing is recorded.
        const std::lock_guard guard(block.lock);
        start_standing(block, index);
    }
};

// With the feet on the floor, fifty passes must add no gravity: a speed that built up unseen would
// show in the second check.
TEST_F(player_movement, no_key_on_the_floor_keeps_the_eye_at_player_height)
{
    start_at({5.0f, 2.0f, 5.0f});
    passes(50);
    EXPECT_EQ(camera_position.load(), glm::vec3(5.0f, 2.0f, 5.0f));
    EXPECT_EQ(vertical_speed.load(), 0.0f);
}

// One combination of the four key intents, each 0 or 1, and where a single pass puts the eye. A
// step is 0.1 forwards or backwards and 0.05 sideways.
struct step_case {
    const char* name;
    int forward, backward, left, right;
    glm::vec3 expected;  // after one pass from the origin with yaw 0
};

class step_table : public player_movement, public testing::WithParamInterface<step_case> {};

// Opposite keys cancel and the remaining steps are summed at full length: forward with left moves
// 0.1 in z and 0.05 in x, not a shortened diagonal.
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

// The near faces lie at 1.5 - 1 = 0.5 and the player's radius of 0.2 brings the limit to 0.3. From
// 0.28 a full step reaches x = 0.33 and z = 0.38, so each block present stops the movement along
// its own axis.
class slide_table : public player_movement, public testing::WithParamInterface<slide_case> {};

TEST_P(slide_table, blocked_step_slides_along_z_then_x_or_is_refused)
{
    test_block side(glm::vec3(2.0f, tall, 200.0f), {{1.5f, 0.0f, 0.0f}});
    test_block front(glm::vec3(200.0f, tall, 2.0f), {{0.0f, 0.0f, 1.5f}});
    if (GetParam().block_x)
        add(side);
    if (GetParam().block_z)
        add(front);
    // Starts 0.02 short of both limits, so a single pass is enough to cross either.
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

// The wall's near face is at 10 - 1 = 9, less the radius of 0.2 makes 8.8. Two hundred free steps
// of 0.1 would cover 20 units and come out behind the wall.
TEST_F(player_movement, wall_stops_a_long_walk_at_its_grown_face)
{
    test_block wall(glm::vec3(20.0f, tall, 2.0f), {{0.0f, 0.0f, 10.0f}});
    add(wall);
    start_at({0.0f, 2.0f, 0.0f});
    move_forward = 1;
    passes(200);
    const float z = camera_position.load().z;
    // The small allowance covers rounding in the summed steps. The lower bound says that the
    // player stops less than one step short of the limit.
    EXPECT_LE(z, 10.0f - 1.0f - player_radius + 1e-4f);
    EXPECT_GT(z, 10.0f - 1.0f - player_radius - walk_step);
}

// The feet start at 1.5, half a unit above the top at 1.0. A fall of 0.01 per pass would not get
// there in one pass, so landing has to put the eye at top plus height, 3.0, and clear the speed.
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

// The step goes from z = 0.95 to 1.05, past the top's edge at 1.0. The radius does not widen the
// support, or the player would still be standing there.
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
    // The position moves by the speed found at the start of the pass and gravity is added
    // afterwards, so the first drop of 0.0001 shows one pass later.
    passes(1);
    EXPECT_FLOAT_EQ(camera_position.load().y, 3.0f - 0.0001f);
}

// While standing, the object stood on decides through its own on_top_of,
// asked about the index stood on.
TEST_F(player_movement, standing_asks_the_on_top_of_of_the_object_stood_on)
{
    // The scripted answers contradict the geometry: the eye is over instance 0, yet instance 1 is
    // stood on. The block also records which index it was asked about.
    scripted_top_block block(glm::vec3(2.0f), {{0, 0, 0}, {40, 0, 0}});
    scene_objects.push_back(&block);
    start_at({0.0f, 3.0f, 0.0f});  // over instance 0 by the geometry
    {
        const std::lock_guard guard(block.lock);
        start_standing(block, 1);
    }
    block.stands = {false, true};
    passes(3);
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(block.asked, (std::vector<std::size_t>{1, 1, 1}));
    // The answer for index 1 is now no. The yes for instance 0 must not keep the player standing.
    block.stands = {true, false};
    passes(1);
    EXPECT_EQ(standing_on.load(), nullptr);
}

// The first pass goes from 2.0005 to 1.9995, just below floor level, and the second puts the eye
// back at exactly 2 and clears the speed.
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

// There is no start_at here, so the fall begins from the position the fixture provides. x and z
// must come through unchanged.
TEST_F(player_movement, start_position_falls_to_the_floor)
{
    passes(1000);
    EXPECT_EQ(camera_position.load(), glm::vec3(53.0f, 2.0f, 50.0f));
    EXPECT_EQ(vertical_speed.load(), 0.0f);
}

// The feet at 1.2 are 0.2 above one top and 0.3 below the other, and both are within reach. The
// order in scene_objects decides, not the height: the eye ends at 3.0 or 3.5 depending on which
// block comes last.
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

// The key press lifts the eye by 1 at once. Gravity takes 0.0001 per pass, so a speed that reaches
// zero after 400 passes began at 0.04. The rise is 400 * 0.04 - 0.0001 * (0 + 1 + ... + 399) = 16
// - 7.98 = 8.02, which takes the eye from 4 to 12.02.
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

    // Falling about 9 units takes some 425 passes at most. The limit of 2000 turns a landing that
    // never happens into a failed check instead of an endless loop.
    int landed_after = 0;
    while (standing_on.load() == nullptr && landed_after < 2000) {
        passes(1);
        ++landed_after;
    }
    EXPECT_EQ(standing_on.load(), &block);
    EXPECT_EQ(camera_position.load().y, 3.0f);
}

// The block has one instance, so index 1 is one past the end. It is written directly into the
// shared values, and whichever pass meets it first must drop the standing instead of reading that
// location.
TEST_F(player_movement, an_index_past_the_end_ends_standing_on_either_thread)
{
    test_block block(glm::vec3(2.0f), {{0.0f, 0.0f, 0.0f}});
    add(block);
    for (const bool player_thread : {true, false}) {
        start_at({0.0f, 3.0f, 0.0f});
        standing_on = &block;
        standing_index = 1;
        if (player_thread)
            passes(1);
        else
            object_movement_pass();
        EXPECT_EQ(standing_on.load(), nullptr) << "player thread: " << player_thread;
    }
}

// Three boxes stacked half a unit apart (tops 1.0, 1.5, 2.0), the player on
// the middle one: every top is within reach, so only the index that follows
// the instance, not the geometry, keeps the player where it was.
const std::vector<glm::vec3> stack{{0.0f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f}};
// The middle top at 1.5 plus the player's height of 2 gives 3.5.
constexpr float eye_on_middle = 1.5f + player_height;

// One change to the scene, made the way the game makes it: a move rewrites
// a location, a removal goes through erase_instance; both under the lock.
struct scene_change {
    enum { move, remove } kind;
    // Refers to the list as it is when this change is applied: after instance 0 is removed, the
    // former middle one is at 0.
    std::size_t index;
    float dy = 0.0f;  // for a move
};

// A list of changes and the state expected after the last of them. The index is compared when the
// player should still be standing.
struct standing_case {
    const char* name;
    std::vector<scene_change> changes;
    bool standing;             // still standing afterwards
    std::size_t index;         // and on this index
    float eye_y;               // where the carry has put the eye
};
void PrintTo(const standing_case& c, std::ostream* out) { *out << c.name; }

class standing_table : public player_movement,
                       public testing::WithParamInterface<standing_case> {
protected:
    test_block block{glm::vec3(2.0f)};
    // The locations are filled in before stand_on, because index 1 has to exist when the standing
    // begins.
    void SetUp() override
    {
        player_movement::SetUp();
        block.locations = stack;
        add(block);
        start_at({0.0f, eye_on_middle, 0.0f});
        stand_on(block, 1);
    }
    // Each change, then a pass of the object thread (the carry) and one of
    // the player thread, as the two loops run.
    void play()
    {
        for (const scene_change& change : GetParam().changes) {
            {
                // The guard's scope closes before the two passes below, so they run with the block
                // unlocked, as they would after a change made by another thread.
                const std::lock_guard guard(block.lock);
                if (change.kind == scene_change::move)
                    block.locations[change.index].y += change.dy;
                else
                    erase_instance(block, change.index);
            }
            object_movement_pass();
            passes(1);
        }
    }
};

TEST_P(standing_table, stays_on_its_instance_wherever_it_goes)
{
    play();
    const standing_case& c = GetParam();
    EXPECT_EQ(standing_on.load() == &block, c.standing);
    if (c.standing) {
        EXPECT_EQ(standing_index.load(), c.index);
    }
    // The moves are multiples of 0.25, which floats hold exactly, so the eye can be compared
    // without a tolerance.
    EXPECT_EQ(camera_position.load().y, c.eye_y);
}

// Removing instance 0 shifts the middle one from index 1 to 0 without moving it, so the eye stays
// at 3.5. Keeping index 1 would carry the player up to the box above, at 4.0. Removing or moving
// the higher box changes neither index nor eye.
INSTANTIATE_TEST_SUITE_P(
    player_movement, standing_table,
    testing::Values(
        standing_case{"it_rises_and_the_eye_follows",
                      {{scene_change::move, 1, 0.5f}}, true, 1, eye_on_middle + 0.5f},
        standing_case{"it_rises_then_sinks_and_the_eye_follows_both_ways",
                      {{scene_change::move, 1, 0.5f}, {scene_change::move, 1, -1.0f}},
                      true, 1, eye_on_middle - 0.5f},
        standing_case{"a_lower_one_is_removed_and_the_index_follows",
                      {{scene_change::remove, 0}}, true, 0, eye_on_middle},
        standing_case{"a_lower_one_is_removed_then_it_rises",
                      {{scene_change::remove, 0}, {scene_change::move, 0, 0.25f}},
                      true, 0, eye_on_middle + 0.25f},
        standing_case{"a_higher_one_is_removed", {{scene_change::remove, 2}}, true, 1,
                      eye_on_middle},
        standing_case{"another_one_moves", {{scene_change::move, 2, 3.0f}}, true, 1,
                      eye_on_middle}),
    [](const auto& info) { return info.param.name; });

// The instance left over is at x = 5, well away from the player at x = 0, so there is nothing to
// land on again.
TEST_F(player_movement, removing_the_instance_stood_on_ends_the_standing_and_the_player_falls)
{
    test_block block(glm::vec3(2.0f), {{5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}});
    add(block);
    start_at({0.0f, 3.0f, 0.0f});
    stand_on(block, 1);
    {
        const std::lock_guard guard(block.lock);
        erase_instance(block, 1);
    }
    // The standing has ended inside erase_instance, before any pass has run.
    EXPECT_EQ(standing_on.load(), nullptr);
    object_movement_pass();
    // Three passes are needed for a clear drop: the first adds speed without moving, and the next
    // two lower the eye by 0.0001 and 0.0002.
    passes(3);
    EXPECT_EQ(standing_on.load(), nullptr);
    EXPECT_LT(camera_position.load().y, 3.0f);
    EXPECT_LT(vertical_speed.load(), 0.0f);
}

// Shows that standing_on and standing_index are all the carry needs, with no call to
// start_standing. The top is at 1 + 2 = 3, so the eye at 5 is already right and the first pass
// must leave it alone.
TEST_F(player_movement, standing_set_through_the_two_values_alone_is_carried)
{
    test_block block(glm::vec3(2.0f, 4.0f, 2.0f), {{9.0f, 0.0f, 9.0f}, {0.0f, 1.0f, 0.0f}});
    add(block);
    start_at({0.2f, 5.0f, -0.3f});
    standing_on = &block;
    standing_index = 1;
    object_movement_pass();
    EXPECT_EQ(camera_position.load(), glm::vec3(0.2f, 5.0f, -0.3f));
    // The centre at 2.5 puts the top at 4.5 and the eye at 6.5.
    block.locations[1].y = 2.5f;
    object_movement_pass();
    EXPECT_EQ(camera_position.load().y, 6.5f);
    EXPECT_EQ(standing_on.load(), &block);
}

// The targets' tops are 5 above their centres, so the player lands at 3 + 5 + 2 = 10 on instance
// 1. Hitting instance 0 removes it and moves the standing to index 0; the second hit on 0 strikes
// the one stood on and ends the standing.
TEST_F(player_movement, a_struck_target_below_the_one_stood_on_leaves_the_player_there)
{
    targets.locations = {{0.0f, 3.0f, -40.0f}, {0.0f, 3.0f, 0.0f}};
    scene_objects.push_back(&targets);
    start_at({0.0f, 3.0f + 5.0f + player_height, 0.0f});
    passes(1);
    ASSERT_EQ(standing_on.load(), &targets);
    ASSERT_EQ(standing_index.load(), 1u);
    targets.hit(0);
    EXPECT_EQ(standing_on.load(), &targets);
    EXPECT_EQ(standing_index.load(), 0u);
    targets.hit(0);
    EXPECT_EQ(standing_on.load(), nullptr);
}

// The top is at 1 + 3 = 4, so the eye belongs at 6 but starts at 9. One pass corrects the whole
// difference although the block never moved: the carry sets the height from the top and does not
// add up movements. x and z are left alone.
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
