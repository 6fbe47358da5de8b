// known_hits_test.cpp - which classes the collision grid trusts, and that
// the real target::hit does exactly what it is trusted to: erase the struck
// target and nothing else among the collidable boxes.
#include <gtest/gtest.h>

#include "game_state.h"
#include "scene/wall_block.h"
#include "sim/known_hits.h"

namespace {

struct noisy_wall : wall_block {
    noisy_wall() : wall_block("cube.obj", "brick.jpg", glm::vec3(2.0f)) {}
    void hit(std::size_t) override {}
};

struct quiet_wall : wall_block {
    quiet_wall() : wall_block("cube.obj", "brick.jpg", glm::vec3(2.0f)) {}
};

struct sturdy_target : target {
    void hit(std::size_t) override {}
};

TEST(known_hits, only_the_exact_game_classes_are_trusted)
{
    wall_block wall("cube.obj", "brick.jpg", glm::vec3(2.0f));
    noisy_wall noisy;
    quiet_wall quiet;
    sturdy_target sturdy;
    test_block block(glm::vec3(1.0f));
    const struct {
        const char* name;
        const gameobject& object;
        hit_effect expected;
    } rows[] = {
        {"wall_block", wall, hit_effect::nothing},
        {"target", targets, hit_effect::erases_struck},
        // Derived classes are unknown even when they override nothing: the
        // grid does not guess.
        {"wall overriding hit", noisy, hit_effect::unknown},
        {"wall overriding nothing", quiet, hit_effect::unknown},
        {"target overriding hit", sturdy, hit_effect::unknown},
        {"other block", block, hit_effect::unknown},
        {"projectile", projectiles, hit_effect::unknown},
    };
    for (const auto& row : rows)
        EXPECT_EQ(known_hit_effect(row.object), row.expected) << row.name;
}

class real_target_hit : public game_state_test {};

TEST_F(real_target_hit, erases_the_struck_target_and_touches_no_other_box)
{
    wall_block wall("cube.obj", "brick.jpg", glm::vec3(2.0f));
    wall.locations = {{0, 0, 0}, {2, 0, 0}};
    targets.locations = {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {60, 0, 0}};
    scene_objects = {&projectiles, &targets, &fragments, &wall};
    const glm::vec3 target_scale = targets.scale;
    for (const std::size_t index : {std::size_t{1}, std::size_t{0}, std::size_t{1}}) {
        std::vector<glm::vec3> expected = targets.locations;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
        targets.hit(index);
        EXPECT_EQ(targets.locations, expected);
    }
    EXPECT_EQ(targets.locations, (std::vector<glm::vec3>{{40, 0, 0}}));
    EXPECT_EQ(targets.scale, target_scale);
    EXPECT_EQ(wall.locations, (std::vector<glm::vec3>{{0, 0, 0}, {2, 0, 0}}));
    // Fragments are the only other thing it writes, and they are no box.
    EXPECT_FALSE(fragments.collidable);
    EXPECT_EQ(fragments.locations.size(), 300u);
}

}  // namespace
