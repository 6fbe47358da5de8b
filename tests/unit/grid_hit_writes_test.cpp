// grid_hit_writes_test.cpp - hits that write where the game's own never do:
// before the struck instance, into another collidable object, into an
// object listed twice; and, between passes, an object of another class
// built where a wall stood.  The grid must strike what the plain scan
// strikes, shot by shot, whatever was written.
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_state.h"
#include "scene/wall_block.h"
#include "sim/collision_detection.h"

namespace {

// Two blocks, each recording its hits; what a hit does is the row's.
struct scripted_block;
using hit_script = void (*)(scripted_block& struck, scripted_block& other, std::size_t index);

struct scripted_block : test_block {
    scripted_block(std::initializer_list<glm::vec3> at, hit_script what)
        : test_block(glm::vec3(4.0f), at), script(what)
    {
    }
    void hit(std::size_t index) override
    {
        hits.push_back(index);
        if (script != nullptr)
            script(*this, *other, index);
    }
    hit_script script;
    scripted_block* other = nullptr;
    std::vector<std::size_t> hits;
};

void erase(scripted_block& block, std::size_t index)
{
    const std::lock_guard guard(block.lock);
    block.locations.erase(block.locations.begin() + static_cast<std::ptrdiff_t>(index));
}

void move_to(scripted_block& block, std::size_t index, glm::vec3 to)
{
    const std::lock_guard guard(block.lock);
    block.locations[index] = to;
}

struct hit_write {
    const char* name;
    std::vector<glm::vec3> first, second;  // the two blocks' boxes
    hit_script first_hit;                   // what a hit on the first block does
    bool first_listed_twice;
    std::vector<glm::vec3> shots;
    // What the scan strikes, in order.
    std::vector<std::size_t> first_hits, second_hits;
};

void PrintTo(const hit_write& row, std::ostream* out) { *out << row.name; }

const glm::vec3 p0{0, 0, 0}, p1{10, 0, 0}, p2{20, 0, 0}, p3{30, 0, 0};

const hit_write hit_writes[] = {
    // The earlier box leaves for 30: the second shot finds nothing where it
    // was, the third strikes it there.
    {"hit_moves_an_earlier_instance", {p0, p1}, {},
     [](scripted_block& self, scripted_block&, std::size_t index) {
         if (index == 1)
             move_to(self, 0, p3);
     },
     false, {p1, p0, p3}, {1, 0}, {}},
    // Index 0 goes and the count comes back: the struck box is now index 0.
    {"hit_erases_an_earlier_instance_and_appends", {p0, p1}, {},
     [](scripted_block& self, scripted_block&, std::size_t index) {
         if (index == 1) {
             erase(self, 0);
             const std::lock_guard guard(self.lock);
             self.locations.push_back(p3);
         }
     },
     false, {p1, p0, p1, p3}, {1, 0, 1}, {}},
    // The second block's box moves from 20 to 30 when the first is struck.
    {"hit_moves_another_object", {p0}, {p2},
     [](scripted_block&, scripted_block& other, std::size_t) { move_to(other, 0, p3); }, false,
     {p0, p2, p3}, {0}, {0}},
    {"hit_erases_from_another_object", {p0}, {p1, p2},
     [](scripted_block&, scripted_block& other, std::size_t) {
         if (other.locations.size() == 2)
             erase(other, 0);
     },
     false, {p0, p1, p2}, {0}, {0}},
    // Listed twice, a removing object is asked again at its second place:
    // the second shot at 0 must find nothing, not the box that moved down.
    {"removing_object_listed_twice", {p0, p1}, {},
     [](scripted_block& self, scripted_block&, std::size_t index) { erase(self, index); }, true,
     {p0, p0}, {0}, {}},
    // Three writes in one hit: an earlier move, a later erase, an append.
    {"hit_writes_three_times", {p0, p1, p2}, {},
     [](scripted_block& self, scripted_block&, std::size_t index) {
         if (index != 1)
             return;
         const std::lock_guard guard(self.lock);
         self.locations[0] = p3;
         self.locations.erase(self.locations.begin() + 2);
         self.locations.push_back(p2 + glm::vec3(0, 20, 0));
     },
     false, {p1, p0, p3, p2, p2 + glm::vec3(0, 20, 0)}, {1, 0, 2}, {}},
};

struct struck_lists {
    std::vector<std::size_t> first, second;
    std::vector<glm::vec3> first_left;
    bool operator==(const struck_lists&) const = default;
};

void PrintTo(const struck_lists& lists, std::ostream* out)
{
    *out << "first";
    for (const std::size_t index : lists.first)
        *out << " " << index;
    *out << ", second";
    for (const std::size_t index : lists.second)
        *out << " " << index;
    *out << ", first left x";
    for (const glm::vec3 at : lists.first_left)
        *out << " " << at.x;
}

// The row's shots, all in one pass.
struck_lists play(void (*pass)(), const hit_write& row)
{
    reset_game_state();
    scripted_block first({}, row.first_hit);
    scripted_block second({}, nullptr);
    first.locations = row.first;
    second.locations = row.second;
    first.other = &second;
    second.other = &first;
    scene_objects = {&projectiles, &first};
    if (row.first_listed_twice)
        scene_objects.push_back(&first);
    scene_objects.push_back(&second);
    for (const glm::vec3 at : row.shots)
        projectiles.add_shot(at, glm::vec3(0.0f), 1000.0f, false);
    pass();
    return {first.hits, second.hits, first.locations};
}

class hit_writes_in_a_pass : public game_state_test,
                             public testing::WithParamInterface<hit_write> {};

TEST_P(hit_writes_in_a_pass, later_shots_strike_what_the_scan_strikes)
{
    const struck_lists scanned = play(collision_detection_scan_pass, GetParam());
    EXPECT_EQ(scanned.first, GetParam().first_hits);
    EXPECT_EQ(scanned.second, GetParam().second_hits);
    EXPECT_EQ(play(collision_detection_pass, GetParam()), scanned);
}

INSTANTIATE_TEST_SUITE_P(writes, hit_writes_in_a_pass, testing::ValuesIn(hit_writes),
                         [](const auto& info) { return std::string(info.param.name); });

// The game's own targets, listed twice: two shots at the first target; the
// second must leave the other target standing, as the scan does.
std::vector<glm::vec3> targets_left_when_listed_twice(void (*pass)())
{
    reset_game_state();
    targets.locations = {p0, {100, 0, 0}};
    scene_objects = {&projectiles, &targets, &fragments, &targets};
    projectiles.add_shot(p0, glm::vec3(0.0f), 1000.0f, false);
    projectiles.add_shot(p0, glm::vec3(0.0f), 1000.0f, false);
    pass();
    return targets.locations;
}

class grid_hit_writes : public game_state_test {};

TEST_F(grid_hit_writes, targets_listed_twice_lose_only_the_struck_target)
{
    const std::vector<glm::vec3> scanned = targets_left_when_listed_twice(
        collision_detection_scan_pass);
    EXPECT_EQ(scanned, (std::vector<glm::vec3>{{100, 0, 0}}));
    EXPECT_EQ(targets_left_when_listed_twice(collision_detection_pass), scanned);
}

// A wall class that overrides hit is not the game's wall: its hit is called
// for every shot, as the scan calls it, and what it writes is seen.
struct sliding_wall : wall_block {
    sliding_wall() : wall_block("cube.obj", "brick.jpg", glm::vec3(2.0f)) {}
    void hit(std::size_t index) override
    {
        hits.push_back(index);
        const std::lock_guard guard(lock);
        locations[index].x += 2.0f;
    }
    std::vector<std::size_t> hits;
};

std::vector<std::size_t> sliding_wall_hits(void (*pass)())
{
    reset_game_state();
    sliding_wall wall;
    wall.locations = {p0, {4, 0, 0}};
    scene_objects = {&projectiles, &wall};
    // The first box slides onto the second shot, then past the third onto
    // the second box's, so the last shot strikes the second box.
    for (const float x : {0.5f, 2.5f, 4.5f, 4.5f})
        projectiles.add_shot({x, 0, 0}, glm::vec3(0.0f), 1000.0f, false);
    pass();
    return wall.hits;
}

TEST_F(grid_hit_writes, a_wall_class_that_overrides_hit_is_struck_as_the_scan_strikes_it)
{
    const std::vector<std::size_t> scanned = sliding_wall_hits(collision_detection_scan_pass);
    EXPECT_EQ(scanned, (std::vector<std::size_t>{0, 0, 0, 1}));
    EXPECT_EQ(sliding_wall_hits(collision_detection_pass), scanned);
}

// A wall class that only counts its hits, with no member of its own: built
// in a game wall's storage, it lays out as the wall did.
std::vector<std::size_t> rebuilt_wall_hits;

struct counting_wall : wall_block {
    counting_wall() : wall_block("cube.obj", "brick.jpg", glm::vec3(2.0f)) {}
    void hit(std::size_t index) override { rebuilt_wall_hits.push_back(index); }
};

// A pass strikes a game wall with a shot that comes to rest in it; then the
// wall is destroyed and a counting wall built in its storage, at the same
// address, and a second pass strikes it with the same shot.  The hits the
// counting wall saw; null when the two do not share an address.
std::optional<std::vector<std::size_t>> hits_on_a_wall_rebuilt_in_place(void (*pass)())
{
    reset_game_state();
    rebuilt_wall_hits.clear();
    alignas(counting_wall) std::byte storage[sizeof(counting_wall)];
    auto* const wall = new (storage) wall_block("cube.obj", "brick.jpg", glm::vec3(2.0f));
    gameobject* const was = wall;
    wall->locations = {p0};
    scene_objects = {&projectiles, wall};
    projectiles.add_shot(p0, glm::vec3(0.0f), 1000.0f, false);
    pass();
    std::destroy_at(wall);
    auto* const rebuilt = new (storage) counting_wall;
    gameobject* const now = rebuilt;
    rebuilt->locations = {p0};
    pass();
    reset_game_state();
    std::destroy_at(rebuilt);
    if (now != was)
        return std::nullopt;
    return rebuilt_wall_hits;
}

TEST_F(grid_hit_writes, an_object_built_where_a_wall_stood_is_struck_as_its_own_class)
{
    const auto scanned = hits_on_a_wall_rebuilt_in_place(collision_detection_scan_pass);
    ASSERT_TRUE(scanned.has_value()) << "the rebuilt wall does not share the old one's address";
    EXPECT_EQ(*scanned, (std::vector<std::size_t>{0}));
    EXPECT_EQ(hits_on_a_wall_rebuilt_in_place(collision_detection_pass), scanned);
}

}  // namespace
