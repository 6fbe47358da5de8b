// block_object_test.cpp - the box queries at their boundaries, and the base
// behaviour every other object keeps.
#include <gtest/gtest.h>

#include "game_state.h"

namespace {

struct point_case {
    // Becomes the test's name suffix, so it must be unique within its table and hold only letters,
    // digits and underscores.
    const char* name;
    glm::vec3 point;
    // Widens the box on each side before the containment check; 0 tests the bare box.
    float radius;
    bool inside;
};

class collision_table : public testing::TestWithParam<point_case> {};

TEST_P(collision_table, strict_grown_box_containment)
{
    // Edge 2 centred on the origin, so the faces lie at -1 and 1 on each axis; a radius of 0.2
    // moves them out to -1.2 and 1.2.
    test_block block(glm::vec3(2.0f), {glm::vec3(0.0f)});
    const point_case& c = GetParam();
    // The only instance has index 0, so the search over all instances and the check of that one
    // instance must agree.
    EXPECT_EQ(block.collision_index(c.point, c.radius), c.inside ? 0 : -1);
    EXPECT_EQ(block.collides_with_instance(c.point, 0, c.radius), c.inside);
}

// Containment is strict: 1.19 is inside the grown face at 1.2, while 1.2 itself is not. Ordered
// comparisons with NaN are false, so a check rewritten to reject points beyond a face would let
// the NaN row through.
INSTANTIATE_TEST_SUITE_P(
    block_object, collision_table,
    testing::Values(point_case{"inside_margin", {1.19f, 0, 0}, 0.2f, true},
                    point_case{"on_grown_face", {1.2f, 0, 0}, 0.2f, false},
                    point_case{"outside_margin", {1.21f, 0, 0}, 0.2f, false},
                    point_case{"on_face_radius_0", {1.0f, 0, 0}, 0.0f, false},
                    point_case{"on_y_face_radius_0", {0, -1.0f, 0}, 0.0f, false},
                    point_case{"on_z_face_radius_0", {0, 0, 1.0f}, 0.0f, false},
                    point_case{"inside_radius_0", {0.99f, 0.99f, -0.99f}, 0.0f, true},
                    point_case{"y_outside", {0, 1.3f, 0}, 0.2f, false},
                    point_case{"nan", {NAN, 0, 0}, 0.2f, false}),
    [](const auto& info) { return info.param.name; });

struct on_top_case {
    const char* name;
    // Eye position, not feet: the test passes an eye height of 2, so an eye at y 3.5 puts the feet
    // at 1.5, half a unit above the top at 1.
    glm::vec3 eye;
    bool stands;
};

class on_top_table : public testing::TestWithParam<on_top_case> {};

TEST_P(on_top_table, stands_within_a_unit_above_the_top_inside_the_footprint)
{
    test_block block(glm::vec3(2.0f), {glm::vec3(0.0f)});
    EXPECT_EQ(block.on_top_of(GetParam().eye, 0, 2.0f), GetParam().stands);
    EXPECT_EQ(block.on_top_index(GetParam().eye, 2.0f), GetParam().stands ? 0 : -1);
}

// The upper limit is exclusive: an eye at 4 has its feet at 2, exactly one unit above the top, and
// does not stand. Feet sunk below the top still count at eye height 0.5, but not with the eye at
// the centre. The footprint's face planes are excluded as well.
INSTANTIATE_TEST_SUITE_P(
    block_object, on_top_table,
    testing::Values(on_top_case{"half_unit_above_top", {0, 3.5f, 0}, true},
                    on_top_case{"exactly_one_above_top", {0, 4.0f, 0}, false},
                    on_top_case{"feet_below_top_eye_above_centre", {0, 0.5f, 0}, true},
                    on_top_case{"eye_at_centre", {0, 0, 0}, false},
                    on_top_case{"x_on_face_plane", {1.0f, 3.5f, 0}, false},
                    on_top_case{"z_on_face_plane", {0, 3.5f, -1.0f}, false},
                    on_top_case{"just_inside_corner", {0.99f, 3.5f, 0.99f}, true},
                    on_top_case{"nan", {0, NAN, 0}, false}),
    [](const auto& info) { return info.param.name; });

struct normal_case {
    const char* name;
    glm::vec3 point;
    glm::vec3 normal;
    // Whether the call is expected to print its fallback line, which goes with a zero normal.
    bool message;
};

class normal_table : public testing::TestWithParam<normal_case> {};

TEST_P(normal_table, side_face_beyond_which_the_point_lies)
{
    test_block block(glm::vec3(2.0f), {glm::vec3(0.0f)});
    // Capture must begin before the call, since the printed text is part of the expected result.
    testing::internal::CaptureStdout();
    const glm::vec3 normal = block.collision_normal(GetParam().point, 0, 0.0f);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(normal, GetParam().normal);
    EXPECT_EQ(output, GetParam().message ? "Ended collision normal without returning\n" : "");
}

// A normal is given only when the point is beyond one side face and within the other horizontal
// axis's span, where a point exactly on the face plane still counts as within. At {5, 0, 5} it is
// beyond two faces, and at {0, 9, 0} beyond none because height is ignored, so both give zero and
// the message.
INSTANTIATE_TEST_SUITE_P(
    block_object, normal_table,
    testing::Values(normal_case{"beyond_plus_z", {0, 0, 5}, {0, 0, 1}, false},
                    normal_case{"beyond_minus_z", {0, 0, -5}, {0, 0, -1}, false},
                    normal_case{"x_on_face_plane_still_z", {1, 0, 5}, {0, 0, 1}, false},
                    normal_case{"beyond_minus_x", {-5, 0, 0}, {-1, 0, 0}, false},
                    normal_case{"beyond_plus_x", {5, 0, 0.5f}, {1, 0, 0}, false},
                    normal_case{"corner_region", {5, 0, 5}, {0, 0, 0}, true},
                    normal_case{"inside_footprint_any_height", {0, 9, 0}, {0, 0, 0}, true}),
    [](const auto& info) { return info.param.name; });

TEST(block_object, overlapping_boxes_answer_the_lowest_index)
{
    // At x 0.4 the boxes at index 1 (-1 to 1) and index 2 (-0.5 to 1.5) both match, and index 0 is
    // far away.
    test_block block(glm::vec3(2.0f), {{10, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}});
    EXPECT_EQ(block.collision_index({0.4f, 0, 0}, 0.0f), 1);
    EXPECT_EQ(block.on_top_index({0.4f, 2.5f, 0}, 2.0f), 1);
}

// A class that overrides on_top_of decides what on_top_index answers.
TEST(block_object, on_top_index_asks_an_overriding_on_top_of_from_the_lowest_index)
{
    // Index 2 sits far from the queried eye yet is the answer, so the override alone decides, not
    // the geometry.
    scripted_top_block block(glm::vec3(2.0f), {{0, 0, 0}, {0, 0, 0}, {50, 50, 50}, {0, 0, 0}});
    block.stands = {false, false, true, true};
    EXPECT_EQ(block.on_top_index({0, 2.5f, 0}, 2.0f), 2);
    // Index 3 would also say yes, but the search must stop at the first yes and never ask it.
    EXPECT_EQ(block.asked, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(block_object, empty_object_answers_no_instance)
{
    test_block block(glm::vec3(2.0f));
    EXPECT_EQ(block.collision_index(glm::vec3(0.0f), 0.2f), -1);
    EXPECT_EQ(block.on_top_index({0, 2.5f, 0}, 2.0f), -1);
    // Index 0 is already out of range when there are no locations.
    EXPECT_FALSE(block.on_top_of({0, 2.5f, 0}, 0, 2.0f));
    EXPECT_FALSE(block.collides_with_instance(glm::vec3(0.0f), 0, 0.2f));
}

// An index saved before its instance was removed must not be read.
TEST(block_object, index_past_the_end_is_no_instance)
{
    test_block block(glm::vec3(2.0f), {glm::vec3(0.0f)});
    // Index 1 equals the count, the first value out of range.
    EXPECT_FALSE(block.on_top_of({0, 2.5f, 0}, 1, 2.0f));
    EXPECT_FALSE(block.collides_with_instance(glm::vec3(0.0f), 5, 0.0f));
    // Keeps anything the call prints out of the test log; the text is discarded, so this test does
    // not pin it.
    testing::internal::CaptureStdout();
    // The same point gives {0, 0, 1} for index 0 in the table above, so the zero here comes from
    // the index.
    EXPECT_EQ(block.collision_normal({0, 0, 5}, 3, 0.0f), glm::vec3(0.0f));
    testing::internal::GetCapturedStdout();
}

TEST(block_object, struck_block_keeps_every_instance)
{
    test_block block(glm::vec3(2.0f), {{0, 0, 0}, {4, 0, 0}});
    block.hit(0);
    EXPECT_EQ(block.locations.size(), 2u);
}

TEST(gameobject, base_behaviour_answers_no_instance_and_does_nothing)
{
    plain_object object;
    // With scale 100 this box would span -50 to 50 and contain the points queried below, so the
    // negative answers cannot come from a missed box.
    object.locations = {glm::vec3(0.0f)};
    object.scale = glm::vec3(100.0f);
    EXPECT_EQ(object.init(), 0);
    object.deinit();
    object.move();
    object.animate();
    object.hit(0);
    object.draw(glm::mat4(1.0f));
    EXPECT_EQ(object.collision_index(glm::vec3(0.0f), 1.0f), -1);
    EXPECT_EQ(object.on_top_index(glm::vec3(0, 1, 0), 2.0f), -1);
    EXPECT_FALSE(object.on_top_of(glm::vec3(0, 1, 0), 0, 2.0f));
    EXPECT_FALSE(object.collides_with_instance(glm::vec3(0.0f), 0, 1.0f));
    EXPECT_EQ(object.collision_normal(glm::vec3(5.0f), 0, 0.0f), glm::vec3(0.0f));
    // The earlier hit(0) must not have removed the instance.
    EXPECT_EQ(object.locations.size(), 1u);
}

}  // namespace
