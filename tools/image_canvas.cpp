// image_canvas.cpp - pixel storage, noise and the one stb_image_write TU.
// The noise is integer hashing rather than a standard-library generator so
// the images do not depend on the library's distributions.
#include "image_canvas.h"

#include <algorithm>
#include <cmath>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int rgb_channels = 3;
constexpr float max_channel = 255.0f;

std::uint8_t to_byte(float value)
{
    // Painting arithmetic is free to leave 0..255, so the clamp has to come before the narrowing:
    // a channel of 260 is stored as 255, where a bare cast to a byte would wrap it to 4.
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, max_channel)));
}

// A 32-bit integer mixer (lowbias32); plain integer arithmetic, so the
// same inputs give the same noise on every compiler and run.
std::uint32_t mix_bits(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// A float holds any 24-bit integer exactly, so the largest hash, 16777215, scales to just under 1
// and never rounds up to it.
constexpr float inverse_2_pow_24 = 1.0f / 16777216.0f;

int wrapped(int value, int period)
{
    // The % operator keeps the sign of its left operand, so -1 with period 16 gives -1, then 15
    // after the addition; the second % brings values that were already positive back into range.
    return ((value % period) + period) % period;
}

}  // namespace

colour mix(colour a, colour b, float t)
{
    // t is not clamped: values outside 0..1 extrapolate past a or b.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

colour scaled(colour c, float factor)
{
    return {c.r * factor, c.g * factor, c.b * factor};
}

colour shifted(colour c, float amount)
{
    return {c.r + amount, c.g + amount, c.b + amount};
}

rgb_image::rgb_image(int width, int height)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width * height * rgb_channels), 0)
{
}

void rgb_image::set(int x, int y, colour c)
{
    // Rows are packed top to bottom with no bounds check, so callers must keep x and y inside the
    // image. At width 256, pixel (2, 1) starts at byte 774.
    const auto i = static_cast<std::size_t>((y * width_ + x) * rgb_channels);
    pixels_[i] = to_byte(c.r);
    pixels_[i + 1] = to_byte(c.g);
    pixels_[i + 2] = to_byte(c.b);
}

colour rgb_image::get(int x, int y) const
{
    const auto i = static_cast<std::size_t>((y * width_ + x) * rgb_channels);
    return {static_cast<float>(pixels_[i]), static_cast<float>(pixels_[i + 1]),
            static_cast<float>(pixels_[i + 2])};
}

float hash_unit(std::uint32_t seed, int x, int y)
{
    std::uint32_t h = mix_bits(seed ^ 0x9e3779b9U);
    // Each coordinate is folded in and mixed in turn, so swapping x and y gives a different value.
    h = mix_bits(h ^ static_cast<std::uint32_t>(x));
    h = mix_bits(h ^ static_cast<std::uint32_t>(y) * 0x85ebca6bU);
    return static_cast<float>(h >> 8) * inverse_2_pow_24;
}

float tiled_value_noise(std::uint32_t seed, float x, float y, int period, int cells)
{
    const float cell = static_cast<float>(period) / static_cast<float>(cells);
    const float gx = x / cell;
    const float gy = y / cell;
    // With period 256 and 16 cells, x = 250 gives gx = 15.625: the left corner is 15 and the right
    // one, 16, wraps to 0, which is what joins the two image borders.
    const int x0 = static_cast<int>(std::floor(gx));
    const int y0 = static_cast<int>(std::floor(gy));
    const float fx = smooth_step(0.0f, 1.0f, gx - static_cast<float>(x0));
    const float fy = smooth_step(0.0f, 1.0f, gy - static_cast<float>(y0));
    const auto corner = [&](int dx, int dy) {
        return hash_unit(seed, wrapped(x0 + dx, cells), wrapped(y0 + dy, cells));
    };
    const float top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * fx;
    const float bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * fx;
    return top + (bottom - top) * fy;
}

float smooth_step(float edge0, float edge1, float x)
{
    // The edges must differ, since their difference is the divisor.
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float ellipse_measure(float x, float y, float cx, float cy, float rx, float ry)
{
    const float dx = (x - cx) / rx;
    const float dy = (y - cy) / ry;
    // This is a squared measure: a threshold of 0.82 lies at about 0.91 of the radius.
    return dx * dx + dy * dy;
}

bool inside_triangle(float px, float py, const float (&tri)[6])
{
    const auto edge = [&](int a, int b) {
        return (tri[2 * b] - tri[2 * a]) * (py - tri[2 * a + 1]) -
               (tri[2 * b + 1] - tri[2 * a + 1]) * (px - tri[2 * a]);
    };
    const float e0 = edge(0, 1);
    const float e1 = edge(1, 2);
    const float e2 = edge(2, 0);
    // Accepting either sign makes the winding irrelevant, which mirrored triangles need; points on
    // an edge count as inside.
    return (e0 >= 0.0f && e1 >= 0.0f && e2 >= 0.0f) || (e0 <= 0.0f && e1 <= 0.0f && e2 <= 0.0f);
}

int write_png(const std::string& path, const rgb_image& image)
{
    // The last argument is the row stride in bytes.
    const int ok = stbi_write_png(path.c_str(), image.width(), image.height(), rgb_channels,
                                  image.data(), image.width() * rgb_channels);
    return ok ? 0 : 1;
}

int write_jpg(const std::string& path, const rgb_image& image, int quality)
{
    const int ok = stbi_write_jpg(path.c_str(), image.width(), image.height(), rgb_channels,
                                  image.data(), quality);
    return ok ? 0 : 1;
}
