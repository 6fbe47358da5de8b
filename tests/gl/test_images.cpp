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

std::uint32_t crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put_be(std::string& bytes, std::size_t at, std::uint32_t value, int count)
{
    for (int k = 0; k < count; ++k)
        bytes[at + static_cast<std::size_t>(k)] =
            static_cast<char>(value >> (8 * (count - 1 - k)));
}

std::string png_claiming(std::uint32_t width, std::uint32_t height)
{
    std::string png = png_bytes(2, 2, 3, std::vector<unsigned char>(2 * 2 * 3, 0x80));
    // Signature (8), IHDR length (4) and type (4), then width and height.
    put_be(png, 16, width, 4);
    put_be(png, 20, height, 4);
    put_be(png, 29, crc32(png.substr(12, 17)), 4);
    return png;
}
