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
// pixel is decoded: 4096 by 4096, the largest texture size in everyday use.
// The README lists what the worst images of this size cost to decode.
inline constexpr long max_image_pixels = 4096L * 4096L;

// Largest image file read at all.  A 4096 by 4096 16-bit RGBA PNG that does
// not compress is 134.2 MB of scanlines plus block and chunk headers; this
// leaves about 2 MB over that for metadata.
inline constexpr std::size_t max_image_file_bytes = std::size_t{130} << 20;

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
