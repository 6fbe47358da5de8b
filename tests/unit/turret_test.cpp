// turret_test.cpp - the delay, the aim order and stale indices.
#include <gtest/gtest.h>

#include "game/turret.h"
#include "game_state.h"

namespace {

// Drives a turret call by call and reads its behaviour from the shots it adds to the shared
// projectiles. The fixture points the gun at its own block of aims instead of the real targets, so
// each test chooses the positions. Tests about aiming set delay to 0 first, so that the very next
// move may fire.
class turret_test : public game_state_test {
protected:
    turret_test()
    {
        gun.target_object = &aims;
        gun.projectile_object = &projectiles;
        gun.locations = {{100, 0, 300}};
    }
    // Runs calls until the first shot leaves; answers how many it took.
    int calls_until_first_shot()
    {
        // The cap ends the loop if no shot ever leaves; the count is then 20000 and the comparison
        // fails.
        int calls = 0;
        while (projectiles.locations.empty() && calls < 20000) {
            gun.move();
            ++calls;
        }
        return calls;
    }
    glm::vec3 last_velocity() const { return projectiles.velocities.back(); }

    test_block aims{glm::vec3(1.0f)};
    turret gun;
};

TEST_F(turret_test, first_shot_leaves_on_the_10001st_call)
{
    aims.locations = {{100, 0, 0}};
    // 10000 calls use up the delay and the one after them fires.
    EXPECT_EQ(calls_until_first_shot(), 10001);
    EXPECT_EQ(gun.delay, 0);
    EXPECT_EQ(projectiles.locations[0], glm::vec3(100, 0, 300));
    EXPECT_EQ(projectiles.lifetimes[0], 10000.0f);
    EXPECT_FALSE(projectiles.explodes[0]);
}

TEST_F(turret_test, velocity_is_a_thousandth_of_the_distance)
{
    aims.locations = {{100, 0, 0}};
    gun.delay = 0;
    gun.move();
    // The aim is 300 away along -z, and 300 / 1000 gives 0.3 per step.
    EXPECT_EQ(last_velocity(), glm::vec3(0.0f, 0.0f, -0.3f));
}

TEST_F(turret_test, aims_at_the_targets_in_index_order_and_wraps)
{
    aims.locations = {{100, 0, 100}, {100, 0, 200}, {100, 0, 250}};
    gun.delay = 0;
    std::vector<float> aimed_z;
    for (int i = 0; i < 4; ++i) {
        gun.move();
        // Turns the velocity back into the aim's z: -0.2 gives 300 - 200 = 100.
        aimed_z.push_back(300.0f + 1000.0f * last_velocity().z);
    }
    ASSERT_EQ(aimed_z.size(), 4u);
    EXPECT_NEAR(aimed_z[0], 100.0f, 1e-3f);
    EXPECT_NEAR(aimed_z[1], 200.0f, 1e-3f);
    EXPECT_NEAR(aimed_z[2], 250.0f, 1e-3f);
    EXPECT_NEAR(aimed_z[3], 100.0f, 1e-3f);
}

TEST_F(turret_test, without_targets_nothing_fires_and_the_index_stays)
{
    gun.delay = 0;
    // A nonzero index shows that an empty list leaves it alone rather than resetting it.
    gun.target_index = 2;
    gun.move();
    EXPECT_TRUE(projectiles.locations.empty());
    EXPECT_EQ(gun.target_index, 2u);
}

TEST_F(turret_test, an_index_left_past_the_end_by_removals_restarts_at_0)
{
    aims.locations = {{100, 0, 100}};
    gun.delay = 0;
    gun.target_index = 5;
    gun.move();
    ASSERT_EQ(projectiles.locations.size(), 1u);
    // The shot goes to index 0, (100 - 300) / 1000 = -0.2; with a single aim the index then wraps
    // to 0 again.
    EXPECT_EQ(last_velocity(), glm::vec3(0.0f, 0.0f, -0.2f));
    EXPECT_EQ(gun.target_index, 0u);
}

TEST_F(turret_test, a_target_on_the_turret_gets_a_shot_that_stays_put)
{
    aims.locations = {{100, 0, 300}};
    gun.delay = 0;
    gun.move();
    // The distance is scaled, not normalized, so a zero distance gives a plain zero velocity.
    EXPECT_EQ(last_velocity(), glm::vec3(0.0f));
}

}  // namespace
