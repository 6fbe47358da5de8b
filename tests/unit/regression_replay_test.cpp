// regression_replay_test.cpp - every input the fuzz targets ever crashed on
// (fuzz/regressions/), replayed through the real loaders of the default
// build.  Each must come back with a clean result: its loader's failure
// message and untouched output, or, where the fix was to ignore what the
// game never uses or a raised cap made the input ordinary, a load (every
// index naming a vertex, or an image of some size).  A file in the
// directory without a row here fails the run.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/image_decode.h"
#include "render/obj_mesh.h"

namespace {

const std::string regression_dir = FPS_REGRESSION_DIR;

struct regression {
    const char* file;
    bool refused;
    const char* found;  // what the fuzzer saw, for whoever reads a failure
};

void PrintTo(const regression& r, std::ostream* out) { *out << r.file; }

const std::vector<regression> regressions = {
    {"jpeg_scan_uses_undefined_huffman_table.jpg", true,
     "stb_image read a Huffman table no segment defined (out-of-bounds index)"},
    // Within the 4096 by 4096 pixel cap its four scans are an ordinary cost,
    // and stb_image refuses their Huffman data quickly.  Its refinement scans
    // read coefficients no DC scan set: with them zeroed, the answer no
    // longer depends on what the allocator handed out (it did per build).
    {"jpeg_progressive_scans_over_a_large_frame.jpg", true,
     "four scans over 9232 by 249 pixels took over 10 s in the fuzzing build"},
    // The bit reader now stops at the bits there, and the scan's next code
    // is then refused as corrupt.
    {"jpeg_entropy_data_ends_mid_block.jpg", true,
     "a 64 by 263 baseline scan ran out of bits mid-block; stb_image's bit count went "
     "negative and the next refill shifted by 32 (UBSan)"},
    {"png_header_pixels_overflow.png", true,
     "the pixel cap's own width * height overflowed a long"},
    // Skin weights are now comments to the parser; the rest of the file loads.
    {"obj_vertex_weight_joint_overflow.obj", false,
     "the parser turned a skin weight's joint 5.5e12 into an int (UBSan)"},
};

std::string captured(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

class replay : public testing::TestWithParam<regression> {};

TEST_P(replay, loader_gives_a_clean_result)
{
    const std::string path = regression_dir + "/" + GetParam().file;
    SCOPED_TRACE(GetParam().found);
    ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path;
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".obj") {
        std::vector<mesh_vertex> vertices;
        std::vector<std::uint32_t> indices;
        int result = -1;
        const std::string out = captured([&] {
            result = load_obj_mesh(vertices, indices, path.c_str(), 1.0f, false, {1, 1});
        });
        if (GetParam().refused) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(out.rfind("Loading failed!  ", 0), 0u) << out;
            EXPECT_TRUE(vertices.empty());
            EXPECT_TRUE(indices.empty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(out, "");
            EXPECT_EQ(indices.size() % 3, 0u);
            for (const std::uint32_t index : indices)
                EXPECT_LT(index, vertices.size());
        }
    } else {
        decoded_image image;
        bool loaded = false;
        const std::string out = captured([&] { loaded = load_image_file(path.c_str(), image); });
        if (GetParam().refused) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(out, "\x1b[0;31mImage failed to load:  " + path + "\n\x1b[1;0m");
            EXPECT_EQ(image.pixels, nullptr);
        } else {
            EXPECT_TRUE(loaded) << out;
            EXPECT_NE(image.pixels, nullptr);
            EXPECT_GT(image.width, 0);
            EXPECT_GT(image.height, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(fuzz_regressions, replay, testing::ValuesIn(regressions),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST(fuzz_regressions, every_kept_input_has_a_row)
{
    for (const auto& entry : std::filesystem::directory_iterator(regression_dir)) {
        const std::string name = entry.path().filename().string();
        const bool listed = std::any_of(regressions.begin(), regressions.end(),
                                        [&](const regression& r) { return name == r.file; });
        EXPECT_TRUE(listed) << name << " has no row in the replay table";
    }
}

}  // namespace
