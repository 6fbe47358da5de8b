// gen_icon.cpp - the desktop icon: the targets' monster face, scaled down,
// seen through a crosshair in the shots' glow colours.  Painted from the
// same fixed seeds as the game's images, so every build writes the same PNG.
//
// Usage: gen_icon <output file.png>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "asset_textures.h"
#include "tools/command_line.h"

namespace {

// The face texture is twice the icon's size: each icon pixel averages 2 x 2.
constexpr int icon_size = 128;
constexpr int shrink = 2;
constexpr float ring_radius = 40.0f;
constexpr float ring_half_width = 3.0f;
constexpr float tick_length = 22.0f;  // reaching in from the ring
constexpr float tick_half_width = 2.0f;
constexpr float centre_gap = 8.0f;  // the ticks stop short of the centre
constexpr colour sight_yellow{255.0f, 226.0f, 70.0f};
constexpr colour sight_orange{255.0f, 132.0f, 16.0f};

colour averaged(const rgb_image& big, int x, int y)
{
    colour sum;
    for (int dy = 0; dy < shrink; ++dy)
        for (int dx = 0; dx < shrink; ++dx) {
            const colour c = big.get(x * shrink + dx, y * shrink + dy);
            sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
    return scaled(sum, 1.0f / (shrink * shrink));
}

// How much of the crosshair covers the pixel centred at (x, y), 0 to 1,
// with a one-pixel soft edge; ring and ticks along both axes.
float sight_cover(float x, float y)
{
    const float r = std::hypot(x, y);
    const float ring = ring_half_width + 0.5f - std::fabs(r - ring_radius);
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    auto tick = [](float along, float across) {
        const bool on_length = along > centre_gap && along < ring_radius;
        return on_length ? tick_half_width + 0.5f - across : 0.0f;
    };
    const float cover = std::max({ring, tick(ax, ay), tick(ay, ax)});
    return std::clamp(cover, 0.0f, 1.0f);
}

rgb_image make_icon()
{
    const rgb_image face = make_monster_texture();
    rgb_image icon(icon_size, icon_size);
    const float half = icon_size / 2.0f;
    for (int y = 0; y < icon_size; ++y)
        for (int x = 0; x < icon_size; ++x) {
            const float cx = static_cast<float>(x) + 0.5f - half;
            const float cy = static_cast<float>(y) + 0.5f - half;
            const colour sight = mix(sight_yellow, sight_orange, std::hypot(cx, cy) / half);
            icon.set(x, y, mix(averaged(face, x, y), sight, sight_cover(cx, cy)));
        }
    return icon;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Writes the game's desktop icon, a 128 x 128 PNG.", "gen_icon"};
    std::string path;
    app.add_option("file", path, "the PNG file to write")->required();
    if (const std::optional<int> status = parse_command_line(app, argc, argv))
        return *status;
    if (write_png(path, make_icon()) != 0) {
        std::fprintf(stderr, "gen_icon: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
