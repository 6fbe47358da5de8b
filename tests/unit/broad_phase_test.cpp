// broad_phase_test.cpp - the collision grid against the plain scan: the same
// answers for the same shots, query by query and pass by pass, also after a
// target is struck, removed or added, and after any direct write to the
// locations between passes that nobody announces.
#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/scene_setup.h"
#include "game_state.h"
#include "sim/broad_phase.h"
#include "sim/collision_detection.h"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Records the hits it receives, in order.
struct counting_block : test_block {
    using test_block::test_block;
    void hit(std::size_t index) override { hits.push_back(index); }
    std::vector<std::size_t> hits;
};

// A collidable object that is not a box: a ball of radius 3 around each
// location, answered by its own collision_index.
struct ball_object : gameobject {
    explicit ball_object(std::initializer_list<glm::vec3> at)
    {
        locations = at;
        collidable = true;
    }
    int collision_index(glm::vec3 point, float) override
    {
        for (std::size_t i = 0; i < locations.size(); ++i)
            if (glm::length(point - locations[i]) < 3.0f)
                return static_cast<int>(i);
        return -1;
    }
};

// Points around every box of every collidable object: on each face, edge
// and corner plane, and one float step either side of it.
std::vector<glm::vec3> faces_and_corners()
{
    std::vector<glm::vec3> points;
    for (gameobject* object : scene_objects) {
        if (!object->collidable)
            continue;
        const glm::vec3 half = object->scale / 2.0f;
        for (const glm::vec3 centre : object->locations)
            for (int sx = -1; sx <= 1; ++sx)
                for (int sy = -1; sy <= 1; ++sy)
                    for (int sz = -1; sz <= 1; ++sz)
                        for (int nudge = -1; nudge <= 1; ++nudge) {
                            glm::vec3 p = centre + half * glm::vec3(sx, sy, sz);
                            for (int axis = 0; axis < 3; ++axis)
                                if (nudge != 0)
                                    p[axis] = std::nextafter(p[axis], nudge * inf);
                            points.push_back(p);
                        }
    }
    return points;
}

std::vector<glm::vec3> random_points(glm::vec3 lo, glm::vec3 hi, int count)
{
    std::mt19937 generator(20240613);
    std::uniform_real_distribution<float> x(lo.x, hi.x), y(lo.y, hi.y), z(lo.z, hi.z);
    std::vector<glm::vec3> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(x(generator), y(generator), z(generator));
    return points;
}

// Shots at rest inside the wall of bricks (x 0..18, y -10..8, z 0..2).
std::vector<glm::vec3> resting_in_the_wall()
{
    return random_points({-1, -11, -1}, {19, 9, 3}, 100000);
}

// `v` and the float either side of it.
std::vector<float> with_neighbours(float v)
{
    return {std::nextafter(v, -inf), v, std::nextafter(v, inf)};
}

// Every multiple of half a unit in and around the wall, and the float
// either side of it: the shared faces of the bricks and every place a cell
// boundary could fall.
std::vector<glm::vec3> half_unit_lattice_around_the_wall()
{
    std::vector<glm::vec3> points;
    for (float x = -2.0f; x <= 20.0f; x += 0.5f)
        for (float y = -12.0f; y <= 10.0f; y += 0.5f)
            for (float z = -2.0f; z <= 4.0f; z += 0.5f)
                for (const float nx : with_neighbours(x))
                    for (const float ny : with_neighbours(y))
                        for (const float nz : with_neighbours(z))
                            points.emplace_back(nx, ny, nz);
    return points;
}

std::vector<glm::vec3> odd_points()
{
    return {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}, {nan, nan, nan}, {inf, 0, 0},
            {0, -inf, 0}, {0, 0, inf}, {1e30f, 0, 0}, {-1e30f, 5, 5}, {0, 0, 0},
            {10, 3, -40}, {-30, 0, 0}, {-40, 0, 20}, {-10, 5, 10}};
}

// Without `struck_count`, the points must strike some box; with it, they
// may not, and it receives how many did.
void expect_same_answers(const std::vector<glm::vec3>& points, int* struck_count = nullptr)
{
    broad_phase grid;
    grid.refresh();
    int struck = 0;
    for (const glm::vec3 p : points) {
        const strike expected = scan_first_strike(p);
        const strike got = grid.first_strike(p);
        ASSERT_EQ(got.object, expected.object) << p.x << " " << p.y << " " << p.z;
        ASSERT_EQ(got.index, expected.index) << p.x << " " << p.y << " " << p.z;
        struck += expected.object != nullptr ? 1 : 0;
    }
    // The set must exercise both answers to prove anything.
    if (struck_count != nullptr) {
        *struck_count = struck;
    } else if (points.size() > 100) {
        EXPECT_GT(struck, 0);
    }
}

class grid_vs_scan : public game_state_test {};

struct point_set {
    const char* name;
    std::vector<glm::vec3> (*points)();
};

const point_set point_sets[] = {
    {"random_over_the_play_area",
     [] { return random_points({-60, -20, -320}, {60, 300, 60}, 200000); }},
    {"random_near_the_wall_and_blocks",
     [] { return random_points({-55, -15, -15}, {25, 15, 35}, 100000); }},
    {"on_and_next_to_every_face_and_corner", faces_and_corners},
    {"nan_infinite_and_far", odd_points},
    {"resting_inside_the_wall", resting_in_the_wall},
    {"on_and_next_to_shared_faces_and_half_units", half_unit_lattice_around_the_wall},
};

class real_scene : public grid_vs_scan, public testing::WithParamInterface<point_set> {};

TEST_P(real_scene, grid_answers_as_the_scan)
{
    game_scene scene;
    assemble_scene(scene);
    spawn_target_callback();  // the 54th target too
    expect_same_answers(GetParam().points());
}

INSTANTIATE_TEST_SUITE_P(shots, real_scene, testing::ValuesIn(point_sets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(grid_vs_scan, overlapping_boxes_within_and_across_objects_and_a_ball_between)
{
    test_block first(glm::vec3(4.0f), {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {3.5f, 0, 0}});
    ball_object ball({{2, 0, 0}, {20, 0, 0}});
    test_block second(glm::vec3(6.0f, 2.0f, 6.0f), {{2, 0, 0}, {0, 0, 0}, {21, 0, 0}});
    test_block flat(glm::vec3(8.0f, 0.0f, 8.0f), {{0, 0, 0}});  // holds no point
    plain_object nothing;
    nothing.collidable = true;
    scene_objects = {&nothing, &first, &ball, &flat, &second};
    std::vector<glm::vec3> points = random_points({-6, -4, -6}, {26, 4, 6}, 50000);
    for (const glm::vec3 p : faces_and_corners())
        points.push_back(p);
    for (const glm::vec3 p : odd_points())
        points.push_back(p);
    expect_same_answers(points);
}

TEST_F(grid_vs_scan, boxes_at_the_ends_of_float_and_unbounded_boxes_agree_too)
{
    const float huge = 3e38f;
    test_block far_apart(glm::vec3(2.0f),
                         {{huge, 0, 0}, {-huge, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {0, 0, 0}});
    test_block endless(glm::vec3(inf, 1.0f, 1.0f), {{0, 5, 0}});
    test_block tiny(glm::vec3(1e-30f), {{1, 1, 1}});
    std::vector<glm::vec3> points = odd_points();
    for (const glm::vec3 p : std::initializer_list<glm::vec3>{
             {huge, 0, 0}, {-huge, 0.5f, 0}, {huge, 5, 0}, {-1e20f, 5.2f, 0.3f}, {1, 1, 1},
             {0.5f, 0, 0}})
        points.push_back(p);
    for (const std::vector<gameobject*>& objects :
         {std::vector<gameobject*>{&far_apart}, std::vector<gameobject*>{&endless, &tiny},
          std::vector<gameobject*>{&tiny, &far_apart, &endless}}) {
        scene_objects = objects;
        expect_same_answers(points);
    }
}

// Rows of boxes that share faces at values float cannot hold exactly, far
// from and close to zero, where the grid's arithmetic rounds: a point one
// float inside a face must still find its box.
TEST_F(grid_vs_scan, boxes_sharing_faces_at_inexact_floats_agree)
{
    test_block tenths(glm::vec3(0.1f, 0.3f, 0.7f));
    test_block far_off(glm::vec3(2.0f, 2.0f, 2.0f));
    test_block near_zero(glm::vec3(1e-3f, 2.0f, 2.0f));
    for (int i = -5; i < 5; ++i) {
        const auto f = static_cast<float>(i);
        tenths.locations.emplace_back(0.1f * f, 0.3f * f, 0.0f);
        far_off.locations.emplace_back(100001.0f + 2.0f * f, 3.0f, -7.0f);
        near_zero.locations.emplace_back(1e-3f * f, -2.0f, 3.0f);
    }
    scene_objects = {&tenths, &far_off, &near_zero};
    std::vector<glm::vec3> points = faces_and_corners();
    for (const glm::vec3 p : random_points({-0.6f, -2.0f, -0.5f}, {0.6f, 2.0f, 0.5f}, 20000))
        points.push_back(p);
    expect_same_answers(points);
}

// One collidable box object of a test scene.
struct box_set {
    glm::vec3 scale;
    std::vector<glm::vec3> at;
};

// The 200 bricks of the wall (x 0..18, y -10..8, z 0..2, edge 2).
box_set brick_wall()
{
    box_set wall{glm::vec3(2.0f), {}};
    for (int x = 0; x <= 18; x += 2)
        for (int y = -10; y <= 8; y += 2)
            for (int z = 0; z <= 2; z += 2)
                wall.at.emplace_back(x, y, z);
    return wall;
}

// Builds the objects, in scene order, and checks the grid against the scan
// on and around every box, on odd points, and over the wall.
void expect_same_answers_in(const std::vector<box_set>& objects_wanted,
                            int* struck_count = nullptr)
{
    std::vector<std::unique_ptr<test_block>> blocks;
    scene_objects.clear();
    for (const box_set& wanted : objects_wanted) {
        blocks.push_back(std::make_unique<test_block>(wanted.scale));
        blocks.back()->locations = wanted.at;
        scene_objects.push_back(blocks.back().get());
    }
    std::vector<glm::vec3> points = faces_and_corners();
    for (const glm::vec3 p : odd_points())
        points.push_back(p);
    for (const glm::vec3 p : random_points({-2, -12, -2}, {20, 10, 4}, 2000))
        points.push_back(p);
    expect_same_answers(points, struck_count);
    scene_objects.clear();
}

struct odd_scene {
    const char* name;
    std::vector<box_set> (*objects)();
};

void PrintTo(const odd_scene& scene, std::ostream* out) { *out << scene.name; }

// 4000 overlapping boxes of edge 20, each reaching 125 to 216 cells: past
// the lists' budget, so the later ones are asked from the outside list.
std::vector<box_set> more_big_boxes_than_the_lists_hold()
{
    std::mt19937 generator(4000);
    std::uniform_int_distribution<int> place(-60, 60);
    box_set big{glm::vec3(20.0f), {}};
    for (int i = 0; i < 4000; ++i)
        big.at.emplace_back(0.5f * static_cast<float>(place(generator)),
                            0.5f * static_cast<float>(place(generator)),
                            0.5f * static_cast<float>(place(generator)));
    return {brick_wall(), big};
}

const float minus_zero = -0.0f;
const float subnormal = std::numeric_limits<float>::denorm_min();

const odd_scene odd_scenes[] = {
    {"tiny_box_ending_just_below_zero",
     [] { return std::vector<box_set>{{{2e-30f, 2, 2}, {{-1e-30f, 0, 0}}}, brick_wall()}; }},
    {"far_boxes_beside_the_bricks",
     [] {
         return std::vector<box_set>{
             {glm::vec3(2.0f), {{1e20f, 0, 0}, {0, 0, -3e20f}, {-1e30f, 5, 5}}}, brick_wall(),
             {glm::vec3(2.0f), {{4, 0, 0}, {1e21f, 1e21f, 1e21f}}}};
     }},
    {"zero_scale_object_before_the_bricks",
     [] { return std::vector<box_set>{{{0, 2, 2}, {{0, 0, 0}, {4, 0, 0}}}, brick_wall()}; }},
    {"negative_zero_scales",
     [] {
         return std::vector<box_set>{{{minus_zero, 2, 2}, {{0, 0, 0}}},
                                      {{2, minus_zero, minus_zero}, {{2, 0, 0}}}, brick_wall()};
     }},
    {"negative_scale", [] { return std::vector<box_set>{{{-2, 2, 2}, {{0, 0, 0}}}, brick_wall()}; }},
    {"nan_and_infinite_centres",
     [] {
         box_set wall = brick_wall();
         wall.at.insert(wall.at.begin() + 3, {nan, 0, 0});
         wall.at.insert(wall.at.begin() + 7, {inf, 0, 0});
         wall.at.insert(wall.at.begin() + 9, {0, -inf, 0});
         return std::vector<box_set>{wall};
     }},
    {"nan_scale", [] { return std::vector<box_set>{{{nan, 2, 2}, {{0, 0, 0}}}, brick_wall()}; }},
    {"infinite_scales",
     [] {
         return std::vector<box_set>{{{inf, 2, 2}, {{0, 0, 0}, {3e38f, 4, 0}}},
                                      {glm::vec3(inf), {{1e30f, 0, 0}}}, brick_wall()};
     }},
    {"subnormal_scales_and_centres",
     [] {
         return std::vector<box_set>{{glm::vec3(subnormal), {{0, 0, 0}, {subnormal, 0, 0}}},
                                      {glm::vec3(1e-38f), {{-subnormal, 1e-39f, 0}}},
                                      brick_wall()};
     }},
    {"huge_boxes_over_the_bricks",
     [] {
         return std::vector<box_set>{brick_wall(), {glm::vec3(1e6f), {{0, 0, 0}}},
                                      {glm::vec3(3e38f), {{5, 5, 5}}}};
     }},
    {"boxes_at_the_ends_of_float",
     [] {
         return std::vector<box_set>{
             {glm::vec3(2.0f), {{3.4e38f, 0, 0}, {-3.4e38f, 0, 0}, {0, 3.4e38f, -3.4e38f}}},
             brick_wall()};
     }},
    {"many_boxes_in_one_place",
     [] { return std::vector<box_set>{{glm::vec3(2.0f), std::vector<glm::vec3>(600, {1, 1, 1})}}; }},
    {"more_big_boxes_than_the_lists_hold", more_big_boxes_than_the_lists_hold},
};

class odd_scenes_table : public grid_vs_scan, public testing::WithParamInterface<odd_scene> {};

TEST_P(odd_scenes_table, grid_answers_as_the_scan) { expect_same_answers_in(GetParam().objects()); }

INSTANTIATE_TEST_SUITE_P(scenes, odd_scenes_table, testing::ValuesIn(odd_scenes),
                         [](const auto& info) { return std::string(info.param.name); });

// Scenes of mixed boxes: ordinary and odd scales and centres, overlapping,
// far apart, in several objects.
std::vector<box_set> random_scene(std::mt19937& generator)
{
    const float odd_values[] = {0.0f, minus_zero, 1e-30f, -1e-30f, subnormal, 2e-30f, 1e20f,
                                -1e20f, 3e38f, nan, inf, -inf, 0.1f, 0.3f, 4096.0f, 4097.0f};
    std::uniform_int_distribution<int> small(-12, 12);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(odd_values)) - 1);
    std::uniform_int_distribution<int> chance(0, 99);
    const auto value = [&](int odd_percent, float unit) {
        return chance(generator) < odd_percent ? odd_values[pick(generator)]
                                               : unit * static_cast<float>(small(generator));
    };
    std::vector<box_set> scene(std::uniform_int_distribution<int>(1, 4)(generator));
    for (box_set& object : scene) {
        object.scale = {std::fabs(value(10, 0.5f)), std::fabs(value(10, 0.5f)),
                        std::fabs(value(10, 0.5f))};
        const int count = std::uniform_int_distribution<int>(0, 30)(generator);
        for (int i = 0; i < count; ++i)
            object.at.emplace_back(value(5, 0.5f), value(5, 0.5f), value(5, 0.5f));
    }
    return scene;
}

TEST_F(grid_vs_scan, random_scenes_of_mixed_boxes_agree)
{
    std::mt19937 generator(7);
    int scenes_struck = 0;
    for (int scene = 0; scene < 400; ++scene) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        int struck = 0;
        expect_same_answers_in(random_scene(generator), &struck);
        scenes_struck += struck > 0 ? 1 : 0;
        if (HasFatalFailure())
            return;
    }
    // Most scenes hold boxes that some point strikes.
    EXPECT_GT(scenes_struck, 200);
}

TEST_F(grid_vs_scan, an_empty_scene_and_empty_objects_strike_nothing)
{
    test_block empty(glm::vec3(2.0f));
    for (const std::vector<gameobject*>& objects :
         {std::vector<gameobject*>{}, std::vector<gameobject*>{&empty}}) {
        scene_objects = objects;
        broad_phase grid;
        grid.refresh();
        EXPECT_EQ(grid.first_strike(glm::vec3(0.0f)).object, nullptr);
    }
}

// Tests and the fuzz target rebuild scenes from scratch, and a new object
// may take the place of an old one in memory: a forgotten grid answers for
// none of the boxes it knew.
TEST_F(grid_vs_scan, a_forgotten_grid_answers_only_for_the_scene_it_is_given_next)
{
    test_block first(glm::vec3(2.0f), {{0, 0, 0}});
    scene_objects = {&first};
    broad_phase grid;
    grid.refresh();
    ASSERT_EQ(grid.first_strike(glm::vec3(0.0f)).object, &first);
    grid.forget();
    scene_objects.clear();
    grid.refresh();
    EXPECT_EQ(grid.first_strike(glm::vec3(0.0f)).object, nullptr);
    test_block second(glm::vec3(2.0f), {{5, 0, 0}});
    scene_objects = {&second};
    grid.refresh();
    EXPECT_EQ(grid.first_strike(glm::vec3(0.0f)).object, nullptr);
    EXPECT_EQ(grid.first_strike({5, 0, 0}).object, &second);
}

// What a run of passes left behind, for comparing the two passes.
struct outcome {
    std::vector<glm::vec3> targets;
    std::vector<glm::vec3> fragments;
    std::vector<glm::vec3> velocities;
    std::vector<std::size_t> wall_hits;
    bool operator==(const outcome&) const = default;
};

void shoot(glm::vec3 at) { projectiles.add_shot(at, glm::vec3(0.0f, 0.0f, 0.1f), 1000.0f, false); }

// Three passes through `pass`: between the first and second a target is
// removed and a shot added in the target after it, between the second and
// third a target is spawned where a shot already waits.
outcome play(void (*pass)())
{
    reset_game_state();
    counting_block wall(glm::vec3(40.0f, 2.0f, 40.0f), {{0, -1, 0}});
    targets.locations = {{0, 0, 0}, {5, 0, 0}, {25, 0, 0}, {40, 0, 0}, {60, 0, 0}, {100, 0, 0},
                         {120, 0, 0}};
    scene_objects = {&projectiles, &targets, &fragments, &wall};
    // Two shots where the first two targets overlap (the second strikes the
    // target that moved down into index 0), one in a later target (two
    // places down by then), one on a face, one in the wall only, one where
    // the spawned target will appear.
    for (const glm::vec3 at : std::initializer_list<glm::vec3>{
             {4, 0, 0}, {4.5f, 1, 1}, {100, 0, 0}, {32.5f, 0, 0}, {-15, -1.5f, 0}, {-10, 5, 10}})
        shoot(at);
    std::srand(3);
    pass();
    targets.hit(1);  // the target at 40: the one at 60 moves down
    shoot({60, 0, 0});
    pass();
    spawn_target_callback();
    pass();
    return {targets.locations, fragments.locations, projectiles.velocities, wall.hits};
}

TEST_F(grid_vs_scan, passes_agree_while_targets_are_struck_removed_and_added)
{
    const outcome scanned = play(collision_detection_scan_pass);
    const outcome gridded = play(collision_detection_pass);
    EXPECT_EQ(gridded, scanned);
    // The play did what it says: three targets struck in the first pass, one
    // removed, the one at 60 struck at its new index, the spawned one struck
    // in the last pass, and the wall struck in every pass.
    EXPECT_EQ(scanned.targets, (std::vector<glm::vec3>{{25, 0, 0}, {120, 0, 0}}));
    EXPECT_EQ(scanned.fragments.size(), 600u);
    EXPECT_EQ(scanned.wall_hits, (std::vector<std::size_t>{0, 0, 0}));
}

// A write made straight to the locations between two passes, and shots
// that lie where it changed things; the writer tells nobody.
struct direct_write {
    const char* name;
    std::vector<glm::vec3> targets_before;
    void (*write)(std::vector<glm::vec3>& targets, std::vector<glm::vec3>& wall);
    std::vector<glm::vec3> shots;
    // What the scan leaves after the second pass.
    std::vector<glm::vec3> targets_after;
    std::vector<std::size_t> wall_hits_after;
};

void PrintTo(const direct_write& edit, std::ostream* out) { *out << edit.name; }

const glm::vec3 a{0, 0, 0}, b{100, 0, 0}, c{200, 0, 0};

const direct_write direct_writes[] = {
    {"target_moved_same_count", {a, b},
     [](auto& targets, auto&) { targets[1] = c; }, {{201, 2, 3}}, {a}, {}},
    {"target_moved_slightly_off_a_shot", {a},
     [](auto& targets, auto&) { targets[0].x = -0.5f; }, {{7.4f, 0, 0}}, {{-0.5f, 0, 0}}, {}},
    {"target_added", {a}, [](auto& targets, auto&) { targets.push_back(c); }, {{199, -4, 6}},
     {a}, {}},
    {"target_removed_and_the_next_shifted_down", {a, b},
     [](auto& targets, auto&) { targets.erase(targets.begin()); }, {{0, 0, 0}, {101, 1, 1}},
     {}, {}},
    {"targets_swapped", {a, b}, [](auto& targets, auto&) { std::swap(targets[0], targets[1]); },
     {{1, 1, 1}}, {b}, {}},
    {"targets_emptied_over_the_wall", {{0, 50, 0}},
     [](auto& targets, auto&) { targets.clear(); }, {{0, 50, 0}}, {}, {0}},
    {"targets_replaced_same_count", {a, b},
     [](auto& targets, auto&) { targets = {c, {300, 0, 0}}; }, {{300, 0, 0}, {0, 0, 0}}, {c},
     {}},
    {"wall_moved_same_count", {},
     [](auto&, auto& wall) { wall[0] = {0, -200, 0}; }, {{0, -200, 0}, {0, 50, 0}}, {}, {0}},
};

class direct_writes_between_passes : public grid_vs_scan,
                                     public testing::WithParamInterface<direct_write> {};

// A pass with the layout before, the write, shots, a second pass.
outcome play_write(void (*pass)(), const direct_write& edit)
{
    reset_game_state();
    counting_block wall(glm::vec3(40.0f), {{0, 50, 0}});
    targets.locations = edit.targets_before;
    scene_objects = {&projectiles, &targets, &fragments, &wall};
    std::srand(5);
    pass();
    edit.write(targets.locations, wall.locations);
    for (const glm::vec3 at : edit.shots)
        shoot(at);
    pass();
    return {targets.locations, fragments.locations, projectiles.velocities, wall.hits};
}

TEST_P(direct_writes_between_passes, the_grid_strikes_what_the_scan_strikes)
{
    const outcome scanned = play_write(collision_detection_scan_pass, GetParam());
    EXPECT_EQ(scanned.targets, GetParam().targets_after);
    EXPECT_EQ(scanned.wall_hits, GetParam().wall_hits_after);
    EXPECT_EQ(play_write(collision_detection_pass, GetParam()), scanned);
}

INSTANTIATE_TEST_SUITE_P(writes, direct_writes_between_passes, testing::ValuesIn(direct_writes),
                         [](const auto& info) { return std::string(info.param.name); });

// A hit that moves its own instance instead of removing it: the very next
// shot of the same pass must see the move.
struct dodging_block : test_block {
    using test_block::test_block;
    void hit(std::size_t index) override
    {
        const std::lock_guard guard(lock);
        locations[index] += glm::vec3(10.0f, 0.0f, 0.0f);
        hits.push_back(index);
    }
    std::vector<std::size_t> hits;
};

std::vector<std::size_t> dodge_hits(void (*pass)())
{
    reset_game_state();
    dodging_block block(glm::vec3(2.0f), {{0, 0, 0}, {0, 5, 0}});
    scene_objects = {&projectiles, &block};
    for (const glm::vec3 at : std::initializer_list<glm::vec3>{
             {0, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20.5f, 0, 0}, {0, 5, 0}})
        shoot(at);
    pass();
    return block.hits;
}

TEST_F(grid_vs_scan, a_hit_that_moves_its_instance_is_seen_by_the_next_shot)
{
    const std::vector<std::size_t> scanned = dodge_hits(collision_detection_scan_pass);
    EXPECT_EQ(scanned, (std::vector<std::size_t>{0, 0, 0, 1}));
    EXPECT_EQ(dodge_hits(collision_detection_pass), scanned);
}

// Writes that land during a hit, before the grid looks: made once, at the
// first hit, by the hit itself under its lock or by another thread (the
// player thread's spawn, or any writer).  A removal met by an append keeps
// the count, and with two targets alike the struck slot keeps its bits: only
// the later slots tell.  An earlier target removed elsewhere while a wall is
// struck shifts the later ones as the struck one's removal would: only the
// earlier slots tell.
struct write_during_a_hit {
    const char* name;
    std::vector<glm::vec3> targets;
    bool hit_removes;
    void (*first_hit_write)(std::vector<glm::vec3>& targets);
    bool on_another_thread;
    std::vector<glm::vec3> shots;
    // What the scan strikes, and leaves.
    std::vector<std::size_t> hits;
    std::vector<glm::vec3> left;
};

void PrintTo(const write_during_a_hit& row, std::ostream* out) { *out << row.name; }

const glm::vec3 spawn_point{300, 0, 0};

void append_spawn(std::vector<glm::vec3>& targets) { targets.push_back(spawn_point); }
void erase_first(std::vector<glm::vec3>& targets) { targets.erase(targets.begin()); }

const write_during_a_hit writes_during_a_hit[] = {
    {"removal_and_an_append_in_the_hit", {a, a, b}, true, append_spawn, false,
     {a, b, spawn_point}, {0, 1, 1}, {a}},
    {"removal_in_the_hit_and_an_append_on_another_thread", {a, a, b}, true, append_spawn, true,
     {a, b, spawn_point}, {0, 1, 1}, {a}},
    {"an_earlier_removal_on_another_thread_while_a_wall_is_struck", {a, b, c}, false, erase_first,
     true, {b, b, c}, {1, 0, 1}, {b, c}},
};

struct written_during_a_hit_block : test_block {
    explicit written_during_a_hit_block(const write_during_a_hit& what)
        : test_block(glm::vec3(2.0f)), row(what)
    {
        locations = row.targets;
    }
    void hit(std::size_t index) override
    {
        const bool first = hits.empty();
        {
            const std::lock_guard guard(lock);
            hits.push_back(index);
            if (row.hit_removes)
                locations.erase(locations.begin() + static_cast<std::ptrdiff_t>(index));
            if (first && !row.on_another_thread)
                row.first_hit_write(locations);
        }
        if (first && row.on_another_thread)
            std::thread([this] {
                const std::lock_guard guard(lock);
                row.first_hit_write(locations);
            }).join();
    }
    const write_during_a_hit& row;
    std::vector<std::size_t> hits;
};

struct hit_outcome {
    std::vector<std::size_t> hits;
    std::vector<glm::vec3> left;
    bool operator==(const hit_outcome&) const = default;
};

void PrintTo(const hit_outcome& outcome, std::ostream* out)
{
    *out << "hits";
    for (const std::size_t index : outcome.hits)
        *out << " " << index;
    *out << ", left x";
    for (const glm::vec3 at : outcome.left)
        *out << " " << at.x;
}

// The row's shots, all in one pass.
hit_outcome hits_with_a_write(void (*pass)(), const write_during_a_hit& row)
{
    reset_game_state();
    written_during_a_hit_block block(row);
    scene_objects = {&projectiles, &block};
    for (const glm::vec3 at : row.shots)
        shoot(at);
    pass();
    return {block.hits, block.locations};
}

class writes_during_hits : public grid_vs_scan,
                           public testing::WithParamInterface<write_during_a_hit> {};

TEST_P(writes_during_hits, later_shots_strike_what_the_scan_strikes)
{
    const hit_outcome scanned = hits_with_a_write(collision_detection_scan_pass, GetParam());
    EXPECT_EQ(scanned, (hit_outcome{GetParam().hits, GetParam().left}));
    EXPECT_EQ(hits_with_a_write(collision_detection_pass, GetParam()), scanned);
}

INSTANTIATE_TEST_SUITE_P(writes, writes_during_hits, testing::ValuesIn(writes_during_a_hit),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
