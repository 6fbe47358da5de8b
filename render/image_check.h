// image_check.h - a structural check of PNG and JPEG bytes that runs before
// stb_image sees them.  It refuses every other format and the malformed
// structures stb_image's decoders do not survive or that make them work
// without bound: JPEG Huffman tables of more than 256 codes or never
// defined, endless scans; PNG data that inflates far past the image's size.
#pragma once

#include <cstddef>

enum class image_format { other, png, jpeg };

// The format named by the file's first bytes; only PNG and JPEG count.
image_format sniff_image_format(const unsigned char* data, std::size_t size);

// True when the bytes are a well-formed file of the format sniffed, down to
// the level stb_image trusts without checking.  A PNG or JPEG header
// claiming more than max_pixels pixels is refused before anything is
// decoded; PNG data may inflate only a little past the image's scanlines,
// and JPEG scans may together cost only a bounded multiple of the frame.
bool image_structure_ok(const unsigned char* data, std::size_t size, long max_pixels);
