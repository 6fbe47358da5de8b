// test_images.cpp - the one translation unit that compiles stb_image_write.
#include "test_images.h"

#include <algorithm>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Builds PNG and JPEG files as strings in memory, either by letting stb_image_write encode pixels
// or by joining PNG chunks by hand. The stb writers pass their output to a callback that appends
// it to the caller's string, so no file on disk is involved. Patched and hand-built PNGs share one
// big-endian writer and one CRC function, and each checksum is computed only once the bytes it
// covers are final.
void append(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

std::uint32_t adler32(const std::string& bytes)
{
    std::uint32_t a = 1, b = 0;
    // Reducing both sums at every byte keeps them below 65521, so neither overflows and b fits the
    // upper 16 bits. The single byte 'a' (97) gives a = 98, b = 98 and the result 0x00620062.
    for (const char c : bytes) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A zlib stream of stored blocks, the most a stream can take for its data.
std::string stored_zlib(const std::string& raw)
{
    constexpr std::size_t max_block = 65535;
    std::string out = "\x78\x01";
    std::size_t at = 0;
    // The body runs at least once, so empty input still yields the final block a stream must have.
    // 70000 bytes become blocks of 65535 and 4465, with only the second marked last.
    do {
        const std::size_t length = std::min(max_block, raw.size() - at);
        const bool last = at + length == raw.size();
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(length & 0xff);
        out += static_cast<char>(length >> 8);
        // The length is repeated as its complement, low byte first: length 5 is written 05 00 fa
        // ff.
        out += static_cast<char>(~length & 0xff);
        out += static_cast<char>((~length >> 8) & 0xff);
        out.append(raw, at, length);
        at += length;
    } while (at < raw.size());
    out += std::string(4, '\0');
    put_be(out, out.size() - 4, adler32(raw), 4);
    return out;
}

std::string compressed_zlib(const std::string& raw)
{
    int length = 0;
    std::string copy = raw;
    unsigned char* zlib = stbi_zlib_compress(reinterpret_cast<unsigned char*>(copy.data()),
                                             static_cast<int>(copy.size()), &length, 8);
    std::string out(reinterpret_cast<const char*>(zlib), static_cast<std::size_t>(length));
    // The string holds its own copy by now, so the encoder's buffer can go back through stb's own
    // free macro.
    STBIW_FREE(zlib);
    return out;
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
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, which applies
        // the polynomial without a branch.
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
    // The CRC covers the type and the 13-byte body, 17 bytes from offset 12, and sits right after
    // them at 29. It has to follow both size writes.
    put_be(png, 29, crc32(png.substr(12, 17)), 4);
    return png;
}

std::string png_chunk(const std::string& type, const std::string& body)
{
    std::string chunk(4, '\0');
    put_be(chunk, 0, static_cast<std::uint32_t>(body.size()), 4);
    chunk += type + body + std::string(4, '\0');
    put_be(chunk, chunk.size() - 4, crc32(type + body), 4);
    return chunk;
}

std::string png_from_scanlines(int width, int height, int depth, int colour,
                               const std::string& scanlines, bool compress)
{
    // The last three bytes stay zero: standard compression, standard filtering, no interlacing.
    std::string header(13, '\0');
    put_be(header, 0, static_cast<std::uint32_t>(width), 4);
    put_be(header, 4, static_cast<std::uint32_t>(height), 4);
    header[8] = static_cast<char>(depth);
    header[9] = static_cast<char>(colour);
    return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", header) +
           png_chunk("IDAT", compress ? compressed_zlib(scanlines) : stored_zlib(scanlines)) +
           png_chunk("IEND", "");
}
