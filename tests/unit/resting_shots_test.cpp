// resting_shots_test.cpp - shots at rest strike the same box pass after
// pass, and the collision pass remembers what it found for them.  Whatever
// changes between passes (the boxes, the shots, the shots' places in the
// list), the next pass must strike what the plain scan strikes.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_state.h"
#include "sim/collision_detection.h"

namespace {

// Records every hit, pass by pass.
struct recording_block : test_block {
    recording_block() : test_block(glm::vec3(4.0f)) {}
    void hit(std::size_t index) override { hits.push_back(index); }
    std::vector<std::size_t> hits;
};

struct between_passes {
    const char* name;
    std::vector<glm::vec3> boxes;
    std::vector<glm::vec3> shots;  // at rest from the start
    void (*change)(recording_block& block);
    // The scan's hits in the second pass.
    std::vector<std::size_t> second_pass_hits;
};

void PrintTo(const between_passes& row, std::ostream* out) { *out << row.name; }

const glm::vec3 p0{0, 0, 0}, p1{10, 0, 0}, p2{20, 0, 0};

void add_at_rest(glm::vec3 at) { projectiles.add_shot(at, glm::vec3(0.0f), 1000.0f, false); }

const between_passes changes[] = {
    {"nothing", {p0, p1}, {p0, p1}, [](recording_block&) {}, {0, 1}},
    {"box_moved_away", {p0, p1}, {p0, p1},
     [](recording_block& block) { block.locations[0] = p2; }, {1}},
    {"box_placed_before_the_struck_one", {p0, p1}, {p1},
     [](recording_block& block) { block.locations = {p1, p0, p1}; }, {0}},
    {"boxes_swapped", {p0, p1}, {p0, p1},
     [](recording_block& block) { std::swap(block.locations[0], block.locations[1]); }, {1, 0}},
    {"box_grown_over_a_shot_it_missed", {p0}, {p0, {3, 0, 0}},
     [](recording_block& block) { block.scale = glm::vec3(8.0f); }, {0, 0}},
    {"box_made_not_collidable", {p0}, {p0}, [](recording_block& block) { block.collidable = false; },
     {}},
    // Other shots now lie at the remembered places in the list.
    {"shots_replaced", {p0, p1}, {p0, p1},
     [](recording_block&) {
         projectiles.clear_shots();
         add_at_rest(p1);
         add_at_rest(p2);
     },
     {1}},
    {"first_shot_removed", {p0, p1}, {p0, p1},
     [](recording_block&) {
         projectiles.clear_shots();
         add_at_rest(p1);
     },
     {1}},
    // The same place in other bits: +0 and -0 are one point to the box.
    {"shot_at_minus_zero", {p0}, {p0},
     [](recording_block&) { projectiles.locations[0] = glm::vec3(-0.0f, 0.0f, -0.0f); }, {0}},
};

std::vector<std::size_t> second_pass_hits(void (*pass)(), const between_passes& row)
{
    reset_game_state();
    recording_block block;
    block.locations = row.boxes;
    scene_objects = {&projectiles, &block};
    for (const glm::vec3 at : row.shots)
        add_at_rest(at);
    pass();
    row.change(block);
    block.hits.clear();
    pass();
    return block.hits;
}

class resting_shots : public game_state_test,
                      public testing::WithParamInterface<between_passes> {};

TEST_P(resting_shots, the_next_pass_strikes_what_the_scan_strikes)
{
    const std::vector<std::size_t> scanned = second_pass_hits(collision_detection_scan_pass,
                                                              GetParam());
    EXPECT_EQ(scanned, GetParam().second_pass_hits);
    EXPECT_EQ(second_pass_hits(collision_detection_pass, GetParam()), scanned);
}

INSTANTIATE_TEST_SUITE_P(changes, resting_shots, testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
