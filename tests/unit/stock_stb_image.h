// stock_stb_image.h - Debian's stb_image exactly as shipped, without the
// guards the game compiles into its copy: the reference a valid image's
// pixels must match.
#pragma once

#include <cstddef>
#include <memory>

struct stock_image {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, nullptr};  // RGBA
};

// Decodes to four channels as the game asks; pixels null on failure.
stock_image stock_stb_load(const unsigned char* data, std::size_t size);
