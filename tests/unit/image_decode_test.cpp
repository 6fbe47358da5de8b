// image_decode_test.cpp - the checks in front of stb_image let every image
// the game ships, every kind of PNG and JPEG in the fuzz seeds, and large
// and 16-bit images made here, through to exactly the pixels Debian's
// stb_image alone makes of them.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "../gl/test_images.h"
#include "render/image_decode.h"
#include "stock_stb_image.h"

namespace {

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> images_in(const std::filesystem::path& dir)
{
    std::vector<std::filesystem::path> images;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".png" || ext == ".jpg")
            images.push_back(entry.path());
    }
    return images;
}

// The reference is the system's stb_image unchanged, so this also holds
// the game's guarded copy of it to the same pixels.
void expect_same_pixels_as_stb(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const stock_image plain = stock_stb_load(data, bytes.size());
    ASSERT_NE(plain.pixels, nullptr);
    decoded_image image;
    ASSERT_TRUE(decode_image(data, bytes.size(), image));
    EXPECT_EQ(image.width, plain.width);
    EXPECT_EQ(image.height, plain.height);
    EXPECT_TRUE(std::equal(plain.pixels.get(),
                           plain.pixels.get() + static_cast<std::size_t>(plain.width) * plain.height * 4,
                           image.pixels.get()));
}

class same_pixels : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(same_pixels, as_stb_image_alone) { expect_same_pixels_as_stb(read_bytes(GetParam())); }

std::string test_name(const testing::TestParamInfo<std::filesystem::path>& info)
{
    std::string name = info.param.parent_path().filename().string() + "_" +
                       info.param.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(game_images, same_pixels, testing::ValuesIn(images_in(FPS_ASSET_DIR)),
                         test_name);
INSTANTIATE_TEST_SUITE_P(fuzz_seeds, same_pixels,
                         testing::ValuesIn(images_in(FPS_IMAGE_SEED_DIR)), test_name);

// A smooth pattern with detail in every channel, so a JPEG keeps real
// coefficients in every block.
std::vector<unsigned char> pattern(int width, int height, int channels, int bytes_per_sample)
{
    std::vector<unsigned char> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * channels * bytes_per_sample);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels * bytes_per_sample; ++c)
                pixels.push_back(static_cast<unsigned char>(x * (c + 1) + y * (3 - c % 3) + x * y / 64));
    return pixels;
}

// The largest JPEG allowed, decoded once for the whole test binary's use.
TEST(large_images, jpeg_of_4096_by_4096_same_as_stb_image)
{
    constexpr int side = 4096;
    expect_same_pixels_as_stb(jpg_bytes(side, side, 3, pattern(side, side, 3, 1)));
}

// 16-bit PNGs of every colour type that has them (grey, grey and alpha,
// RGB, RGBA), with a different row filter on each row.
class sixteen_bit_png : public testing::TestWithParam<int> {};

TEST_P(sixteen_bit_png, same_as_stb_image)
{
    constexpr int width = 300;
    constexpr int height = 200;
    const int colour = GetParam();
    const int channels = colour == 0 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4;
    const std::vector<unsigned char> samples = pattern(width, height, channels, 2);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * channels * 2;
    std::string rows;
    for (int y = 0; y < height; ++y) {
        rows += static_cast<char>(y % 5);
        rows.append(reinterpret_cast<const char*>(samples.data()) + y * row_bytes, row_bytes);
    }
    expect_same_pixels_as_stb(png_from_scanlines(width, height, 16, colour, rows, true));
}

INSTANTIATE_TEST_SUITE_P(large_images, sixteen_bit_png, testing::Values(0, 4, 2, 6),
                         [](const auto& info) { return "colour_type_" + std::to_string(info.param); });

}  // namespace
