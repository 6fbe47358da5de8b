// draw_test.cpp - what the scene objects put on screen with the game's own
// shaders, read back from an offscreen framebuffer of known size, and what
// the draw's copy of the locations waits for.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "game/fragment.h"
#include "gl_fixture.h"
#include "render/shader_program.h"
#include "scene/loaded_object.h"
#include "scene/tile_floor.h"
#include "test_images.h"

namespace {

constexpr int view_size = 200;  // pixels, square
// The orthographic view below shows x and y from -5 to 5: 20 pixels a unit.
constexpr float view_half_width = 5.0f;
constexpr float pixels_per_unit = view_size / (2.0f * view_half_width);

const glm::mat4 front_view =
    glm::ortho(-view_half_width, view_half_width, -view_half_width, view_half_width, -1.0f, 1.0f);

// A 2 x 2 square in the xy plane, texture upright on it.
const char* const quad_obj =
    "v -1 -1 0\n"
    "v 1 -1 0\n"
    "v 1 1 0\n"
    "v -1 1 0\n"
    "vt 0 0\n"
    "vt 1 0\n"
    "vt 1 1\n"
    "vt 0 1\n"
    "f 1/1 2/2 3/3\n"
    "f 1/1 3/3 4/4\n";

constexpr rgb corner_colour{220, 40, 30};
constexpr rgb rest_colour{30, 60, 210};

struct pixel {
    unsigned char r, g, b, a;
};

enum class seen { background, corner, rest };

seen classify(pixel p)
{
    if (p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0)
        return seen::background;
    return p.r > p.b ? seen::corner : seen::rest;
}

// The world point at the centre of pixel (x, y) of the front view.
glm::vec2 world_at(int x, int y)
{
    return {(static_cast<float>(x) + 0.5f) / pixels_per_unit - view_half_width,
            (static_cast<float>(y) + 0.5f) / pixels_per_unit - view_half_width};
}

class draw_test : public gl_test {
protected:
    void SetUp() override
    {
        gl_test::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(allocate_shader_buffer());
        glGenTextures(1, &colour_buffer_);
        glBindTexture(GL_TEXTURE_2D, colour_buffer_);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, view_size, view_size);
        glGenFramebuffers(1, &framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_buffer_,
                               0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
        glViewport(0, 0, view_size, view_size);
        clear();
    }

    void TearDown() override
    {
        free_shader_buffer();
        if (test_window() == nullptr)
            return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer_);
        glDeleteTextures(1, &colour_buffer_);
    }

    static void clear()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Row 0 is the bottom of the view.
    static std::vector<pixel> read_view()
    {
        std::vector<pixel> pixels(view_size * view_size);
        glReadPixels(0, 0, view_size, view_size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    static pixel at(const std::vector<pixel>& view, int x, int y)
    {
        return view[static_cast<std::size_t>(y) * view_size + static_cast<std::size_t>(x)];
    }

    // The quad, a texture of `texture_size` texels a side and the game's
    // object shaders, in the working directory.
    static void write_object_files(int texture_size)
    {
        write_file("quad.obj", quad_obj);
        write_file("quarters.png",
                   png_bytes(texture_size, texture_size, 3,
                             quarter_image(texture_size, corner_colour, rest_colour)));
        copy_asset("loaded_object_vertex_shader.glsl");
        copy_asset("loaded_object_fragment_shader.glsl");
    }

    static void init_quiet(loaded_object& object)
    {
        int result = -1;
        const std::string out = capture_stdout([&] { result = object.init(); });
        ASSERT_EQ(result, 0) << out;
        ASSERT_NE(object.texture, 0u) << out;
    }

    static void release(loaded_object& object)
    {
        for (const GLuint buffer : {object.vertex_buffer, object.element_buffer,
                                    object.instance_buffer})
            glDeleteBuffers(1, &buffer);
        glDeleteTextures(1, &object.texture);
        glDeleteProgram(object.program);
    }

    scratch_dir dir_;
    GLuint framebuffer_ = 0;
    GLuint colour_buffer_ = 0;
};

bool near(pixel p, rgb c, int tolerance)
{
    return std::abs(p.r - c.r) <= tolerance && std::abs(p.g - c.g) <= tolerance &&
           std::abs(p.b - c.b) <= tolerance && p.a == 255;
}

TEST_F(draw_test, instances_cover_their_squares_with_the_texture)
{
    // One texel per pixel: the colours come through unblended.
    write_object_files(40);
    loaded_object object("quad.obj", "quarters.png", glm::vec3(2.0f));
    init_quiet(object);
    const std::vector<glm::vec3> places{{-2.5f, 2.5f, 0.0f}, {2.5f, -2.5f, 0.0f}, {0.5f, 0.0f, 0.0f}};
    object.locations = places;
    object.draw(front_view);
    const std::vector<pixel> view = read_view();

    int wrong = 0;
    int covered = 0;
    for (int y = 0; y < view_size; ++y)
        for (int x = 0; x < view_size; ++x) {
            const glm::vec2 w = world_at(x, y);
            const pixel p = at(view, x, y);
            const glm::vec3* inside = nullptr;
            for (const glm::vec3& place : places)
                if (std::abs(w.x - place.x) < 1.0f && std::abs(w.y - place.y) < 1.0f)
                    inside = &place;
            bool right = false;
            if (inside == nullptr) {
                right = classify(p) == seen::background;
            } else {
                ++covered;
                const bool top_left = w.x < inside->x && w.y > inside->y;
                right = near(p, top_left ? corner_colour : rest_colour, 8);
            }
            if (!right && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(p.r) << ","
                              << int(p.g) << "," << int(p.b) << "," << int(p.a);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(covered, 3 * 40 * 40);
    release(object);
}

TEST_F(draw_test, object_without_instances_draws_nothing)
{
    write_object_files(8);
    loaded_object object("quad.obj", "quarters.png", glm::vec3(2.0f));
    init_quiet(object);
    object.locations = {{0.0f, 0.0f, 0.0f}};
    object.draw(front_view);
    std::vector<pixel> view = read_view();
    ASSERT_NE(classify(at(view, view_size / 2, view_size / 2)), seen::background)
        << "the object does not draw at all, so nothing below means anything";

    // The instance buffer still holds the last matrix; none may be drawn.
    clear();
    object.locations.clear();
    object.draw(front_view);
    view = read_view();
    int covered = 0;
    for (const pixel p : view)
        covered += classify(p) != seen::background;
    EXPECT_EQ(covered, 0);
    release(object);
}

// The kept copy and matrices must give each frame exactly what fresh ones
// would: as many matrices as locations now, each the plain translation,
// whatever earlier frames held.
TEST_F(draw_test, each_frame_uploads_the_plain_translations_of_its_own_locations)
{
    write_object_files(8);
    loaded_object object("quad.obj", "quarters.png", glm::vec3(2.0f));
    init_quiet(object);
    const std::vector<std::vector<glm::vec3>> frames{
        {{1.0f, 2.0f, 3.0f}, {-4.0f, 0.5f, 0.0f}, {0.1f, 0.2f, 0.3f}},
        {{7.0f, -1.0f, 2.5f}},
        {},
        {{0.25f, 0.5f, -9.0f}, {3.0f, 3.0f, 3.0f}, {1e-3f, -1e3f, 0.0f}, {5.0f, 6.0f, 7.0f}},
    };
    for (const std::vector<glm::vec3>& frame : frames) {
        object.locations = frame;
        object.draw(front_view);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, object.instance_buffer);
        GLint size = -1;
        glGetBufferParameteriv(GL_SHADER_STORAGE_BUFFER, GL_BUFFER_SIZE, &size);
        ASSERT_EQ(static_cast<std::size_t>(size), frame.size() * sizeof(glm::mat4));
        std::vector<glm::mat4> uploaded(frame.size());
        if (!frame.empty())
            glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, size, uploaded.data());
        for (std::size_t i = 0; i < frame.size(); ++i) {
            const glm::mat4 plain = glm::translate(glm::mat4(1.0f), frame[i]);
            EXPECT_EQ(std::memcmp(&uploaded[i], &plain, sizeof plain), 0) << "instance " << i;
        }
    }
    release(object);
}

// The copy is the draw's only look at the locations, and the movers change
// them meanwhile: it must wait for their lock.  Another thread holds the
// lock as the draw begins, sees the draw queue for it (or finish without
// it), moves the instance, then lets go; the draw must upload the moved
// one.  Each step waits for the other thread, never for a time.
TEST_F(draw_test, copies_the_locations_only_while_holding_their_lock)
{
    write_object_files(8);
    loaded_object object("quad.obj", "quarters.png", glm::vec3(2.0f));
    init_quiet(object);
    const glm::vec3 before{-2.0f, 0.0f, 0.0f};
    const glm::vec3 moved{2.0f, 1.0f, 0.0f};
    object.locations = {before};

    std::atomic<bool> holding{false};
    std::atomic<bool> drawn{false};
    bool draw_queued = false;
    std::thread mover([&] {
        const std::lock_guard guard(object.lock);
        holding = true;
        while (object.lock_waits.waiting.load() == 0 && !drawn.load())
            std::this_thread::yield();
        draw_queued = !drawn.load();
        object.locations = {moved};
    });
    while (!holding.load())
        std::this_thread::yield();
    object.draw(front_view);
    drawn = true;
    mover.join();
    EXPECT_TRUE(draw_queued) << "the draw went ahead while another thread held the lock";

    glBindBuffer(GL_SHADER_STORAGE_BUFFER, object.instance_buffer);
    glm::mat4 uploaded(0.0f);
    glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, sizeof uploaded, &uploaded);
    EXPECT_EQ(glm::vec3(uploaded[3]), moved) << "the draw copied the locations before the move";
    release(object);
}

struct repeat_case {
    const char* label;
    glm::vec2 texcoord_scale;
    int across;  // corner-coloured bands along a row
    int down;    // and along a column
};

class texture_repeat_test : public draw_test, public testing::WithParamInterface<repeat_case> {};

// The bands of `colour` along the pixels `at(i)` for i in [0, count).
int bands(const std::function<pixel(int)>& at, int count, seen colour)
{
    int found = 0;
    seen last = seen::background;
    for (int i = 0; i < count; ++i) {
        const seen now = classify(at(i));
        if (now == colour && last != colour)
            ++found;
        last = now;
    }
    return found;
}

TEST_P(texture_repeat_test, texture_repeats_as_often_as_scaled)
{
    const repeat_case& c = GetParam();
    write_object_files(16);
    loaded_object object("quad.obj", "quarters.png", glm::vec3(8.0f));
    object.model_scale = 4.0f;  // 8 units: 160 pixels from 20 to 180
    object.texcoord_scale = c.texcoord_scale;
    init_quiet(object);
    object.locations = {{0.0f, 0.0f, 0.0f}};
    object.draw(front_view);
    const std::vector<pixel> view = read_view();

    constexpr int first = 20, size = 160;
    // A row through the top quarter of the first repeat, a column through its
    // left quarter: both cross the corner colour once per repeat.
    const int row = first + size - static_cast<int>(size / c.texcoord_scale.y / 4.0f);
    const int column = first + static_cast<int>(size / c.texcoord_scale.x / 4.0f);
    const auto along_row = [&](int i) { return at(view, first + i, row); };
    const auto along_column = [&](int i) { return at(view, column, first + i); };
    EXPECT_EQ(bands(along_row, size, seen::corner), c.across);
    EXPECT_EQ(bands(along_column, size, seen::corner), c.down);
    EXPECT_EQ(bands(along_row, size, seen::background), 0);
    EXPECT_EQ(bands(along_column, size, seen::background), 0);
    release(object);
}

INSTANTIATE_TEST_SUITE_P(scales, texture_repeat_test,
                         testing::Values(repeat_case{"once", {1.0f, 1.0f}, 1, 1},
                                         repeat_case{"ten_by_ten", {10.0f, 10.0f}, 10, 10},
                                         repeat_case{"ten_across_once_down", {10.0f, 1.0f}, 10, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(draw_test, floor_is_chequered_seen_from_above)
{
    copy_asset("floor_vertex_shader.glsl");
    copy_asset("floor_fragment_shader.glsl");
    tile_floor floor;
    int result = -1;
    const std::string out = capture_stdout([&] { result = floor.init(); });
    ASSERT_EQ(result, 0) << out;

    // Straight down, screen right along +x: 32 units, four 8-unit tiles, each
    // 50 pixels, with tile edges on the view's edges.
    const glm::mat4 down_view = glm::ortho(-16.0f, 16.0f, -16.0f, 16.0f, -100.0f, 100.0f) *
                                glm::lookAt(glm::vec3(0.0f), glm::vec3(0.0f, -1.0f, 0.0f),
                                            glm::vec3(0.0f, 0.0f, -1.0f));
    floor.draw(down_view);
    const std::vector<pixel> view = read_view();

    // Four points inside each tile, one on each side of both diagonals, so
    // both triangles of every tile are looked at.
    constexpr int tile = 50, off = 12;
    const int points[4][2] = {{-off, -off}, {off, -off}, {-off, off}, {off, off}};
    const auto seen_at = [&](int i, int j, int k) {
        return at(view, tile / 2 + tile * i + points[k][0], tile / 2 + tile * j + points[k][1]);
    };
    const auto same = [](pixel a, pixel b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    const pixel first = seen_at(0, 0, 0);
    const pixel second = seen_at(1, 0, 0);
    EXPECT_EQ(first.a, 255);
    EXPECT_EQ(second.a, 255);
    EXPECT_FALSE(same(first, second)) << "neighbouring tiles must differ";
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) {
                const pixel expected = (i + j) % 2 == 0 ? first : second;
                const pixel p = seen_at(i, j, k);
                EXPECT_TRUE(same(p, expected))
                    << "tile (" << i << ", " << j << ") point " << k << " is " << int(p.r) << ","
                    << int(p.g) << "," << int(p.b) << "," << int(p.a);
            }

    // The two stone colours, and a border at half the tile's colour: the
    // first pixel column of each tile lies in it, the fourth no longer.
    const rgb light{140, 145, 153}, dark{77, 82, 89};
    const rgb light_border{70, 73, 77}, dark_border{38, 41, 45};
    const bool first_light = near(first, light, 1);
    EXPECT_TRUE(first_light ? near(second, dark, 1)
                            : near(first, dark, 1) && near(second, light, 1))
        << "tile colours " << int(first.r) << "," << int(first.g) << "," << int(first.b);
    for (int i = 0; i < 4; ++i) {
        const bool light_tile = (i % 2 == 0) == first_light;
        const int middle_row = tile / 2 + off;
        const pixel edge = at(view, tile * i, middle_row);
        const pixel inside = at(view, tile * i + 3, middle_row);
        EXPECT_TRUE(near(edge, light_tile ? light_border : dark_border, 1))
            << "tile " << i << " border " << int(edge.r) << "," << int(edge.g) << ","
            << int(edge.b);
        EXPECT_TRUE(near(inside, light_tile ? light : dark, 1)) << "tile " << i;
    }
    glDeleteBuffers(1, &floor.vertex_buffer);
    glDeleteBuffers(1, &floor.element_buffer);
    glDeleteProgram(floor.program);
}

TEST_F(draw_test, floor_init_fails_without_its_vertex_shader_after_making_buffers)
{
    copy_asset("floor_fragment_shader.glsl");
    tile_floor floor;
    int result = -1;
    const std::string out = capture_stdout([&] { result = floor.init(); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out.rfind("File not found:  floor_vertex_shader.glsl\n", 0), 0u) << out;
    EXPECT_EQ(floor.program, 0u);
    // The square's four corners and its two triangles are already uploaded.
    const std::pair<GLuint, GLint> buffers[] = {{floor.vertex_buffer, 4 * 3 * 4},
                                                {floor.element_buffer, 6 * 2}};
    for (const auto& [buffer, bytes] : buffers) {
        ASSERT_NE(buffer, 0u);
        EXPECT_TRUE(glIsBuffer(buffer));
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(size, bytes);
        glDeleteBuffers(1, &buffer);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Where a 2 x 2 square centred at the origin is expected to be seen.
using shape = std::function<glm::vec2(glm::vec2)>;  // view point -> square's own frame

struct spin_case {
    const char* label;
    glm::vec3 velocity;
    float angle;
    shape to_square;
};

glm::vec2 turned(glm::vec2 p, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

class fragment_draw_test : public draw_test, public testing::WithParamInterface<spin_case> {};

TEST_P(fragment_draw_test, spins_only_while_moving_sideways)
{
    const spin_case& c = GetParam();
    write_object_files(8);
    fragment piece;
    piece.mesh_file = "quad.obj";
    piece.texture_file = "quarters.png";
    init_quiet(piece);
    const glm::vec3 place{0.5f, -0.5f, 0.0f};
    piece.locations = {place};
    piece.velocities = {c.velocity};
    piece.angles = {c.angle};
    piece.draw(front_view);
    const std::vector<pixel> view = read_view();

    // Pixels within a pixel and a half of the outline may go either way.
    constexpr float margin = 1.5f / pixels_per_unit;
    int wrong = 0;
    for (int y = 0; y < view_size; ++y)
        for (int x = 0; x < view_size; ++x) {
            const glm::vec2 w = world_at(x, y) - glm::vec2(place);
            const glm::vec2 s = c.to_square(w);
            const float reach = std::max(std::abs(s.x), std::abs(s.y));
            if (std::abs(reach - 1.0f) < margin)
                continue;
            const bool drawn = classify(at(view, x, y)) != seen::background;
            if (drawn != (reach < 1.0f) && ++wrong <= 5)
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") "
                              << (drawn ? "drawn" : "not drawn");
        }
    EXPECT_EQ(wrong, 0);
    release(piece);
}

const float tilt = 0.6f;

INSTANTIATE_TEST_SUITE_P(
    motions, fragment_draw_test,
    testing::Values(
        spin_case{"at_rest", {0.0f, 0.0f, 0.0f}, tilt, [](glm::vec2 p) { return p; }},
        spin_case{"falling_straight", {0.0f, -0.2f, 0.0f}, tilt, [](glm::vec2 p) { return p; }},
        // Moving along x spins about z, the axis through the screen.
        spin_case{"moving_along_x", {0.1f, 0.0f, 0.0f}, tilt,
                  [](glm::vec2 p) { return turned(p, -tilt); }},
        spin_case{"moving_against_x", {-0.1f, 0.0f, 0.0f}, tilt,
                  [](glm::vec2 p) { return turned(p, tilt); }},
        spin_case{"fresh_from_a_burst", {0.1f, 0.3f, 0.0f}, fragment_start_angle,
                  [](glm::vec2 p) { return turned(p, -fragment_start_angle); }},
        // Moving along z spins about x: the square tips away, foreshortened.
        spin_case{"moving_along_z", {0.0f, 0.0f, 0.1f}, tilt,
                  [](glm::vec2 p) { return glm::vec2(p.x, p.y / std::cos(tilt)); }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
