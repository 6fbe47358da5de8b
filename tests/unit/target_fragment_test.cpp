// target_fragment_test.cpp - a target's destruction and the debris' motion.
#include <cmath>

#include <gtest/gtest.h>

#include "game_state.h"

namespace {

// Follows a target from the hit that destroys it to its debris lying still. The target tests call
// hit and check which targets remain and what was added to fragments; the parameterized ones place
// a single fragment by hand and step it once. Targets and fragments are shared objects, so each
// test relies on the fixture's base for an empty start. The grid helper measures its tolerance in
// steps, not in units of the value.
bool on_grid(float value, float step)
{
    const float n = value / step;
    return std::fabs(n - std::round(n)) < 1e-3f;
}

class target_test : public game_state_test {};

TEST_F(target_test, hit_throws_100_fragments_from_the_centre_and_removes_the_target)
{
    targets.locations = {{0, 30, 0}, {30, 30, 0}, {-30, 30, 0}};
    // The middle target is hit, so the survivors also show that removal keeps their order.
    targets.hit(1);
    EXPECT_EQ(targets.locations, (std::vector<glm::vec3>{{0, 30, 0}, {-30, 30, 0}}));
    ASSERT_EQ(fragments.locations.size(), 100u);
    ASSERT_EQ(fragments.angles.size(), 100u);
    ASSERT_EQ(fragments.velocities.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(fragments.locations[i], glm::vec3(30, 30, 0));
        EXPECT_EQ(fragments.angles[i], 1000.0f);
        for (int axis = 0; axis < 3; ++axis) {
            const float v = fragments.velocities[i][axis];
            // The limit of 0.2 is 100 grid steps of 0.002 either way; the small margin allows for
            // float rounding.
            EXPECT_LE(std::fabs(v), 0.2f + 1e-6f);
            EXPECT_TRUE(on_grid(v, 0.002f)) << v;
        }
    }
}

TEST_F(target_test, the_next_target_answers_to_the_freed_index)
{
    targets.locations = {{0, 0, 0}, {100, 0, 0}};
    targets.hit(0);
    // Removing index 0 moves the second target down to it, so the same index now names the one at
    // x = 100 and the next hit destroys that.
    EXPECT_EQ(targets.collision_index({100, 0, 0}, 0.0f), 0);
    targets.hit(0);
    EXPECT_TRUE(targets.locations.empty());
    EXPECT_EQ(targets.collision_index({100, 0, 0}, 0.0f), -1);
    EXPECT_EQ(fragments.locations.size(), 200u);
}

TEST_F(target_test, target_boxes_are_15_by_10_by_15_with_strict_faces)
{
    targets.locations = {{0, 0, 0}};
    // Half the edges are 7.5, 5 and 7.5. A point just inside is struck, while one exactly on a
    // face is not.
    EXPECT_EQ(targets.collision_index({7.49f, 4.99f, -7.49f}, 0.0f), 0);
    EXPECT_EQ(targets.collision_index({7.5f, 0.0f, 0.0f}, 0.0f), -1);
    EXPECT_EQ(targets.collision_index({0.0f, 5.0f, 0.0f}, 0.0f), -1);
    EXPECT_TRUE(targets.collidable);
}

TEST_F(target_test, a_hit_on_a_vanished_index_changes_nothing)
{
    targets.locations = {{0, 0, 0}};
    // With one target, index 3 is past the end: hit must neither remove anything nor throw debris.
    targets.hit(3);
    EXPECT_EQ(targets.locations.size(), 1u);
    EXPECT_TRUE(fragments.locations.empty());
}

struct fragment_case {
    const char* name;
    glm::vec3 location;
    glm::vec3 velocity;
    glm::vec3 expected_velocity;
};

class fragment_motion : public game_state_test,
                        public testing::WithParamInterface<fragment_case> {};

TEST_P(fragment_motion, one_step)
{
    // The three lists run in parallel, one entry per fragment, so they are filled to the same
    // length before move.
    fragments.locations = {GetParam().location};
    fragments.velocities = {GetParam().velocity};
    fragments.angles = {1000.0f};
    fragments.move();
    // The step uses the velocity from before the call; bounce, friction and gravity only show in
    // the next one.
    EXPECT_EQ(fragments.locations[0], GetParam().location + GetParam().velocity);
    EXPECT_FLOAT_EQ(fragments.velocities[0].x, GetParam().expected_velocity.x);
    EXPECT_FLOAT_EQ(fragments.velocities[0].y, GetParam().expected_velocity.y);
    EXPECT_FLOAT_EQ(fragments.velocities[0].z, GetParam().expected_velocity.z);
    EXPECT_FLOAT_EQ(fragments.angles[0], 999.99f);
}

// The first case ends its step at y = -9.1: the fall of 0.5 turns into a rise of 0.4 and x keeps
// 95 percent. In the second, 0.08 upward and 0.0095 sideways are slow enough to become exactly 0,
// while z goes from 0.3 to 0.285. The last ends at -8.5, still in the air, so gravity takes 0.001.
INSTANTIATE_TEST_SUITE_P(
    fragment, fragment_motion,
    testing::Values(
        fragment_case{"bounce_keeps_80_percent", {0, -8.6f, 0}, {0.1f, -0.5f, 0}, {0.095f, 0.4f, 0}},
        fragment_case{"slow_impact_and_slide_stop", {0, -8.95f, 0}, {0.01f, -0.1f, 0.3f}, {0, 0, 0.285f}},
        fragment_case{"in_the_air_gravity", {0, 5, 0}, {0.1f, 0.05f, 0}, {0.1f, 0.049f, 0}},
        fragment_case{"resting_on_the_ground_no_gravity", {0, -9.5f, 0}, {0, 0, 0.05f}, {0, 0, 0.0475f}},
        fragment_case{"just_above_ground_level", {0, -8.0f, 0}, {0, -0.5f, 0}, {0, -0.501f, 0}}),
    [](const auto& info) { return info.param.name; });

TEST_F(target_test, debris_settles_and_stays_at_rest)
{
    targets.locations = {{10, 3, -40}};
    targets.hit(0);
    for (int i = 0; i < 20000; ++i)
        fragments.move();
    for (std::size_t i = 0; i < fragments.locations.size(); ++i) {
        // Exact equality holds because slow speeds are cut to zero; decay alone would leave a
        // remainder.
        EXPECT_EQ(fragments.velocities[i], glm::vec3(0.0f));
        EXPECT_LE(fragments.locations[i].y, -9.0f);
    }
}

TEST_F(target_test, fragments_with_an_empty_set_do_nothing)
{
    fragments.move();
    EXPECT_TRUE(fragments.locations.empty());
}

}  // namespace
