// standing_stress_test.cpp - the standing protocol under contention: one
// thread removes and appends instances of the block the player stands on
// (and nudges the one stood on up and down), while the player thread lands,
// stands and jumps and the object thread carries.  Run under
// ThreadSanitizer it proves the locking; in any build it checks that the
// player never leaves the instance it stands on unless it jumps.
//
// Threads: "remover" plays the collision thread's part (erase_instance
// under the block's lock); the player and object passes run unpaced on
// threads of their own.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <random>
#include <thread>

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/input.h"
#include "game_state.h"
#include "sim/player_movement.h"
#include "sim/worker_loops.h"

namespace {

// The remover goes on until it has made this many removals and the player
// has landed this many times.
constexpr int removals = 20000;
constexpr int landings = 6;
constexpr std::size_t other_instances = 40;
// Passes between two jumps while standing: the jump itself takes some 1300.
constexpr int passes_between_jumps = 3000;
// The instance stood on, told apart by the test (only) by its x and z.
constexpr glm::vec3 home{0.0f, 0.0f, 0.0f};

bool is_home(glm::vec3 at) { return at.x == home.x && at.z == home.z; }

// Far off the player's footprint, at heights that differ from home's, so a
// carry onto one of them would move the eye.
glm::vec3 other_instance(std::size_t k)
{
    return {20.0f + static_cast<float>(k % 17), 5.0f + static_cast<float>(k % 3), 0.0f};
}

class standing_stress : public game_state_test {
protected:
    test_block block{glm::vec3(2.0f)};
    std::atomic<bool> running{true};
    std::atomic<int> faults{0};
    std::atomic<int> landed{0};

    void SetUp() override
    {
        game_state_test::SetUp();
        for (std::size_t k = 0; k < other_instances / 2; ++k)
            block.locations.push_back(other_instance(k));
        block.locations.push_back(home);
        for (std::size_t k = other_instances / 2; k < other_instances; ++k)
            block.locations.push_back(other_instance(k));
        scene_objects.push_back(&block);
        camera_position.store(home + glm::vec3(0.0f, 3.5f, 0.0f));  // lands at once
    }

    // Removes an instance other than home, appends a new one, and moves home
    // a quarter unit up or down: always within the player's reach.
    void remover()
    {
        std::mt19937 random(7);
        for (int i = 0; i < removals || landed.load() < landings; ++i) {
            std::this_thread::yield();
            const std::lock_guard guard(block.lock);
            std::size_t index = random() % block.locations.size();
            if (is_home(block.locations[index]))
                index = (index + 1) % block.locations.size();
            erase_instance(block, index);
            block.locations.push_back(other_instance(static_cast<std::size_t>(i)));
            for (glm::vec3& at : block.locations)
                if (is_home(at))
                    at.y = (i % 2 == 0) ? 0.25f : 0.0f;
        }
        running = false;
    }

    // Lands, stands, jumps now and then; standing may end only by a jump.
    void player()
    {
        bool in_the_air = true;
        int standing_passes = 0;
        while (running) {
            player_movement_pass();
            gameobject* const on = standing_on.load();
            if (in_the_air) {
                in_the_air = on == nullptr;
                if (!in_the_air)
                    ++landed;
                standing_passes = 0;
                continue;
            }
            if (on == nullptr)
                ++faults;
            if (++standing_passes == passes_between_jumps) {
                key_callback(nullptr, GLFW_KEY_SPACE, 0, GLFW_PRESS, 0);
                in_the_air = true;
            }
        }
    }

    void carrier()
    {
        while (running)
            object_movement_pass();
    }
};

TEST_F(standing_stress, removals_never_move_the_player_off_the_instance_it_stands_on)
{
    std::thread player_thread([this] { player(); });
    std::thread object_thread([this] { carrier(); });
    std::thread remover_thread([this] { remover(); });
    remover_thread.join();
    player_thread.join();
    object_thread.join();

    EXPECT_EQ(faults.load(), 0) << "the player fell off without jumping";
    // Land again if the run ended in a jump, then the standing must name home.
    for (int pass = 0; pass < 5000 && standing_on.load() == nullptr; ++pass)
        player_movement_pass();
    ASSERT_EQ(standing_on.load(), &block);
    ASSERT_LT(standing_index.load(), block.locations.size());
    EXPECT_TRUE(is_home(block.locations[standing_index.load()]));
    object_movement_pass();
    EXPECT_EQ(camera_position.load().y,
              block.locations[standing_index.load()].y + 1.0f + player_height);
}

}  // namespace
