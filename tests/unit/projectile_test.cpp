// projectile_test.cpp - firing, flight, lifetimes, bursts and hits.
#include <cmath>
#include <random>
#include <set>
#include <string>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/input.h"
#include "game_state.h"
#include "reference_move.h"

namespace {

// The tests work on the one global set of shots and count on finding it empty at their start,
// since they check absolute counts and indices.
class projectile_test : public game_state_test {
protected:
    // move() takes the projectiles' lock itself, so a caller must not hold it here.
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            projectiles.move();
    }
    // Reads the length of one array only; the other three have to match it, which the burst and
    // comparison tests check.
    std::size_t shots() const { return projectiles.locations.size(); }
};

TEST_F(projectile_test, left_shot_flies_level_along_minus_z_and_lives_10000_steps)
{
    camera_position.store({0.0f, 2.0f, 0.0f});
    yaw = 3.14159265f;
    pitch = 0.0f;
    mouse_button_callback(nullptr, GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 0);
    ASSERT_EQ(shots(), 1u);
    EXPECT_FALSE(projectiles.explodes[0]);
    EXPECT_NEAR(projectiles.locations[0].z, -1.0f, 1e-6f);
    EXPECT_NEAR(projectiles.velocities[0].z, -0.1f, 1e-6f);
    // At 10 per step this lasts 100000 / 10 = 10000 steps. Whole numbers of this size are exact in
    // a float, so the end can be pinned to a single step.
    EXPECT_EQ(projectiles.lifetimes[0], 100000.0f);

    steps(9999);
    ASSERT_EQ(shots(), 1u);
    EXPECT_EQ(projectiles.locations[0].y, 2.0f);  // never falls
    // The tolerance is wide because 0.1 has no exact float and its rounding error adds up over
    // 9999 additions. The height can be compared exactly, as a level shot adds zero to it.
    EXPECT_NEAR(projectiles.locations[0].z, -1.0f - 999.9f, 0.2f);  // float sums
    steps(1);
    EXPECT_EQ(shots(), 0u);
}

TEST_F(projectile_test, right_shot_falls_and_bursts_into_200_after_1000_steps)
{
    camera_position.store({0.0f, 2.0f, 0.0f});
    yaw = 0.0f;
    pitch = 0.3f;
    mouse_button_callback(nullptr, GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0);
    // Floats near 1e9 are 64 apart, so taking off 10 rounds back to the same value and this shot
    // never ages. It sits behind the exploding one to show what removal does to the shots after
    // it.
    projectiles.add_shot(glm::vec3(100.0f), glm::vec3(0.0f), 1e9f, false);  // a bystander
    ASSERT_EQ(shots(), 2u);
    EXPECT_TRUE(projectiles.explodes[0]);
    EXPECT_NEAR(glm::length(projectiles.velocities[0]), 0.4f, 1e-6f);

    steps(1);
    EXPECT_NEAR(projectiles.velocities[0].y, 0.4f * std::sin(0.3f) - 0.0002f, 1e-7f);
    steps(998);
    ASSERT_EQ(shots(), 2u);
    // Foretells where the shot bursts, after 999 of its 1000 steps. Gravity comes off the velocity
    // before the velocity is added to the location, so the last step's pull has to be included.
    const glm::vec3 last = projectiles.locations[0] + projectiles.velocities[0] -
                           glm::vec3(0.0f, 0.0002f, 0.0f);
    steps(1);
    ASSERT_EQ(shots(), 201u);  // 199 more than before
    // The burst shot left index 0, so the bystander moved down into it, ahead of the 200 appended
    // shots.
    EXPECT_EQ(projectiles.locations[0], glm::vec3(100.0f));
    for (std::size_t i = 1; i < shots(); ++i) {
        EXPECT_FALSE(projectiles.explodes[i]);
        EXPECT_EQ(projectiles.lifetimes[i], 10000.0f - 10.0f);  // moved in the same step
    }
    // The new shots have already flown one step, so taking one velocity off again gives the place
    // they were born.
    EXPECT_NEAR(glm::distance(projectiles.locations[1] - projectiles.velocities[1], last), 0.0f,
                1e-4f);
}

TEST_F(projectile_test, other_buttons_and_releases_fire_nothing)
{
    // The first entry names std::pair and so fixes the element type for the bare braces that
    // follow.
    for (const auto& [button, action] :
         {std::pair{GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE}, {GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE},
          {GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS}, {GLFW_MOUSE_BUTTON_4, GLFW_PRESS}})
        mouse_button_callback(nullptr, button, action, 0);
    EXPECT_EQ(shots(), 0u);
}

TEST_F(projectile_test, lifetime_landing_exactly_on_zero_ends_the_shot)
{
    // 20 - 10 - 10 is exactly 0, which must count as spent: the test for expiry is "at or below
    // zero", not "below".
    projectiles.add_shot(glm::vec3(0.0f), glm::vec3(0.0f), 20.0f, false);
    steps(1);
    EXPECT_EQ(shots(), 1u);
    steps(1);
    EXPECT_EQ(shots(), 0u);
}

TEST_F(projectile_test, shots_expiring_together_leave_every_other_shot_moved_once)
{
    // Shots 0 and 1 expire side by side, 3 between survivors and 5 at the end. Only 2 and 4
    // remain, and a y of 1 shows that neither was skipped or moved twice.
    const float lifetimes[] = {10.0f, 10.0f, 50.0f, 10.0f, 50.0f, 10.0f};
    for (int i = 0; i < 6; ++i)
        projectiles.add_shot(glm::vec3(static_cast<float>(i), 0, 0), glm::vec3(0, 1, 0),
                             lifetimes[i], false);
    steps(1);
    ASSERT_EQ(shots(), 2u);
    EXPECT_EQ(projectiles.locations[0], glm::vec3(2, 1, 0));
    EXPECT_EQ(projectiles.locations[1], glm::vec3(4, 1, 0));
    EXPECT_EQ(projectiles.lifetimes[0], 40.0f);
}

// Which of eight shots expire in the step, and which of them explode.
struct expiry_pattern {
    const char* name;
    const char* expiring;   // 'x': expires this step, '.': lives on
    const char* exploding;  // 'e': explodes, '.': plain
};

// One character per shot, in index order. In a_burst_among_them shots 1, 3, 4 and 7 expire but
// only 3 bursts, while 6 keeps its exploding flag as it moves down: 4 survivors and 200 new shots.
const expiry_pattern expiry_patterns[] = {
    {"none", "........", "........"},
    {"first", "x.......", "........"},
    {"last", ".......x", "........"},
    {"every_other", "x.x.x.x.", "........"},
    {"all", "xxxxxxxx", "........"},
    {"a_burst_among_them", ".x.xx..x", "...e..e."},
    {"all_bursting", "xxxxxxxx", "eeeeeeee"},
    {"bursts_first_and_last", "x......x", "e......e"},
    {"exploding_survivors_move_down", "x.x.x.x.", ".e.e.e.e"},
    {"exploding_run_after_a_gap", "xx...x..", "e.eee.ee"},
};

class removal_pattern : public game_state_test,
                        public testing::WithParamInterface<expiry_pattern> {};

TEST_P(removal_pattern, matches_the_erase_based_step_exactly)
{
    const expiry_pattern pattern = GetParam();
    for (int i = 0; i < 8; ++i) {
        const auto f = static_cast<float>(i);
        const bool expires = pattern.expiring[i] == 'x';
        // Every shot gets its own values, so a swapped or doubled shot shows up. Survivors start
        // at 20 + i and end the step with 10 + i left.
        projectiles.add_shot({f, 2.0f * f, -f}, {0.5f * f, 1.0f, -0.25f * f},
                             expires ? 10.0f : 20.0f + f, pattern.exploding[i] == 'e');
    }
    // Must be copied before either version moves, so that both start from the same shots.
    shot_arrays expected = copy_shots(projectiles);
    std::srand(11);
    reference_move(expected);
    // The draw after the step marks how far the random sequence got. With the same seed set again,
    // move() has to leave it at the same place.
    const int next_draw = std::rand();
    std::srand(11);
    projectiles.move();
    EXPECT_EQ(copy_shots(projectiles), expected);  // order, values and the draws' order
    EXPECT_EQ(std::rand(), next_draw);             // and as many draws

    // Each burst shot was moved once in the step that made it.
    std::size_t survivors = 0;
    for (int i = 0; i < 8; ++i)
        survivors += pattern.expiring[i] == 'x' ? 0 : 1;
    // Bursts are appended behind the survivors, so everything from this index on is new. Without a
    // burst the loop has nothing to visit.
    for (std::size_t i = survivors; i < projectiles.locations.size(); ++i) {
        EXPECT_EQ(projectiles.lifetimes[i], burst_lifetime - lifetime_per_step);
        EXPECT_FALSE(projectiles.explodes[i]);
    }
}

// The table's names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(expiry, removal_pattern, testing::ValuesIn(expiry_patterns),
                         [](const auto& info) { return std::string(info.param.name); });

// 37 and 1200 share no factor, so all 300 lifetimes differ, from 1 to 1200 steps. The six
// exploding shots burst in steps 1, 101, 201, 651, 751 and 851; the first burst's shots live 1000
// steps and so all end together in the last one.
TEST_F(projectile_test, compaction_keeps_the_arrays_in_step_over_many_steps)
{
    // Mixed lifetimes and kinds over a thousand steps, bursts included.
    for (int i = 0; i < 300; ++i)
        projectiles.add_shot(glm::vec3(static_cast<float>(i)), glm::vec3(0.01f, 0.0f, 0.0f),
                             static_cast<float>(10 * (1 + (i * 37) % 1200)), i % 50 == 0);
    shot_arrays expected = copy_shots(projectiles);
    std::srand(5);
    // The reference runs all its steps before move() runs any: interleaved, the two would share
    // one random sequence and draw different velocities.
    for (int step = 0; step < 1000; ++step)
        reference_move(expected);
    const int next_draw = std::rand();
    std::srand(5);
    steps(1000);
    EXPECT_EQ(copy_shots(projectiles), expected);
    EXPECT_EQ(std::rand(), next_draw);
}

// Sets around the packed flags' 64-bit words, with shots expiring and
// exploding at random, over a few steps each.
class random_shot_set : public projectile_test, public testing::WithParamInterface<int> {};

TEST_P(random_shot_set, matches_the_erase_based_step_exactly)
{
    const int count = GetParam();
    // A generator apart from std::rand, seeded by the size, so a size gives the same set on each
    // run.
    std::mt19937 pick(static_cast<unsigned>(count));
    std::uniform_int_distribution<int> steps_to_live(1, 4);
    for (int i = 0; i < count; ++i)
        projectiles.add_shot(glm::vec3(static_cast<float>(i)), glm::vec3(0.0f, 0.5f, 0.0f),
                             lifetime_per_step * static_cast<float>(steps_to_live(pick)),
                             pick() % 3 == 0);
    shot_arrays expected = copy_shots(projectiles);
    std::srand(3);
    // Lifetimes are 1 to 4 steps, so the fifth step moves nothing but burst shots.
    for (int step = 0; step < 5; ++step)
        reference_move(expected);
    const int next_draw = std::rand();
    std::srand(3);
    steps(5);
    EXPECT_EQ(copy_shots(projectiles), expected);
    EXPECT_EQ(std::rand(), next_draw);
}

INSTANTIATE_TEST_SUITE_P(sizes, random_shot_set, testing::Values(0, 1, 63, 64, 65, 130, 1000));

TEST_F(projectile_test, burst_appends_exactly_count_plain_shots)
{
    projectiles.burst(200.0f, glm::vec3(1, 2, 3), 0.003f);
    ASSERT_EQ(shots(), 200u);
    EXPECT_EQ(projectiles.velocities.size(), 200u);
    EXPECT_EQ(projectiles.lifetimes.size(), 200u);
    EXPECT_EQ(projectiles.explodes.size(), 200u);
    for (std::size_t i = 0; i < shots(); ++i) {
        EXPECT_EQ(projectiles.locations[i], glm::vec3(1, 2, 3));
        EXPECT_EQ(projectiles.lifetimes[i], 10000.0f);
        // The largest draw is 100 multiples of the spread, 100 * 0.003 = 0.3 on an axis; the rest
        // allows for rounding.
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_LE(std::fabs(projectiles.velocities[i][axis]), 0.3f + 1e-6f);
    }
}

TEST_F(projectile_test, burst_velocity_takes_the_draws_in_reverse_axis_order)
{
    std::srand(7);
    const float a = random_spread(0.003f);
    const float b = random_spread(0.003f);
    const float c = random_spread(0.003f);
    std::srand(7);
    projectiles.burst(1.0f, glm::vec3(0.0f), 0.003f);
    // The first draw, a, lands in z and the third, c, in x. Another order would change every burst
    // for a given seed.
    EXPECT_EQ(projectiles.velocities[0], glm::vec3(c, b, a));
}

TEST_F(projectile_test, hit_freezes_a_shot_until_its_lifetime_ends)
{
    projectiles.add_shot(glm::vec3(0.0f), glm::vec3(1, 0, 0), 30.0f, false);
    projectiles.hit(0);
    // A second hit on the same shot must change nothing more.
    projectiles.hit(0);
    steps(2);
    ASSERT_EQ(shots(), 1u);
    EXPECT_EQ(projectiles.locations[0], glm::vec3(0.0f));
    // A hit stops the flight but not the ageing: 30 - 2 * 10 = 10, so one more step ends it.
    EXPECT_EQ(projectiles.lifetimes[0], 10.0f);
    steps(1);
    EXPECT_EQ(shots(), 0u);
}

TEST_F(projectile_test, a_hit_exploding_shot_still_falls_and_bursts)
{
    projectiles.add_shot(glm::vec3(0.0f), glm::vec3(1, 0, 0), 20.0f, true);
    projectiles.hit(0);
    steps(1);
    // The hit cleared the sideways speed but left the exploding flag, so one step of gravity is
    // all the velocity there is.
    EXPECT_EQ(projectiles.velocities[0], glm::vec3(0.0f, -0.0002f, 0.0f));
    steps(1);
    // The shot itself is gone, leaving just its 200 burst shots.
    EXPECT_EQ(shots(), 200u);
}

TEST_F(projectile_test, move_over_an_empty_set_changes_nothing)
{
    steps(3);
    EXPECT_EQ(shots(), 0u);
    EXPECT_TRUE(projectiles.lock.try_lock());  // released again
    projectiles.lock.unlock();
}

TEST(random_spread, returns_only_the_201_multiples_between_minus_and_plus_100)
{
    std::set<int> seen;
    // 100000 draws over 201 values is about 497 each if evenly spread, so a value still missing at
    // the end is one that cannot be drawn.
    for (int i = 0; i < 100000; ++i) {
        const float value = random_spread(0.003f);
        const float steps = value / 0.003f;
        const int r = static_cast<int>(std::lround(steps));
        // Dividing the spread out again must give a whole number, or the value was no multiple of
        // it.
        EXPECT_NEAR(steps, static_cast<float>(r), 1e-3f);
        ASSERT_GE(r, -100);
        ASSERT_LE(r, 100);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 201u);
}

}  // namespace
