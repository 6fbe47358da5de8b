// test_images.cpp - the one translation unit that compiles stb_image_write.
#include "test_images.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

std::string png_bytes(int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    std::string out;
    stbi_write_png_to_func(append, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

std::string jpg_bytes(int width, int height, int channels, const std::vector<unsigned char>& pixels)
{
    std::string out;
    stbi_write_jpg_to_func(append, &out, width, height, channels, pixels.data(), 95);
    return out;
}

std::vector<unsigned char> quarter_image(int size, rgb corner, rgb rest)
{
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const rgb c = (x < size / 2 && y < size / 2) ? corner : rest;
            pixels.insert(pixels.end(), {c.r, c.g, c.b});
        }
    return pixels;
}
