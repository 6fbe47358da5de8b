// image_check.cpp - walks PNG chunks and JPEG markers before decoding.
#include "render/image_check.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <stb_image.h>

namespace {

constexpr std::array<unsigned char, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t png_ihdr_length = 13;
constexpr std::uint32_t png_max_chunk_length = 0x7fffffffu;
// Data past the image's scanlines that a PNG may inflate to: as much again
// for a small image, at most 1 MiB for a large one.  stb_image doubles its
// buffer for any tail, but only the pages it writes cost memory.
constexpr std::size_t png_max_tail_bytes = std::size_t{1} << 20;

constexpr unsigned char jpeg_marker = 0xff;
constexpr unsigned char jpeg_soi = 0xd8;
constexpr unsigned char jpeg_eoi = 0xd9;
constexpr unsigned char jpeg_sos = 0xda;
constexpr unsigned char jpeg_dht = 0xc4;
constexpr unsigned char jpeg_dqt = 0xdb;
constexpr unsigned char jpeg_sof_baseline = 0xc0;
constexpr unsigned char jpeg_sof_extended = 0xc1;
constexpr unsigned char jpeg_sof_progressive = 0xc2;
constexpr unsigned char jpeg_tem = 0x01;
constexpr unsigned char jpeg_rst0 = 0xd0;
constexpr unsigned char jpeg_rst7 = 0xd7;
constexpr int jpeg_code_lengths = 16;
constexpr int jpeg_max_huffman_codes = 256;
// Scans may together visit as many component blocks as this many passes of
// one component over the frame itself.  A progressive colour JPEG from
// libjpeg takes 14 (ten scans, two of them over three components).
constexpr long jpeg_max_scan_passes = 24;
// Blocks are visited in whole MCUs, up to 4 by 4 blocks of 8 pixels: a
// frame costs as much as its size rounded up to that.
constexpr long jpeg_max_mcu_side = 32;

std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

std::size_t be16(const unsigned char* p) { return (std::size_t{p[0]} << 8) | p[1]; }

// ---- PNG ----

struct png_header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int depth = 0;
    int colour = 0;
    bool interlaced = false;
};

// Samples per pixel for each legal colour type and bit depth, 0 if illegal.
int png_channels(int colour, int depth)
{
    const bool any_depth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    const bool deep = depth == 8 || depth == 16;
    switch (colour) {
    case 0: return any_depth ? 1 : 0;
    case 2: return deep ? 3 : 0;
    case 3: return any_depth && depth != 16 ? 1 : 0;
    case 4: return deep ? 2 : 0;
    case 6: return deep ? 4 : 0;
    default: return 0;
    }
}

// Bytes the filtered scanlines of one (sub)image take: a filter byte per row.
std::size_t png_scanline_bytes(std::size_t width, std::size_t height, int bits_per_pixel)
{
    if (width == 0 || height == 0)
        return 0;
    return height * (1 + (width * static_cast<std::size_t>(bits_per_pixel) + 7) / 8);
}

// What the IDAT stream must inflate to: one image, or the seven Adam7 passes.
std::size_t png_raw_bytes(const png_header& h)
{
    const int bits = png_channels(h.colour, h.depth) * h.depth;
    if (!h.interlaced)
        return png_scanline_bytes(h.width, h.height, bits);
    static constexpr int x_start[7] = {0, 4, 0, 2, 0, 1, 0};
    static constexpr int y_start[7] = {0, 0, 4, 0, 2, 0, 1};
    static constexpr int x_step[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int y_step[7] = {8, 8, 8, 4, 4, 2, 2};
    std::size_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const std::size_t w = (h.width + x_step[p] - 1 - x_start[p]) / x_step[p];
        const std::size_t hgt = (h.height + y_step[p] - 1 - y_start[p]) / y_step[p];
        if (h.width > static_cast<std::uint32_t>(x_start[p]) &&
            h.height > static_cast<std::uint32_t>(y_start[p]))
            total += png_scanline_bytes(w, hgt, bits);
    }
    return total;
}

bool read_png_header(const unsigned char* d, std::size_t length, png_header& h)
{
    if (length != png_ihdr_length)
        return false;
    h.width = be32(d);
    h.height = be32(d + 4);
    h.depth = d[8];
    h.colour = d[9];
    const bool standard_methods = d[10] == 0 && d[11] == 0 && d[12] <= 1;
    h.interlaced = d[12] == 1;
    return h.width > 0 && h.height > 0 && standard_methods && png_channels(h.colour, h.depth) > 0;
}

// The zlib stream must inflate to at least the scanlines the header implies
// and at most a short tail more: stb_image accepts trailing data (such files
// exist), but would grow its buffer for as long as a stream runs.  The
// buffer is left uninitialised, so a short stream touches only what it fills.
bool png_data_fits(const png_header& h, const std::vector<unsigned char>& idat)
{
    const std::size_t expected = png_raw_bytes(h);
    const std::size_t limit = expected + std::min(expected, png_max_tail_bytes);
    const std::unique_ptr<char[]> out(new char[limit]);
    const int got = stbi_zlib_decode_buffer(out.get(), static_cast<int>(limit),
                                            reinterpret_cast<const char*>(idat.data()),
                                            static_cast<int>(idat.size()));
    return got >= 0 && static_cast<std::size_t>(got) >= expected;
}

bool png_ok(const unsigned char* data, std::size_t size, long max_pixels)
{
    std::size_t at = png_signature.size();
    png_header header;
    bool have_header = false;
    std::vector<unsigned char> idat;
    while (size - at >= 12) {
        const std::uint32_t length = be32(data + at);
        const unsigned char* type = data + at + 4;
        const unsigned char* body = data + at + 8;
        if (length > png_max_chunk_length || length > size - at - 12)
            return false;
        if (!have_header) {
            if (std::memcmp(type, "IHDR", 4) != 0 || !read_png_header(body, length, header))
                return false;
            if (header.width > static_cast<unsigned long>(max_pixels) / header.height)
                return false;
            have_header = true;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.insert(idat.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return !idat.empty() && png_data_fits(header, idat);
        }
        at += 12 + length;
    }
    return false;
}

// ---- JPEG ----

// stb_image does not clear its decoder state, so a scan that uses a Huffman
// or quantisation table no segment defined would read stale heap memory:
// the walk tracks which tables exist.
struct jpeg_state {
    bool huffman_defined[2][4] = {};  // [DC, AC][slot]
    bool quant_defined[4] = {};
    bool have_frame = false;
    bool progressive = false;
    long frame_area = 0;  // in whole MCUs of the largest size
    long scan_work = 0;   // frame area times components, summed over scans
    int component_count = 0;
    int component_id[4] = {};
    int component_quant[4] = {};
};

// Every table in one DHT segment: class and slot in range, at most 256
// codes, all symbols inside the segment.
bool read_dht(const unsigned char* body, std::size_t length, jpeg_state& state)
{
    std::size_t at = 0;
    while (at < length) {
        if (length - at < 1 + jpeg_code_lengths)
            return false;
        const int table_class = body[at] >> 4;
        const int slot = body[at] & 15;
        if (table_class > 1 || slot > 3)
            return false;
        int codes = 0;
        for (int i = 0; i < jpeg_code_lengths; ++i)
            codes += body[at + 1 + static_cast<std::size_t>(i)];
        if (codes > jpeg_max_huffman_codes)
            return false;
        at += 1 + jpeg_code_lengths + static_cast<std::size_t>(codes);
        state.huffman_defined[table_class][slot] = true;
    }
    return at == length;
}

bool read_dqt(const unsigned char* body, std::size_t length, jpeg_state& state)
{
    std::size_t at = 0;
    while (at < length) {
        const int precision = body[at] >> 4;
        const int slot = body[at] & 15;
        const std::size_t table_bytes = precision == 0 ? 64 : 128;
        if (precision > 1 || slot > 3 || length - at < 1 + table_bytes)
            return false;
        state.quant_defined[slot] = true;
        at += 1 + table_bytes;
    }
    return true;
}

long round_up_to_mcu(std::size_t side)
{
    return (static_cast<long>(side) + jpeg_max_mcu_side - 1) / jpeg_max_mcu_side *
           jpeg_max_mcu_side;
}

bool read_sof(unsigned char marker, const unsigned char* body, std::size_t length,
              long max_pixels, jpeg_state& state)
{
    if (state.have_frame || length < 6)
        return false;
    const int count = body[5];
    if (count < 1 || count > 4 || length != 6 + 3 * static_cast<std::size_t>(count))
        return false;
    const std::size_t height = be16(body + 1);
    const std::size_t width = be16(body + 3);
    if (static_cast<long>(width * height) > max_pixels)
        return false;
    state.have_frame = true;
    state.progressive = marker == jpeg_sof_progressive;
    state.frame_area = round_up_to_mcu(width) * round_up_to_mcu(height);
    state.component_count = count;
    for (int c = 0; c < count; ++c) {
        state.component_id[c] = body[6 + 3 * c];
        state.component_quant[c] = body[8 + 3 * c];
        if (state.component_quant[c] > 3)
            return false;
    }
    return true;
}

// A scan may only use tables defined before it, for components of the frame.
// Each scan makes stb_image visit every block of its components, however
// few bytes it has, so the scans' total work is capped in proportion to the
// frame: a small image cannot cost what a large one may.
bool read_sos(const unsigned char* body, std::size_t length, jpeg_state& state)
{
    if (!state.have_frame || length < 1)
        return false;
    const std::size_t count = body[0];
    if (count < 1 || length != 4 + 2 * count)
        return false;
    state.scan_work += state.frame_area * static_cast<long>(count);
    if (state.scan_work > jpeg_max_scan_passes * state.frame_area)
        return false;
    for (int c = 0; c < state.component_count; ++c)
        if (!state.quant_defined[state.component_quant[c]])
            return false;
    const int spectral_start = body[1 + 2 * count];
    const int approximation_high = body[3 + 2 * count] >> 4;
    const bool needs_dc = !state.progressive || (spectral_start == 0 && approximation_high == 0);
    const bool needs_ac = !state.progressive || spectral_start > 0;
    for (std::size_t c = 0; c < count; ++c) {
        const int id = body[1 + 2 * c];
        const int dc = body[2 + 2 * c] >> 4;
        const int ac = body[2 + 2 * c] & 15;
        bool in_frame = false;
        for (int f = 0; f < state.component_count; ++f)
            in_frame = in_frame || state.component_id[f] == id;
        if (!in_frame || dc > 3 || ac > 3 || (needs_dc && !state.huffman_defined[0][dc]) ||
            (needs_ac && !state.huffman_defined[1][ac]))
            return false;
    }
    return true;
}

bool read_segment(unsigned char marker, const unsigned char* body, std::size_t length,
                  long max_pixels, jpeg_state& state)
{
    switch (marker) {
    case jpeg_dht: return read_dht(body, length, state);
    case jpeg_dqt: return read_dqt(body, length, state);
    case jpeg_sos: return read_sos(body, length, state);
    case jpeg_sof_baseline:
    case jpeg_sof_extended:
    case jpeg_sof_progressive: return read_sof(marker, body, length, max_pixels, state);
    default: return true;
    }
}

// Index of the first marker after entropy-coded data starting at 'at':
// 0xFF followed by a byte that is neither a stuffed zero nor a restart.
std::size_t skip_entropy_data(const unsigned char* data, std::size_t size, std::size_t at)
{
    for (; at + 1 < size; ++at) {
        if (data[at] != jpeg_marker)
            continue;
        const unsigned char next = data[at + 1];
        if (next != 0 && next != jpeg_marker && (next < jpeg_rst0 || next > jpeg_rst7))
            return at;
    }
    return size;
}

bool jpeg_ok(const unsigned char* data, std::size_t size, long max_pixels)
{
    jpeg_state state;
    std::size_t at = 2;
    for (;;) {
        if (at >= size || data[at] != jpeg_marker)
            return false;
        while (at < size && data[at] == jpeg_marker)
            ++at;  // fill bytes
        if (at >= size)
            return false;
        const unsigned char marker = data[at++];
        if (marker == jpeg_eoi)
            return state.have_frame;
        if (marker == jpeg_tem || (marker >= jpeg_rst0 && marker <= jpeg_rst7))
            continue;
        if (size - at < 2)
            return false;
        const std::size_t length = be16(data + at);
        if (length < 2 || length > size - at ||
            !read_segment(marker, data + at + 2, length - 2, max_pixels, state))
            return false;
        at += length;
        if (marker == jpeg_sos)
            at = skip_entropy_data(data, size, at);
    }
}

}  // namespace

image_format sniff_image_format(const unsigned char* data, std::size_t size)
{
    if (size >= png_signature.size() &&
        std::memcmp(data, png_signature.data(), png_signature.size()) == 0)
        return image_format::png;
    if (size >= 3 && data[0] == jpeg_marker && data[1] == jpeg_soi && data[2] == jpeg_marker)
        return image_format::jpeg;
    return image_format::other;
}

bool image_structure_ok(const unsigned char* data, std::size_t size, long max_pixels)
{
    switch (sniff_image_format(data, size)) {
    case image_format::png: return png_ok(data, size, max_pixels);
    case image_format::jpeg: return jpeg_ok(data, size, max_pixels);
    default: return false;
    }
}
