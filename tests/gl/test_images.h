// test_images.h - image fixtures encoded in memory with stb_image_write.
#pragma once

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
