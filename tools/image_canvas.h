// image_canvas.h - an 8-bit RGB image for the asset generator, with the
// colour arithmetic, fixed-seed noise and shape tests the textures are
// painted with, and PNG / JPEG output through stb_image_write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct colour {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

colour mix(colour a, colour b, float t);
colour scaled(colour c, float factor);
colour shifted(colour c, float amount);

class rgb_image {
public:
    rgb_image(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    // Row 0 is the top of the picture.
    void set(int x, int y, colour c);
    colour get(int x, int y) const;
    const std::uint8_t* data() const { return pixels_.data(); }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// A repeatable pseudo-random value in [0, 1) for integer coordinates.
float hash_unit(std::uint32_t seed, int x, int y);
// Smooth noise in [0, 1) on a lattice of `cells` per `period` pixels that
// wraps at the period, so an image painted with it tiles seamlessly.
float tiled_value_noise(std::uint32_t seed, float x, float y, int period, int cells);

float smooth_step(float edge0, float edge1, float x);
// Inside the ellipse centred at (cx, cy) with radii rx, ry: <= 1.
float ellipse_measure(float x, float y, float cx, float cy, float rx, float ry);
bool inside_triangle(float px, float py, const float (&tri)[6]);

// 0 on success; stb reports failure as 0, so the result is inverted.
int write_png(const std::string& path, const rgb_image& image);
int write_jpg(const std::string& path, const rgb_image& image, int quality);
