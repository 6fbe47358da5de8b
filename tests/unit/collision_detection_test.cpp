// collision_detection_test.cpp - one collision pass over the shots.
#include <chrono>
#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "game_state.h"
#include "sim/collision_detection.h"

namespace {

// Counts the hits it receives.
struct counting_block : test_block {
    using test_block::test_block;
    // Records the index of the struck box, not of the shot, and leaves the locations as they are.
    void hit(std::size_t index) override { hits.push_back(index); }
    std::vector<std::size_t> hits;
};

class collision_pass : public game_state_test {
protected:
    void shoot(glm::vec3 at) { projectiles.add_shot(at, glm::vec3(0.0f, 0.0f, -0.1f), 1000.0f, false); }
};

TEST_F(collision_pass, shot_strictly_inside_is_stopped_and_reported_once)
{
    // Scale 2 reaches 1 each way from a location: the box at x 50 covers 49 to 51 and misses the
    // shot at 0.5, while the box at 0 covers -1 to 1 and holds it, hence index 1.
    counting_block block(glm::vec3(2.0f), {{50, 0, 0}, {0, 0, 0}});
    scene_objects = {&block};
    shoot({0.5f, 0.5f, 0.5f});
    collision_detection_pass();
    EXPECT_EQ(block.hits, (std::vector<std::size_t>{1}));
    EXPECT_EQ(projectiles.velocities[0], glm::vec3(0.0f));
}

TEST_F(collision_pass, shot_on_a_face_is_not_stopped)
{
    counting_block block(glm::vec3(2.0f), {{0, 0, 0}});
    scene_objects = {&block};
    // The shots lie exactly on the faces at x = 1 and z = -1, so an inclusive comparison at either
    // end would report a hit.
    shoot({1.0f, 0.0f, 0.0f});
    shoot({0.0f, 0.0f, -1.0f});
    collision_detection_pass();
    EXPECT_TRUE(block.hits.empty());
    EXPECT_EQ(projectiles.velocities[0].z, -0.1f);
}

// A pass zeroes the velocity but leaves the shot in the list, still inside the box, so two passes
// give two hits.
TEST_F(collision_pass, stopped_shot_is_reported_again_in_later_passes)
{
    counting_block block(glm::vec3(2.0f), {{0, 0, 0}});
    scene_objects = {&block};
    shoot(glm::vec3(0.0f));
    collision_detection_pass();
    collision_detection_pass();
    EXPECT_EQ(block.hits.size(), 2u);
}

TEST_F(collision_pass, the_earlier_object_in_the_list_wins)
{
    counting_block first(glm::vec3(2.0f), {{0, 0, 0}});
    counting_block second(glm::vec3(4.0f), {{0, 0, 0}});
    scene_objects = {&first, &second};
    shoot(glm::vec3(0.0f));
    shoot({1.5f, 0.0f, 0.0f});  // only inside the second
    collision_detection_pass();
    // Both lists hold 0 because each block has a single box: the shot at 1.5 is past the first
    // block's face at 1 but short of the second's at 2.
    EXPECT_EQ(first.hits, (std::vector<std::size_t>{0}));
    EXPECT_EQ(second.hits, (std::vector<std::size_t>{0}));
}

TEST_F(collision_pass, objects_that_are_not_collidable_are_skipped)
{
    counting_block ghost(glm::vec3(2.0f), {{0, 0, 0}});
    ghost.collidable = false;
    scene_objects = {&ghost};
    shoot(glm::vec3(0.0f));
    collision_detection_pass();
    EXPECT_TRUE(ghost.hits.empty());
    EXPECT_NE(projectiles.velocities[0], glm::vec3(0.0f));
}

TEST_F(collision_pass, a_shot_in_a_target_destroys_it_before_a_wall_behind_it)
{
    counting_block wall(glm::vec3(40.0f), {{0, 0, 0}});
    targets.locations = {{100, 0, 0}, {0, 0, 0}};
    scene_objects = {&targets, &wall};
    // This point is inside both the target at 0 and the wall, which spans -20 to 20; the target at
    // 100 is out of reach and must survive.
    shoot({1.0f, 0.0f, 0.0f});
    collision_detection_pass();
    EXPECT_EQ(targets.locations, (std::vector<glm::vec3>{{100, 0, 0}}));
    EXPECT_EQ(fragments.locations.size(), 100u);
    EXPECT_TRUE(wall.hits.empty());
    collision_detection_pass();  // the stopped shot now lies only in the wall
    EXPECT_EQ(wall.hits.size(), 1u);
}

// With no shot in flight a pass needs no other object: it must finish while
// another thread holds the wall's and the targets' locks.
TEST_F(collision_pass, an_empty_pass_takes_no_lock_but_the_projectiles_one)
{
    counting_block wall(glm::vec3(2.0f), {{0, 0, 0}});
    targets.locations = {{0, 0, 0}};
    scene_objects = {&projectiles, &targets, &wall};
    shoot(glm::vec3(0.0f));
    collision_detection_pass();  // the grid now knows both objects
    projectiles.clear_shots();
    std::unique_lock hold_wall(wall.lock);
    std::unique_lock hold_targets(targets.lock);
    // The async policy forces a second thread; a deferred task would never become ready in
    // wait_for and would fail the test.
    auto pass = std::async(std::launch::async, collision_detection_pass);
    // Generous: a pass that waits for either lock never finishes.
    const bool finished = pass.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Both locks are released before the final wait, so a pass blocked on one can end and the test
    // fails instead of hanging.
    hold_targets.unlock();
    hold_wall.unlock();
    pass.wait();
    EXPECT_TRUE(finished);
}

}  // namespace
