// game_state.h - a fixture that puts the game's globals (player state, the
// three gameplay objects, the scene list, the spawn flag) back to their
// start-up values before and after every test.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "app/player.h"
#include "game/activation_area.h"
#include "game/fragment.h"
#include "game/projectile.h"
#include "game/target.h"
#include "scene/block_object.h"
#include "scene/gameobject.h"
#include "sim/collision_detection.h"

inline void reset_game_state()
{
    reset_player_state();
    scene_objects.clear();
    projectiles.clear_shots();
    targets.locations.clear();
    fragments.locations.clear();
    fragments.angles.clear();
    fragments.velocities.clear();
    target_spawned = false;
    // Tests set the locations directly: forget every grid built from them.
    reset_collision_grid();
}

class game_state_test : public testing::Test {
protected:
    void SetUp() override { reset_game_state(); }
    void TearDown() override { reset_game_state(); }
};

// Solid boxes without any GPU side, for scenes built in tests.
struct test_block : block_object {
    explicit test_block(glm::vec3 box_scale, std::initializer_list<glm::vec3> at = {})
    {
        scale = box_scale;
        locations = at;
        collidable = true;
    }
};

// Boxes whose on_top_of answers from a script instead of the geometry, and
// records every index it is asked about: proves who asks it.
struct scripted_top_block : test_block {
    using test_block::test_block;
    bool on_top_of(glm::vec3, std::size_t index, float) override
    {
        asked.push_back(index);
        return index < stands.size() && stands[index];
    }
    std::vector<bool> stands;
    std::vector<std::size_t> asked;
};

// A plain gameobject with the base behaviour of every operation.
struct plain_object : gameobject {};
