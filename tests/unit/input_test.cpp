// input_test.cpp - key, repeat, jump and cursor handling, and the view built
// from the camera, as tables.
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>

#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "app/game.h"
#include "app/input.h"
#include "game_state.h"

namespace {

// Feeds key and cursor events straight into the input code and checks the movement intents, jump
// state and view angles they leave in the game's shared globals, then checks the view matrix built
// from a look direction. Tests that touch those globals run on the game_state_test fixture; the
// camera tests pass their inputs as arguments. Most checks are tables: a case struct holds the
// input and the expected result, a parameterised test plays it, and the case's name becomes part
// of the test's name.
struct key_event {
    int key;
    int action;
};

// Members follow the order W, S, A, D, which the braced expected values in the table rely on. The
// defaulted comparison lets a whole set be checked at once, so a key that also disturbs another
// direction fails.
struct intents {
    int forward, backward, left, right;
    bool operator==(const intents&) const = default;
};

intents current_intents()
{
    return {move_forward.load(), move_backward.load(), move_left.load(), move_right.load()};
}

struct key_case {
    const char* name;
    std::vector<key_event> events;
    intents expected;
};

class key_table : public game_state_test, public testing::WithParamInterface<key_case> {};

TEST_P(key_table, events_leave_the_expected_intents)
{
    // Events are played in order on top of all four intents at zero, which every expected value
    // assumes. The window is null, so a key whose handling needs a real window can't join the
    // table as it stands.
    for (const key_event& e : GetParam().events)
        key_callback(nullptr, e.key, 0, e.action, 0);
    EXPECT_EQ(current_intents(), GetParam().expected);
}

// Opposite keys don't cancel here: W and S together leave {1, 1, 0, 0}. A repeat neither sets nor
// clears an intent, so D stays 1 after press and repeat, while W with only a repeat stays 0.
INSTANTIATE_TEST_SUITE_P(
    keys, key_table,
    testing::Values(
        key_case{"w_press", {{GLFW_KEY_W, GLFW_PRESS}}, {1, 0, 0, 0}},
        key_case{"w_press_release", {{GLFW_KEY_W, GLFW_PRESS}, {GLFW_KEY_W, GLFW_RELEASE}},
                 {0, 0, 0, 0}},
        key_case{"s_a_d", {{GLFW_KEY_S, GLFW_PRESS}, {GLFW_KEY_A, GLFW_PRESS}, {GLFW_KEY_D, GLFW_PRESS}},
                 {0, 1, 1, 1}},
        key_case{"w_and_s_together", {{GLFW_KEY_W, GLFW_PRESS}, {GLFW_KEY_S, GLFW_PRESS}},
                 {1, 1, 0, 0}},
        key_case{"release_a_keeps_d",
                 {{GLFW_KEY_A, GLFW_PRESS}, {GLFW_KEY_D, GLFW_PRESS}, {GLFW_KEY_A, GLFW_RELEASE}},
                 {0, 0, 0, 1}},
        key_case{"repeat_keeps_intent", {{GLFW_KEY_D, GLFW_PRESS}, {GLFW_KEY_D, GLFW_REPEAT}},
                 {0, 0, 0, 1}},
        key_case{"repeat_alone_sets_nothing", {{GLFW_KEY_W, GLFW_REPEAT}}, {0, 0, 0, 0}},
        key_case{"other_keys_ignored",
                 {{GLFW_KEY_ESCAPE, GLFW_PRESS}, {GLFW_KEY_UP, GLFW_PRESS}, {GLFW_KEY_Q, GLFW_PRESS}},
                 {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

struct jump_case {
    const char* name;
    bool standing;
    int action;
    bool jumps;
};

class jump_table : public game_state_test, public testing::WithParamInterface<jump_case> {};

TEST_P(jump_table, space_jumps_only_when_pressed_while_standing)
{
    plain_object block;
    const glm::vec3 eye(1.0f, 7.0f, 3.0f);
    camera_position.store(eye);
    vertical_speed = 0.0f;
    standing_on = GetParam().standing ? &block : nullptr;

    key_callback(nullptr, GLFW_KEY_SPACE, 0, GetParam().action, 0);

    // A jump lifts the eye by 1 at once, from y 7 to 8, sets the upward speed to 0.04 and lets go
    // of the block. The other cases must leave all three values as they were set above.
    if (GetParam().jumps) {
        EXPECT_EQ(camera_position.load(), eye + glm::vec3(0.0f, 1.0f, 0.0f));
        EXPECT_EQ(vertical_speed.load(), 0.04f);
        EXPECT_EQ(standing_on.load(), nullptr);
    } else {
        EXPECT_EQ(camera_position.load(), eye);
        EXPECT_EQ(vertical_speed.load(), 0.0f);
        EXPECT_EQ(standing_on.load(), GetParam().standing ? &block : nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(space, jump_table,
                         testing::Values(jump_case{"press_standing", true, GLFW_PRESS, true},
                                         jump_case{"press_in_air_or_floor", false, GLFW_PRESS, false},
                                         jump_case{"repeat_standing", true, GLFW_REPEAT, false},
                                         jump_case{"release_standing", true, GLFW_RELEASE, false}),
                         [](const auto& info) { return info.param.name; });

struct cursor_case {
    const char* name;
    double x, y;
    float width, height;
    float yaw_change, pitch_change;
};

class cursor_table : public game_state_test, public testing::WithParamInterface<cursor_case> {
protected:
    // The window size is global and outlives a case, so it is put back for tests that don't set
    // it, such as pitch_is_not_limited.
    void TearDown() override
    {
        window_width = start_window_width;
        window_height = start_window_height;
        game_state_test::TearDown();
    }
};

TEST_P(cursor_table, view_turns_by_offset_from_centre_over_1000)
{
    const cursor_case& c = GetParam();
    window_width = c.width;
    window_height = c.height;
    // Starting from angles other than zero shows that turn_view adds to the view and doesn't
    // overwrite it.
    yaw = 1.0f;
    pitch = 0.25f;
    turn_view(c.x, c.y);
    EXPECT_FLOAT_EQ(yaw.load(), 1.0f + c.yaw_change);
    EXPECT_FLOAT_EQ(pitch.load(), 0.25f + c.pitch_change);
}

// Each change is (centre - cursor) / 1000. For example, x 1310 in a width of 2600 gives (1300 -
// 1310) / 1000 = -0.01, and a width of 1921 has its centre at 960.5, so x 960 gives 0.0005. An
// integer centre would fail that last case.
INSTANTIATE_TEST_SUITE_P(
    cursor, cursor_table,
    testing::Values(cursor_case{"at_centre", 1300.0, 775.0, 2600.0f, 1550.0f, 0.0f, 0.0f},
                    cursor_case{"right_turns_right", 1310.0, 775.0, 2600.0f, 1550.0f, -0.01f, 0.0f},
                    cursor_case{"left_turns_left", 1200.0, 775.0, 2600.0f, 1550.0f, 0.1f, 0.0f},
                    cursor_case{"down_looks_down", 1300.0, 800.0, 2600.0f, 1550.0f, 0.0f, -0.025f},
                    cursor_case{"centre_follows_resize", 960.0, 540.0, 1920.0f, 1080.0f, 0.0f, 0.0f},
                    cursor_case{"odd_size_half_pixel", 960.0, 540.0, 1921.0f, 1081.0f, 0.0005f, 0.0005f}),
    [](const auto& info) { return info.param.name; });

TEST_F(game_state_test, pitch_is_not_limited)
{
    pitch = 0.0f;
    // With the centre at y 775, each call adds 500 / 1000 = 0.5, so four reach 2.0, past straight
    // up at about 1.5708.
    for (int i = 0; i < 4; ++i)
        turn_view(1300.0, 775.0 - 500.0);
    EXPECT_GT(pitch.load(), 1.5707964f);
}

TEST_F(game_state_test, start_view_looks_almost_exactly_along_negative_z)
{
    const glm::vec3 d = look_direction(start_yaw, 0.0f);
    EXPECT_NEAR(d.x, 0.0f, 1e-6f);
    EXPECT_NE(d.x, 0.0f);
    EXPECT_FLOAT_EQ(d.z, -1.0f);
}

bool all_finite(const glm::mat4& m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r]))
                return false;
    return true;
}

constexpr float half_pi = std::numbers::pi_v<float> / 2.0f;

struct vertical_case {
    const char* name;
    float pitch;
};
// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const vertical_case& c, std::ostream* out) { *out << c.name; }

class vertical_view_table : public testing::TestWithParam<std::tuple<vertical_case, glm::vec3>> {};

TEST_P(vertical_view_table, looking_straight_up_or_down_gives_a_finite_view)
{
    const auto& [angle, eye] = GetParam();
    const glm::mat4 previous = glm::lookAt(eye, eye + glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));
    // Looking along the up vector makes lookAt normalise a zero cross product, which gives NaN.
    // The neighbouring floats and the far eye matter too: near 10000 floats lie about 0.001 apart,
    // so a tiny sideways part is lost when the direction is added to the eye.
    for (const float facing : {start_yaw, 0.0f, 0.7f}) {
        const glm::mat4 view = view_matrix(eye, look_direction(facing, angle.pitch), previous);
        EXPECT_TRUE(all_finite(view)) << "yaw " << facing;
    }
}

INSTANTIATE_TEST_SUITE_P(
    camera, vertical_view_table,
    testing::Combine(
        testing::Values(vertical_case{"up", half_pi},
                        vertical_case{"just_past_up", std::nextafter(half_pi, 4.0f)},
                        vertical_case{"just_short_of_up", std::nextafter(half_pi, 0.0f)},
                        vertical_case{"down", -half_pi},
                        vertical_case{"just_past_down", std::nextafter(-half_pi, -4.0f)},
                        vertical_case{"just_short_of_down", std::nextafter(-half_pi, 0.0f)}),
        testing::Values(glm::vec3(0, 2, 0), glm::vec3(53, 10, 50), glm::vec3(1e4f, 5, -1e4f))),
    [](const auto& info) {
        // Test names must be unique and hold no sign or point, so the eye is told by the whole
        // part of |x|, as in up_from_53. A new eye needs a different one.
        const glm::vec3 eye = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).name) + "_from_" +
               std::to_string(static_cast<int>(std::fabs(eye.x)));
    });

TEST(camera, a_view_away_from_vertical_is_lookat_towards_eye_plus_direction)
{
    const glm::vec3 eye(53, 10, 50);
    // The angle 2.0 lies past vertical, where an ordinary lookAt must still be used. The all-zero
    // previous matrix would show up if it were returned instead, and the comparison is exact, with
    // no tolerance.
    for (const float angle : {0.0f, 1.5f, -1.5f, 2.0f}) {
        const glm::vec3 d = look_direction(start_yaw, angle);
        EXPECT_EQ(view_matrix(eye, d, glm::mat4(0.0f)),
                  glm::lookAt(eye, eye + d, glm::vec3(0, 1, 0)))
            << "pitch " << angle;
    }
}

TEST(camera, straight_up_keeps_the_previous_view)
{
    // No lookAt yields this matrix, so getting it back proves it was passed through. The second
    // check uses a computed direction, whose sideways part needn't be exactly zero because half_pi
    // is a rounded float.
    const glm::mat4 previous(2.0f);
    EXPECT_EQ(view_matrix(glm::vec3(53, 10, 50), glm::vec3(0, 1, 0), previous), previous);
    EXPECT_EQ(view_matrix(glm::vec3(53, 10, 50), look_direction(0.3f, -half_pi), previous),
              previous);
}

}  // namespace
