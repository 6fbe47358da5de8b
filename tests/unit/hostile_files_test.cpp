// hostile_files_test.cpp - what the loaders do with files no artist made:
// absurd headers, foreign formats, FIFOs, devices, directories, oversized
// and sparse files, faces of 100000 corners.  Each is refused at once with
// its loader's own message, or (for statements the game ignores) loads.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../gl/test_images.h"
#include "hostile_file.h"
#include "render/image_decode.h"
#include "render/obj_mesh.h"
#include "render/shader_program.h"
#include "temp_dir.h"

namespace {

const std::string red = "\x1b[0;31m";
const std::string reset = "\x1b[1;0m";

std::string captured(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// ---- images ----

std::vector<unsigned char> grey_ramp(int width, int height, int channels)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height * channels; ++i)
        pixels.push_back(static_cast<unsigned char>(i * 7));
    return pixels;
}

// A real JPEG whose frame header then claims other dimensions.
std::string jpeg_claiming(std::uint32_t width, std::uint32_t height)
{
    std::string jpeg = jpg_bytes(8, 8, 3, grey_ramp(8, 8, 3));
    const std::size_t sof = jpeg.find("\xff\xc0");
    EXPECT_NE(sof, std::string::npos);
    put_be(jpeg, sof + 5, height, 2);
    put_be(jpeg, sof + 7, width, 2);
    return jpeg;
}

// A 4 by 4 8-bit grey PNG whose zlib stream (one stored block) holds the
// given bytes; 20 (a filter byte and four pixels per row) is the image.
std::string grey_png_inflating_to(std::size_t bytes)
{
    const std::string raw(bytes, '\0');
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    std::string zlib = "\x78\x01\x01";
    zlib += static_cast<char>(bytes & 0xff);
    zlib += static_cast<char>(bytes >> 8);
    zlib += static_cast<char>(~bytes & 0xff);
    zlib += static_cast<char>((~bytes >> 8) & 0xff);
    zlib += raw + std::string(4, '\0');
    put_be(zlib, zlib.size() - 4, (b << 16) | a, 4);
    std::string header(13, '\0');
    put_be(header, 0, 4, 4);
    put_be(header, 4, 4, 4);
    header[8] = 8;  // bit depth; colour type 0 (grey), no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", zlib) + png_chunk("IEND", "");
}

// A JPEG claiming 1024 by 1024 whose one scan of three components is
// repeated: each repeat makes the decoder visit every block again.
std::string jpeg_of_scans(int scans)
{
    const std::string jpeg = jpeg_claiming(1024, 1024);
    const std::size_t sos = jpeg.find("\xff\xda");
    const std::size_t eoi = jpeg.rfind("\xff\xd9");
    const std::string scan = jpeg.substr(sos, eoi - sos);
    std::string out = jpeg.substr(0, sos);
    for (int i = 0; i < scans; ++i)
        out += scan;
    return out + "\xff\xd9";
}

struct image_case {
    const char* label;
    std::function<std::string(const temp_dir&)> make;  // returns the path
};

class refused_image : public testing::TestWithParam<image_case> {};

TEST_P(refused_image, prints_the_red_failure_and_gives_no_pixels)
{
    const temp_dir dir;
    const std::string path = GetParam().make(dir);
    decoded_image image;
    bool loaded = true;
    std::string out;
    run_without_blocking_on(path, [&] { out = captured([&] { loaded = load_image_file(path.c_str(), image); }); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(out, red + "Image failed to load:  " + path + "\n" + reset);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
}

std::string bytes_of(std::initializer_list<unsigned char> values)
{
    return std::string(values.begin(), values.end());
}

std::string write(const temp_dir& dir, const std::string& bytes)
{
    return dir.write("image", bytes);
}

INSTANTIATE_TEST_SUITE_P(
    hostile_files, refused_image,
    testing::Values(
        image_case{"png_claims_16384_by_16384",
                   [](const temp_dir& d) { return write(d, png_claiming(16384, 16384)); }},
        image_case{"png_claims_one_row_over_the_pixel_cap",
                   [](const temp_dir& d) { return write(d, png_claiming(4096, 4097)); }},
        image_case{"jpeg_claims_16384_by_16384",
                   [](const temp_dir& d) { return write(d, jpeg_claiming(16384, 16384)); }},
        image_case{"jpeg_claims_one_column_over_the_pixel_cap",
                   [](const temp_dir& d) { return write(d, jpeg_claiming(4097, 4096)); }},
        image_case{"jpeg_of_endless_scans",
                   [](const temp_dir& d) { return write(d, jpeg_of_scans(9)); }},
        image_case{"png_zero_width", [](const temp_dir& d) { return write(d, png_claiming(0, 4)); }},
        image_case{"png_zero_height", [](const temp_dir& d) { return write(d, png_claiming(4, 0)); }},
        image_case{"jpeg_zero_width", [](const temp_dir& d) { return write(d, jpeg_claiming(0, 8)); }},
        image_case{"jpeg_zero_height", [](const temp_dir& d) { return write(d, jpeg_claiming(8, 0)); }},
        image_case{"bmp",
                   [](const temp_dir& d) {
                       // 2 by 2, 24 bits: file header, info header, 16 pixel bytes.
                       return write(d, bytes_of({'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                                                 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,
                                                 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                 0, 0, 0, 0, 0, 0, 0, 0}) +
                                           std::string(16, '\x7f'));
                   }},
        image_case{"gif",
                   [](const temp_dir& d) {
                       // 1 by 1: header, screen, image descriptor, LZW data, trailer.
                       return write(d, bytes_of({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0,
                                                 ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0,
                                                 ';'}));
                   }},
        image_case{"ppm_16_bit",
                   [](const temp_dir& d) {
                       return write(d, "P6\n4 4\n65535\n" + std::string(4 * 4 * 6, '\x40'));
                   }},
        image_case{"radiance",
                   [](const temp_dir& d) {
                       return write(d, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 8191 +X 16384\n" +
                                           std::string(64, '\x80'));
                   }},
        image_case{"png_data_short_of_its_size",
                   [](const temp_dir& d) { return write(d, grey_png_inflating_to(19)); }},
        image_case{"png_data_past_twice_its_size",
                   [](const temp_dir& d) { return write(d, grey_png_inflating_to(41)); }},
        image_case{"directory", [](const temp_dir& d) { return make_directory(d.path("image")); }},
        image_case{"fifo", [](const temp_dir& d) { return make_fifo(d.path("image")); }},
        image_case{"device", [](const temp_dir&) { return std::string("/dev/zero"); }},
        image_case{"sparse_file_past_the_size_cap",
                   [](const temp_dir& d) {
                       return make_sparse_file(d.path("image"), max_image_file_bytes + 1);
                   }}),
    [](const auto& info) { return std::string(info.param.label); });

// A JPEG whose entropy data meets a marker mid-block (a file cut short and
// closed, or a stray marker) runs stb_image's bit reader dry, and the guards
// compiled into it then refuse some cuts that stock stb_image fills in.
// Cut anywhere in its scans, each kind of JPEG among the fuzz seeds, and a
// larger baseline one made here, loads at its full size or is refused with
// no pixels, never anything between; the sanitizer builds also watch every
// read.  (The fuzz finding that needed the guards is in the replay table.)
struct cut_jpeg {
    const char* label;
    std::function<std::string()> make;
};

class cut_short_jpeg : public testing::TestWithParam<cut_jpeg> {};

TEST_P(cut_short_jpeg, loads_whole_or_is_refused_at_every_cut)
{
    const std::string jpeg = GetParam().make();
    const auto* whole = reinterpret_cast<const unsigned char*>(jpeg.data());
    decoded_image full;
    ASSERT_TRUE(decode_image(whole, jpeg.size(), full));
    const std::size_t first_scan = jpeg.find("\xff\xda");
    ASSERT_NE(first_scan, std::string::npos);
    // At most about 500 cuts, so the larger image stays quick under ASan.
    const std::size_t step = std::max<std::size_t>(1, (jpeg.size() - first_scan) / 500);
    int loaded_count = 0;
    for (std::size_t cut = first_scan + 4; cut < jpeg.size() - 2; cut += step) {
        const std::string bytes = jpeg.substr(0, cut) + "\xff\xd9";
        decoded_image image;
        const bool loaded =
            decode_image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image);
        if (loaded) {
            ++loaded_count;
            EXPECT_NE(image.pixels, nullptr) << "cut at " << cut;
            EXPECT_EQ(image.width, full.width) << "cut at " << cut;
            EXPECT_EQ(image.height, full.height) << "cut at " << cut;
        } else {
            EXPECT_EQ(image.pixels, nullptr) << "cut at " << cut;
            EXPECT_EQ(image.width, 0) << "cut at " << cut;
        }
    }
    // stb_image fills what a short scan leaves out, so most cuts load.
    EXPECT_GT(loaded_count, 0);
}

std::string seed_image(const char* name)
{
    std::ifstream in(std::string(FPS_IMAGE_SEED_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

INSTANTIATE_TEST_SUITE_P(
    hostile_files, cut_short_jpeg,
    testing::Values(cut_jpeg{"baseline_420", [] { return seed_image("brick_420.jpg"); }},
                    cut_jpeg{"baseline_444", [] { return seed_image("brick_444.jpg"); }},
                    cut_jpeg{"grey", [] { return seed_image("brick_grey.jpg"); }},
                    cut_jpeg{"progressive", [] { return seed_image("brick_progressive.jpg"); }},
                    cut_jpeg{"restart_intervals", [] { return seed_image("brick_restart.jpg"); }},
                    cut_jpeg{"baseline_64_by_263",
                             [] { return jpg_bytes(64, 263, 3, grey_ramp(64, 263, 3)); }}),
    [](const auto& info) { return std::string(info.param.label); });

// stb_image takes PNG data with a tail after the image (such files exist),
// so the check in front of it does too, up to twice the image's size.
TEST(hostile_files, png_data_with_a_tail_still_loads)
{
    const temp_dir dir;
    for (const std::size_t bytes : {20, 21, 40}) {
        const std::string path = write(dir, grey_png_inflating_to(bytes));
        decoded_image image;
        bool loaded = false;
        const std::string out = captured([&] { loaded = load_image_file(path.c_str(), image); });
        EXPECT_TRUE(loaded) << bytes << " bytes: " << out;
        EXPECT_EQ(image.width, 4);
        EXPECT_EQ(image.height, 4);
    }
}

// The JPEG scan budget is 24 one-component passes over the frame: eight
// scans of three components load, nine are refused (the table above).
TEST(hostile_files, jpeg_scans_up_to_the_budget_load)
{
    const temp_dir dir;
    const std::string path = write(dir, jpeg_of_scans(8));
    decoded_image image;
    bool loaded = false;
    const std::string out = captured([&] { loaded = load_image_file(path.c_str(), image); });
    EXPECT_TRUE(loaded) << out;
    EXPECT_EQ(image.width, 1024);
}

// A large image's PNG data may run at most 1 MiB past its scanlines: the
// tail stb_image would otherwise hold on to grows with the file, not the
// image.  1024 by 1024 grey is 1049600 bytes of scanlines.
TEST(hostile_files, large_png_tail_up_to_one_mib_loads_and_no_further)
{
    const temp_dir dir;
    constexpr int side = 1024;
    constexpr std::size_t tail_limit = std::size_t{1} << 20;
    std::string rows;
    for (int y = 0; y < side; ++y)
        rows += '\0' + std::string(side, static_cast<char>(y));
    for (const std::size_t tail : {tail_limit, tail_limit + 1}) {
        const std::string path = write(
            dir, png_from_scanlines(side, side, 8, 0, rows + std::string(tail, '\0'), false));
        decoded_image image;
        bool loaded = false;
        const std::string out = captured([&] { loaded = load_image_file(path.c_str(), image); });
        EXPECT_EQ(loaded, tail == tail_limit) << tail << " bytes of tail: " << out;
    }
}

// ---- meshes ----

struct mesh_result {
    int result = -1;
    std::string out;
    std::vector<mesh_vertex> vertices;
    std::vector<std::uint32_t> indices;
};

mesh_result load_mesh(const std::string& path)
{
    mesh_result m;
    run_without_blocking_on(path, [&] {
        m.out = captured([&] {
            m.result = load_obj_mesh(m.vertices, m.indices, path.c_str(), 1.0f, false, {1, 1});
        });
    });
    return m;
}

// One face line of the given number of corners around a convex polygon.
std::string polygon_obj(int corners)
{
    std::string text;
    for (int i = 0; i < corners; ++i) {
        const double angle = 6.283185307179586 * i / corners;
        text += "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
    }
    text += "vt 0 0\nf";
    for (int i = 1; i <= corners; ++i)
        text += " " + std::to_string(i) + "/1";
    return text + "\n";
}

const char* const triangle_obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/1 3/1\n";

// A square of quads, two triangles each, making the given number of
// triangles (an odd one last), all over the same four corners.
std::string triangles_obj(long triangles)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n";
    for (long t = 0; t + 2 <= triangles; t += 2)
        text += "f 1/1 2/1 3/1 4/1\n";
    return triangles % 2 != 0 ? text + "f 1/1 2/1 3/1\n" : text;
}

// A triangle and as many more position records as make the given total.
std::string attributes_obj(long attributes)
{
    std::string text = triangle_obj;
    for (long a = 4; a < attributes; ++a)
        text += "v 0 0 0\n";
    return text;
}

// Polygons of 256 corners each cost 65536 of the triangulation work.
constexpr int work_polygon_corners = 256;
constexpr long work_polygons_in_budget =
    max_triangulation_work / (work_polygon_corners * work_polygon_corners);

std::string polygons_obj(long polygons)
{
    std::string text = polygon_obj(work_polygon_corners);
    const std::string face = text.substr(text.rfind("f "));
    for (long p = 1; p < polygons; ++p)
        text += face;
    return text;
}

struct refused_mesh_case {
    const char* label;
    std::function<std::string(const temp_dir&)> make;
    // The message after "Loading failed!  ", given the path.
    std::function<std::string(const std::string&)> reason;
};

class refused_mesh : public testing::TestWithParam<refused_mesh_case> {};

TEST_P(refused_mesh, prints_the_failure_and_leaves_the_arrays_empty)
{
    const temp_dir dir;
    const std::string path = GetParam().make(dir);
    const mesh_result m = load_mesh(path);
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.out, "Loading failed!  " + GetParam().reason(path));
    EXPECT_TRUE(m.vertices.empty());
    EXPECT_TRUE(m.indices.empty());
}

std::string not_regular(const std::string& path) { return "Not a regular file [" + path + "]\n\n"; }

INSTANTIATE_TEST_SUITE_P(
    hostile_files, refused_mesh,
    testing::Values(
        refused_mesh_case{"directory", [](const temp_dir& d) { return make_directory(d.path("m.obj")); },
                          not_regular},
        refused_mesh_case{"fifo", [](const temp_dir& d) { return make_fifo(d.path("m.obj")); },
                          not_regular},
        refused_mesh_case{"device", [](const temp_dir&) { return std::string("/dev/zero"); },
                          not_regular},
        refused_mesh_case{"sparse_file_past_the_size_cap",
                          [](const temp_dir& d) {
                              return make_sparse_file(d.path("m.obj"), max_mesh_file_bytes + 1);
                          },
                          [](const std::string& path) {
                              return "File larger than " + std::to_string(max_mesh_file_bytes) +
                                     " bytes [" + path + "]\n\n";
                          }},
        refused_mesh_case{"face_of_100000_corners",
                          [](const temp_dir& d) { return d.write("m.obj", polygon_obj(100000)); },
                          [](const std::string& path) {
                              return "face of more than 500 corners at line 100002 in " + path + "\n\n";
                          }},
        refused_mesh_case{"face_one_corner_over_the_limit",
                          [](const temp_dir& d) {
                              return d.write("m.obj", polygon_obj(max_face_corners + 1));
                          },
                          [](const std::string& path) {
                              return "face of more than 500 corners at line 503 in " + path + "\n\n";
                          }},
        refused_mesh_case{"one_triangle_over_the_budget",
                          [](const temp_dir& d) {
                              return d.write("m.obj", triangles_obj(max_mesh_triangles + 1));
                          },
                          [](const std::string& path) {
                              return "more than 1000000 triangles at line 500006 in " + path +
                                     "\n\n";
                          }},
        refused_mesh_case{"one_attribute_record_over_the_budget",
                          [](const temp_dir& d) {
                              return d.write("m.obj", attributes_obj(max_mesh_attributes + 1));
                          },
                          [](const std::string& path) {
                              return "more than 3000000 v, vt and vn records at line 3000002 in " +
                                     path + "\n\n";
                          }},
        refused_mesh_case{"one_polygon_over_the_triangulation_budget",
                          [](const temp_dir& d) {
                              return d.write("m.obj", polygons_obj(work_polygons_in_budget + 1));
                          },
                          [](const std::string& path) {
                              return "polygons past 16777216 corners squared to triangulate at "
                                     "line 514 in " +
                                     path + "\n\n";
                          }}),
    [](const auto& info) { return std::string(info.param.label); });

struct harmless_mesh_case {
    const char* label;
    std::function<std::string(const temp_dir&)> make;
    std::size_t triangles;
};

class harmless_mesh : public testing::TestWithParam<harmless_mesh_case> {};

TEST_P(harmless_mesh, loads_what_the_game_uses_and_opens_nothing_else)
{
    const temp_dir dir;
    const std::string path = GetParam().make(dir);
    const mesh_result m = load_mesh(path);
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.out, "");
    EXPECT_EQ(m.indices.size(), 3 * GetParam().triangles);
}

INSTANTIATE_TEST_SUITE_P(
    hostile_files, harmless_mesh,
    testing::Values(
        harmless_mesh_case{"mtllib_names_a_device",
                           [](const temp_dir& d) {
                               return d.write("m.obj", "mtllib /dev/zero\n" + std::string(triangle_obj));
                           },
                           1},
        harmless_mesh_case{"mtllib_names_a_fifo",
                           [](const temp_dir& d) {
                               const std::string fifo = make_fifo(d.path("materials.mtl"));
                               return d.write("m.obj", "mtllib " + fifo + "\nusemtl stone\n" +
                                                           triangle_obj);
                           },
                           1},
        // A tag asks for 8192 values per count on a line of a few bytes.
        harmless_mesh_case{"ten_thousand_greedy_tags",
                           [](const temp_dir& d) {
                               std::string text = triangle_obj;
                               for (int i = 0; i < 10000; ++i)
                                   text += "t crease 8192/8192/8192\n";
                               return d.write("m.obj", text);
                           },
                           1},
        harmless_mesh_case{"skin_weight_with_an_absurd_joint",
                           [](const temp_dir& d) {
                               return d.write("m.obj", std::string(triangle_obj) + "vw 1 5e12 0.5\n");
                           },
                           1},
        harmless_mesh_case{"face_of_exactly_the_corner_limit",
                           [](const temp_dir& d) {
                               return d.write("m.obj", polygon_obj(max_face_corners));
                           },
                           max_face_corners - 2},
        harmless_mesh_case{"face_of_300_corners",
                           [](const temp_dir& d) { return d.write("m.obj", polygon_obj(300)); },
                           298},
        harmless_mesh_case{"exactly_the_triangle_budget",
                           [](const temp_dir& d) {
                               return d.write("m.obj", triangles_obj(max_mesh_triangles));
                           },
                           max_mesh_triangles},
        harmless_mesh_case{"exactly_the_attribute_budget",
                           [](const temp_dir& d) {
                               return d.write("m.obj", attributes_obj(max_mesh_attributes));
                           },
                           1},
        harmless_mesh_case{"exactly_the_triangulation_budget",
                           [](const temp_dir& d) {
                               return d.write("m.obj", polygons_obj(work_polygons_in_budget));
                           },
                           work_polygons_in_budget * (work_polygon_corners - 2)}),
    [](const auto& info) { return std::string(info.param.label); });

// A v, vt or vn record holding an exponent of ten digits, after the
// triangle: refused at its line, 6.
struct long_exponent_case {
    const char* label;
    const char* line;
};

class long_exponent : public testing::TestWithParam<long_exponent_case> {};

TEST_P(long_exponent, is_refused_at_its_line)
{
    const temp_dir dir;
    const std::string path = dir.write("m.obj", std::string(triangle_obj) + GetParam().line);
    const mesh_result m = load_mesh(path);
    EXPECT_EQ(m.result, 1);
    EXPECT_EQ(m.out, "Loading failed!  exponent of more than 9 digits at line 6 in " + path + "\n\n");
    EXPECT_TRUE(m.indices.empty());
}

INSTANTIATE_TEST_SUITE_P(
    hostile_files, long_exponent,
    testing::Values(long_exponent_case{"overflowing_an_int_in_a_position", "v 0e21474836482 0 0\n"},
                    long_exponent_case{"in_a_texture_coordinate", "vt 0 1E-1234567890\n"},
                    long_exponent_case{"in_an_indented_normal", " \tvn 0 0 1e+1234567890\n"},
                    // The parser takes '#' for a comment only first on a line.
                    long_exponent_case{"after_a_hash_in_a_position", "v 0 0 0 # 1e1234567890\n"}),
    [](const auto& info) { return std::string(info.param.label); });

std::string face_line(int corners)
{
    std::string line = "f";
    for (int i = 0; i < corners; ++i)
        line += " 1/1";
    return line + "\n";
}

// A line after the triangle that the parser never reads, or reads only up
// to a NUL byte: comments and the statements made comments.  The checks
// skip what the parser skips, so the triangle loads whatever such a line
// seems to hold.
struct unread_text_case {
    const char* label;
    std::string line;
};

class unread_text : public testing::TestWithParam<unread_text_case> {};

TEST_P(unread_text, is_never_checked)
{
    const temp_dir dir;
    const mesh_result m = load_mesh(dir.write("m.obj", triangle_obj + GetParam().line));
    EXPECT_EQ(m.result, 0);
    EXPECT_EQ(m.out, "");
    EXPECT_EQ(m.indices.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    hostile_files, unread_text,
    testing::Values(
        unread_text_case{"comment_like_a_long_exponent", "# scan_e12345678901 export\n"},
        unread_text_case{"indented_comment_like_a_long_exponent", " \t#e-12345678901\n"},
        unread_text_case{"object_name_like_a_long_exponent", "o scan_e12345678901\n"},
        unread_text_case{"group_name_like_a_long_exponent", "g part_E+12345678901\n"},
        unread_text_case{"material_name_like_a_long_exponent", "usemtl e12345678901\n"},
        unread_text_case{"long_exponent_past_a_nul_in_a_position",
                         std::string("v 0 0 0\0 1e12345678901\n", 23)},
        unread_text_case{"comment_like_a_face_past_the_corner_limit",
                         "# " + face_line(max_face_corners + 1)},
        unread_text_case{"line_statement_past_the_corner_limit",
                         "l" + face_line(max_face_corners + 1).substr(1)}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- shader sources ----

class shader_buffer_test : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(allocate_shader_buffer()); }
    void TearDown() override { free_shader_buffer(); }
};

// Every kind of file goes through the same open and the same one read of
// at most the buffer's size; what that read gets decides the message.
struct refused_shader_case {
    const char* label;
    std::function<std::string(const temp_dir&)> make;
    std::function<std::string(const std::string&)> message;
    bool silent_writer = false;  // a writer holds the FIFO open, writing nothing
};

class refused_shader : public shader_buffer_test,
                       public testing::WithParamInterface<refused_shader_case> {};

TEST_P(refused_shader, prints_its_failure_and_reads_nothing_else)
{
    const temp_dir dir;
    const std::string path = GetParam().make(dir);
    std::optional<silent_fifo_writer> writer;
    if (GetParam().silent_writer)
        writer.emplace(path);
    bool read = true;
    std::string out;
    run_without_blocking_on(
        path, [&] { out = captured([&] { read = read_shader_source(path.c_str()); }); },
        [&] {
            if (writer)
                writer->close();
        });
    EXPECT_FALSE(read);
    EXPECT_EQ(out, GetParam().message(path));
}

std::string not_found(const std::string& path) { return "File not found:  " + path + "\n"; }

std::string read_nothing(const std::string&)
{
    return red + "File read problem, read 0 bytes" + reset + "\n";
}

std::string too_long(const std::string& path)
{
    return red + "Buffer Length of 100000 bytes Inadequate for File " + path + "\n" + reset;
}

INSTANTIATE_TEST_SUITE_P(
    hostile_files, refused_shader,
    testing::Values(
        refused_shader_case{"missing", [](const temp_dir& d) { return d.path("s.glsl"); },
                            not_found},
        refused_shader_case{"inside_a_missing_directory",
                            [](const temp_dir& d) { return d.path("absent/s.glsl"); }, not_found},
        // A directory opens, and its read fails with EISDIR: 0 bytes.
        refused_shader_case{"directory",
                            [](const temp_dir& d) { return make_directory(d.path("s.glsl")); },
                            read_nothing},
        refused_shader_case{"empty_file", [](const temp_dir& d) { return d.write("s.glsl", ""); },
                            read_nothing},
        // No writer: the read finds the end at once.
        refused_shader_case{"fifo", [](const temp_dir& d) { return make_fifo(d.path("s.glsl")); },
                            read_nothing},
        // A writer that has not written: the read finds no data yet (EAGAIN)
        // instead of waiting for it.
        refused_shader_case{"fifo_with_a_silent_writer",
                            [](const temp_dir& d) { return make_fifo(d.path("s.glsl")); },
                            read_nothing, true},
        refused_shader_case{"empty_device",
                            [](const temp_dir&) { return std::string("/dev/null"); },
                            read_nothing},
        // An endless device fills the buffer in its one read.
        refused_shader_case{"endless_device",
                            [](const temp_dir&) { return std::string("/dev/zero"); }, too_long},
        refused_shader_case{"exactly_the_buffer_size",
                            [](const temp_dir& d) {
                                return d.write("s.glsl", std::string(SHADER_BUFFER_SIZE, 'x'));
                            },
                            too_long},
        // Only the buffer's worth is ever read, however large the file.
        refused_shader_case{"sparse_file_of_4_gib",
                            [](const temp_dir& d) {
                                return make_sparse_file(d.path("s.glsl"), std::uintmax_t{1} << 32);
                            },
                            too_long}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
