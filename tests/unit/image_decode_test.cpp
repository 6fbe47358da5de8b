// image_decode_test.cpp - the checks in front of stb_image let every image
// the game ships, and every kind of PNG and JPEG in the fuzz seeds, through
// to exactly the pixels stb_image alone makes of them.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "render/image_decode.h"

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

class same_pixels : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(same_pixels, as_stb_image_alone)
{
    const std::string bytes = read_bytes(GetParam());
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    int width = 0, height = 0, channels = 0;
    stbi_uc* plain = stbi_load_from_memory(data, static_cast<int>(bytes.size()), &width, &height,
                                           &channels, 4);
    ASSERT_NE(plain, nullptr) << stbi_failure_reason();
    decoded_image image;
    ASSERT_TRUE(decode_image(data, bytes.size(), image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_TRUE(std::equal(plain, plain + static_cast<std::size_t>(width) * height * 4,
                           image.pixels.get()));
    stbi_image_free(plain);
}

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

}  // namespace
