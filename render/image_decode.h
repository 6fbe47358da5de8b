// image_decode.h - image files to 8-bit RGBA pixels, without OpenGL: the
// bounded read, the format and size checks, and the stb_image decode.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

// Largest width or height accepted; larger claims are treated as corrupt
// rather than trusted with a huge allocation.
inline constexpr int max_image_dimension = 16384;

// Largest width times height accepted, checked on the header before any
// pixel is decoded: 1024 by 1024, 16 times the game's largest image.  With
// it no image costs more than about 100 MB or half a second to decode.
inline constexpr long max_image_pixels = 1024L * 1024L;

// Largest image file read at all; the game's largest is about 110 KB.
inline constexpr std::size_t max_image_file_bytes = std::size_t{8} << 20;

struct free_pixels {
    void operator()(unsigned char* pixels) const { std::free(pixels); }
};

// Rows top to bottom, 4 bytes per texel, alpha 255 where the file has none.
struct decoded_image {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, free_pixels> pixels;
};

// Decodes PNG or JPEG bytes; false, with the image left empty, for any other
// format, a malformed file, or a header beyond the limits above.
bool decode_image(const unsigned char* data, std::size_t size, decoded_image& image);

// Reads the regular file at path (never blocking, never past the file cap)
// and decodes it; on failure prints the red "Image failed to load" message.
bool load_image_file(const char* path, decoded_image& image);
