// obj_mesh_test.cpp - OBJ parsing, transforms, de-duplication and refusal
// of malformed files.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "render/obj_mesh.h"
#include "temp_dir.h"

namespace {

// A cube whose eight corners each carry three different texture
// coordinates: face k maps u over 2k..2k+1, so no two faces share a pair.
const char* const cube_obj = R"(v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vt 2 0
vt 3 0
vt 3 1
vt 2 1
vt 4 0
vt 5 0
vt 5 1
vt 4 1
vt 6 0
vt 7 0
vt 7 1
vt 6 1
vt 8 0
vt 9 0
vt 9 1
vt 8 1
vt 10 0
vt 11 0
vt 11 1
vt 10 1
f 1/1 2/2 3/3 4/4
f 6/5 5/6 8/7 7/8
f 5/9 1/10 4/11 8/12
f 2/13 6/14 7/15 3/16
f 4/17 3/18 7/19 8/20
f 5/21 6/22 2/23 1/24
)";

// What one call to load_obj_mesh left behind. The result starts at -1, which is neither the 0 of a
// good load nor the 1 of a refused one, so a value that was never assigned fails either check.
struct mesh {
    std::vector<mesh_vertex> vertices;
    std::vector<std::uint32_t> indices;
    int result = -1;
    std::string output;
};

// Loads into fresh arrays with stdout captured around the call, so that a test can compare the
// printed text as well as the arrays. The defaults leave positions and texture coordinates
// unscaled and the axes in file order.
mesh load(const std::string& path, float model_scale = 1.0f, bool swap_yz = false,
          glm::vec2 texcoord_scale = {1.0f, 1.0f})
{
    mesh m;
    testing::internal::CaptureStdout();
    m.result = load_obj_mesh(m.vertices, m.indices, path.c_str(), model_scale, swap_yz, texcoord_scale);
    // Text still held in the C stdio buffer has to reach the captured stream before the capture is
    // read and closed.
    std::fflush(stdout);
    m.output = testing::internal::GetCapturedStdout();
    return m;
}

TEST(obj_mesh, cube_yields_one_vertex_per_distinct_corner_and_36_indices)
{
    const temp_dir dir;
    const mesh m = load(dir.write("cube.obj", cube_obj));
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.output, "");
    // Six faces of four corners give 24 vertices, not 8, because each position comes with three
    // different texture coordinates. Six quads of two triangles with three indices each give the
    // 36.
    EXPECT_EQ(m.vertices.size(), 24u);
    ASSERT_EQ(m.indices.size(), 36u);
    for (const std::uint32_t i : m.indices)
        EXPECT_LT(i, m.vertices.size());
    // First appearance order: the first face's corners are vertices 0..3,
    // and its second triangle reuses two of them.
    EXPECT_EQ(m.indices[0], 0u);
    EXPECT_EQ(m.indices[1], 1u);
    EXPECT_EQ(m.indices[2], 2u);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(-1, -1, 1));
    EXPECT_EQ(m.vertices[0].texcoord, glm::vec2(0, 1));  // v is flipped
}

TEST(obj_mesh, same_position_different_texcoord_stays_two_vertices)
{
    const temp_dir dir;
    const mesh m = load(dir.write("t.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\n"
                                           "f 1/1 2/1 3/1\nf 1/2 2/1 3/1\n"));
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.vertices.size(), 4u);
    // The first face creates vertices 0, 1 and 2. In the second, 1/2 is a new pair and becomes
    // vertex 3, while 2/1 and 3/1 are found again as 1 and 2.
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 1, 2}));
}

TEST(obj_mesh, equal_corners_of_different_shapes_share_one_vertex)
{
    const temp_dir dir;
    const mesh m = load(dir.write("s.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0.5 0.5\n"
                                           "o first\nf 1/1 2/1 3/1\no second\nf 1/1 3/1 4/1\n"));
    ASSERT_EQ(m.result, 0);
    EXPECT_EQ(m.vertices.size(), 4u);
    // The second shape's 1/1 and 3/1 resolve to vertices 0 and 2 made by the first, and 4/1 adds
    // vertex 3. The lookup therefore has to outlive a single shape.
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST(obj_mesh, corners_equal_only_after_scaling_merge)
{
    const temp_dir dir;
    // Two distinct file texture coordinates that both become 0 after the
    // flip and scale by 0 are one vertex.
    const mesh m = load(dir.write("z.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\n"
                                           "f 1/1 2/1 3/1\nf 1/2 2/2 3/2\n"),
                        1.0f, false, {0.0f, 0.0f});
    ASSERT_EQ(m.result, 0);
    // The two faces hold six different index pairs, so comparing file indices would give 6
    // vertices. Comparing the finished values gives 3.
    EXPECT_EQ(m.vertices.size(), 3u);
}

TEST(obj_mesh, swap_yz_applies_after_model_scale)
{
    const temp_dir dir;
    const mesh m = load(dir.write("p.obj", "v 1 2 3\nv 0 0 0\nv 1 1 1\nvt 0 0\nf 1/1 2/1 3/1\n"),
                        5.0f, true);
    ASSERT_EQ(m.result, 0);
    // (1, 2, 3) times 5 is (5, 10, 15), and exchanging y and z gives (5, 15, 10), with no sign
    // changed.
    EXPECT_EQ(m.vertices[0].position, glm::vec3(5.0f, 15.0f, 10.0f));
}

TEST(obj_mesh, texcoord_scale_applies_after_the_flip)
{
    const temp_dir dir;
    const mesh m = load(dir.write("u.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0.25\nf 1/1 2/1 3/1\n"),
                        1.0f, false, {10.0f, 10.0f});
    ASSERT_EQ(m.result, 0);
    // u is 0.25 * 10 = 2.5 and v is (1 - 0.25) * 10 = 7.5. Scaling before the flip would give v =
    // 1 - 2.5 = -1.5.
    EXPECT_EQ(m.vertices[0].texcoord, glm::vec2(2.5f, 7.5f));
}

TEST(obj_mesh, quads_are_triangulated)
{
    const temp_dir dir;
    const mesh m = load(dir.write("q.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n"
                                           "f 1/1 2/1 3/1 4/1\n"));
    ASSERT_EQ(m.result, 0);
    // One quad becomes two triangles of three indices.
    EXPECT_EQ(m.indices.size(), 6u);
}

TEST(obj_mesh, missing_file_prints_the_library_message_and_leaves_arrays_empty)
{
    const temp_dir dir;
    // The file "x" is written, but the path tested has ".obj" added to it, so the name in the
    // message is known exactly while no such file exists.
    const std::string path = dir.write("x", "") + ".obj";  // never written
    const mesh m = load(path);
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.output, "Loading failed!  Cannot open file [" + path + "]\n\n");
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
}

TEST(obj_mesh, arrays_are_appended_to_not_replaced)
{
    const temp_dir dir;
    mesh m;
    // The vertex already present matches no cube corner, so it cannot be mistaken for one of the
    // 24 that follow.
    m.vertices.push_back({glm::vec3(9.0f), glm::vec2(9.0f)});
    m.indices.push_back(0);
    testing::internal::CaptureStdout();
    const std::string path = dir.write("c.obj", cube_obj);
    EXPECT_EQ(load_obj_mesh(m.vertices, m.indices, path.c_str(), 1.0f, false, {1, 1}), 0);
    // Ends the capture; the text is dropped because this test looks at the arrays alone.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.vertices.size(), 25u);
    EXPECT_EQ(m.indices.size(), 37u);
    // The cube's first corner is stored at vertices[1], behind the old vertex, so its index is 1.
    // Counting from the first appended vertex would give 0 and draw the wrong one.
    EXPECT_EQ(m.indices[1], 1u);  // indices count from the start of the array
}

// One refused file. The name becomes the test's suffix, so it may hold only letters, digits and
// underscores.
struct malformed_case {
    const char* name;
    const char* text;
    const char* reason;  // expected in the message after "Loading failed!  "
};

class malformed_table : public testing::TestWithParam<malformed_case> {};

// Several cases have valid corners before the bad one, such as 1/1 and 2/1 before 7/1. The arrays
// must still be empty, so a refusal may not leave part of a face behind.
TEST_P(malformed_table, invalid_index_is_refused_with_a_reason_and_arrays_untouched)
{
    const temp_dir dir;
    const mesh m = load(dir.write("bad.obj", GetParam().text));
    EXPECT_EQ(m.result, 1);
    // Searching backwards from position 0 can match at the very start and nowhere else, which
    // makes this a test for a prefix.
    EXPECT_EQ(m.output.rfind("Loading failed!  ", 0), 0u) << m.output;
    EXPECT_NE(m.output.find(GetParam().reason), std::string::npos) << m.output;
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
}

// Negative OBJ indices count back from the latest entry: with one vertex, -1 would be valid and -4
// lies before the start. In the last case both indices of each corner are out of range, and the
// vertex index is the one reported.
INSTANTIATE_TEST_SUITE_P(
    obj_mesh, malformed_table,
    testing::Values(
        malformed_case{"vertex_past_end", "v 0 0 0\nv 1 0 0\nvt 0 0\nf 1/1 2/1 7/1\n", "vertex index"},
        malformed_case{"vertex_before_start", "v 0 0 0\nvt 0 0\nf 1/1 -4/1 1/1\n", "vertex index"},
        malformed_case{"texcoord_past_end", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/5 3/1\n",
                       "texture coordinate index"},
        malformed_case{"texcoord_before_start", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/-3 3/1\n",
                       "texture coordinate index"},
        malformed_case{"no_texcoord", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2 3/1\n",
                       "no texture coordinate"},
        malformed_case{"no_texcoords_at_all", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                       "no texture coordinate"},
        malformed_case{"faces_without_vertices", "f 1/1 2/2 3/3\n", "vertex index"}),
    [](const auto& info) { return info.param.name; });

// The text is a std::string because one case contains a NUL byte, at which a plain C string would
// end.
struct harmless_case {
    const char* name;
    std::string text;
};

class harmless_table : public testing::TestWithParam<harmless_case> {};

// Files with nothing to draw load as an empty mesh, which draws nothing.
TEST_P(harmless_table, file_without_faces_loads_empty)
{
    const temp_dir dir;
    const mesh m = load(dir.write("e.obj", GetParam().text));
    // Having no faces counts as success, unlike a bad index or a file that cannot be opened.
    EXPECT_EQ(m.result, 0);
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
}

// The binary case passes its length explicitly; without it the string would be cut at the first
// NUL byte.
INSTANTIATE_TEST_SUITE_P(
    obj_mesh, harmless_table,
    testing::Values(harmless_case{"empty", ""},
                    harmless_case{"garbage_text", "hello world\n$$$ 12 zz\n\tnothing here\n"},
                    harmless_case{"binary_garbage", std::string("\x01\x02\xff\xfe\x00\x7f v", 9)},
                    harmless_case{"vertices_only", "v 1 2 3\nvt 0 0\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
