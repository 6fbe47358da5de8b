// test_images.h - image fixtures encoded in memory with stb_image_write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct rgb {
    unsigned char r, g, b;
};

// Encoded files of `channels` bytes per pixel, rows top first.
std::string png_bytes(int width, int height, int channels, const std::vector<unsigned char>& pixels);
std::string jpg_bytes(int width, int height, int channels, const std::vector<unsigned char>& pixels);

// A square RGB image whose top-left quarter is `corner` and the rest `rest`:
// two colours that show any flip or turn of the image.
std::vector<unsigned char> quarter_image(int size, rgb corner, rgb rest);

// The CRC-32 of PNG chunks.
std::uint32_t crc32(const std::string& bytes);
// Writes the low `count` bytes of value big-endian at `at`.
void put_be(std::string& bytes, std::size_t at, std::uint32_t value, int count);
// A PNG chunk: length, type, body and CRC.
std::string png_chunk(const std::string& type, const std::string& body);
// A real PNG whose header then claims other dimensions, CRC mended, so only
// the size claim is wrong.
std::string png_claiming(std::uint32_t width, std::uint32_t height);

// A PNG of any bit depth and colour type from its raw image data: rows of a
// filter byte and the row's bytes, plus any tail the stream should carry
// past them.  The zlib stream is compressed or, for the largest file a size
// can make, stored.
std::string png_from_scanlines(int width, int height, int depth, int colour,
                               const std::string& scanlines, bool compress);
