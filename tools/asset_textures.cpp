// asset_textures.cpp - each image painted pixel by pixel from fixed seeds.
// Every pixel is a pure function of its coordinates; the images that wrap
// (brick everywhere, turret plating round the drum) use periods that divide
// their size.
#include "asset_textures.h"

#include <cmath>
#include <cstdint>

namespace {

// --- brick ---------------------------------------------------------------
// Whole bricks per row and rows per image, so the running bond wraps
// cleanly: the image is repeated many times across the large block.
constexpr int brick_size = 256;
constexpr int brick_rows = 8;
constexpr int bricks_per_row = 4;
constexpr int course_height = brick_size / brick_rows;
constexpr int brick_length = brick_size / bricks_per_row;
constexpr int mortar_width = 4;
constexpr int bevel_width = 3;
constexpr std::uint32_t brick_seed = 1001;
constexpr colour brick_red{150.0f, 62.0f, 42.0f};
constexpr colour mortar_grey{196.0f, 190.0f, 178.0f};

// --- monster -------------------------------------------------------------
constexpr int monster_size = 256;
constexpr std::uint32_t monster_seed = 2002;
constexpr colour night_purple{40.0f, 22.0f, 52.0f};
constexpr colour skin_green{78.0f, 158.0f, 52.0f};
constexpr colour skin_dark{34.0f, 86.0f, 26.0f};
constexpr colour horn_bone{228.0f, 216.0f, 172.0f};
constexpr colour eye_white{246.0f, 244.0f, 226.0f};
constexpr colour iris_yellow{250.0f, 196.0f, 20.0f};
constexpr colour pupil_black{12.0f, 8.0f, 8.0f};
constexpr colour mouth_red{96.0f, 12.0f, 18.0f};
constexpr colour tooth_white{240.0f, 236.0f, 210.0f};
constexpr float face_cx = 128.0f;
constexpr float face_cy = 142.0f;
constexpr float face_rx = 118.0f;
constexpr float face_ry = 108.0f;
constexpr float eye_dx = 46.0f;
constexpr float eye_cy = 108.0f;
constexpr float eye_rx = 32.0f;
constexpr float eye_ry = 27.0f;
constexpr float iris_radius = 15.0f;
constexpr float pupil_radius = 7.5f;
constexpr float mouth_cy = 196.0f;
constexpr float mouth_rx = 76.0f;
constexpr float mouth_ry = 30.0f;
constexpr float tooth_pitch = 19.0f;
constexpr float tooth_length = 17.0f;

// --- projectile ----------------------------------------------------------
constexpr int projectile_size = 64;
constexpr colour glow_core{255.0f, 255.0f, 232.0f};
constexpr colour glow_yellow{255.0f, 226.0f, 70.0f};
constexpr colour glow_orange{255.0f, 132.0f, 16.0f};
constexpr colour glow_rim{196.0f, 58.0f, 0.0f};

// --- turret --------------------------------------------------------------
constexpr int turret_size = 256;
constexpr int panel_size = 128;
constexpr int seam_half_width = 2;
constexpr int rivet_inset = 9;
constexpr int rivet_pitch = 32;
constexpr float rivet_radius = 3.5f;
constexpr int stripe_top = 196;
constexpr int stripe_bottom = 232;
constexpr int stripe_period = 32;  // divides the width: the band wraps round cylinders
constexpr int stripe_edge = 3;
constexpr std::uint32_t turret_seed = 3003;
constexpr colour plate_blue_grey{112.0f, 126.0f, 146.0f};
constexpr colour seam_dark{52.0f, 60.0f, 74.0f};
constexpr colour rivet_light{170.0f, 182.0f, 198.0f};
constexpr colour warning_yellow{232.0f, 188.0f, 28.0f};
constexpr colour warning_black{30.0f, 30.0f, 32.0f};

float centred(float unit_value)
{
    return unit_value - 0.5f;
}

// --- brick ---------------------------------------------------------------

colour brick_colour(int course, int column)
{
    const float tone = 0.74f + 0.42f * hash_unit(brick_seed, column, course);
    const float warmth = 28.0f * centred(hash_unit(brick_seed + 1, column, course));
    const colour base = scaled(brick_red, tone);
    return {base.r + warmth, base.g + 0.3f * warmth, base.b};
}

colour brick_pixel(int x, int y)
{
    const int course = y / course_height;
    // Odd courses shift half a brick: the running bond.
    const int shift = (course % 2) * (brick_length / 2);
    const int bx = (x + shift) % brick_size;
    const int column = bx / brick_length;
    const int in_x = bx % brick_length;
    const int in_y = y % course_height;
    const float grain = 18.0f * centred(hash_unit(brick_seed + 2, x, y));
    if (in_x < mortar_width || in_y < mortar_width)
        return shifted(mortar_grey, grain * 0.8f);
    const float blotch = tiled_value_noise(brick_seed + 3, static_cast<float>(x),
                                           static_cast<float>(y), brick_size, 16);
    colour c = scaled(brick_colour(course, column), 0.85f + 0.3f * blotch);
    // A lit top edge and a shaded bottom edge give each brick some depth.
    if (in_y < mortar_width + bevel_width)
        c = scaled(c, 1.15f);
    else if (in_y >= course_height - bevel_width)
        c = scaled(c, 0.78f);
    return shifted(c, grain);
}

// --- monster -------------------------------------------------------------

colour skin_pixel(float x, float y)
{
    const float mottle = tiled_value_noise(monster_seed, x, y, monster_size, 12);
    const float speck = hash_unit(monster_seed + 1, static_cast<int>(x), static_cast<int>(y));
    colour c = mix(skin_green, skin_dark, 0.6f * mottle);
    // Darker towards the edge of the face so it reads as rounded.
    const float edge = ellipse_measure(x, y, face_cx, face_cy, face_rx, face_ry);
    c = scaled(c, 1.1f - 0.45f * smooth_step(0.3f, 1.0f, edge));
    return shifted(c, 14.0f * centred(speck));
}

bool in_horn(float x, float y)
{
    // Curling outward and up from the top of the head.
    const float left[6] = {62.0f, 60.0f, 100.0f, 44.0f, 18.0f, 4.0f};
    const float right[6] = {194.0f, 60.0f, 156.0f, 44.0f, 238.0f, 4.0f};
    return inside_triangle(x, y, left) || inside_triangle(x, y, right);
}

colour horn_pixel(float y)
{
    // Ridged bands across the horn.
    const float ridge = 0.5f + 0.5f * std::sin(y * 0.7f);
    return scaled(horn_bone, 0.78f + 0.22f * ridge);
}

// Angry brows slope down toward the nose.
bool in_brow(float x, float y)
{
    const float side = x < face_cx ? -1.0f : 1.0f;
    const float ex = face_cx + side * eye_dx;
    const float dx = (x - ex) * side;  // positive away from the nose
    if (std::fabs(dx) > eye_rx + 6.0f)
        return false;
    const float brow_centre_y = eye_cy - eye_ry - 10.0f - 0.35f * dx;
    return std::fabs(y - brow_centre_y) < 6.0f;
}

colour eye_pixel(float x, float y, float ex, colour skin)
{
    const float m = ellipse_measure(x, y, ex, eye_cy, eye_rx, eye_ry);
    if (m > 1.0f)
        return skin;
    if (m > 0.82f)
        return scaled(skin_dark, 0.6f);  // lid rim
    // The irises look slightly inward and down: a fixed glare.
    const float ix = ex + (ex < face_cx ? 6.0f : -6.0f);
    const float iy = eye_cy + 4.0f;
    const float d = std::hypot(x - ix, y - iy);
    if (std::hypot(x - (ix - 4.0f), y - (iy - 5.0f)) < 3.0f)
        return eye_white;  // glint
    if (d < pupil_radius)
        return pupil_black;
    if (d < iris_radius)
        return scaled(iris_yellow, 1.0f - 0.35f * (d / iris_radius));
    return scaled(eye_white, 1.0f - 0.25f * m);
}

// Distance below the jagged top edge (positive inside a tooth), for a row
// of triangular teeth of the given phase.
float tooth_depth(float x, float from_edge, float phase)
{
    const float t = (x - face_cx) / tooth_pitch + phase;
    const float across = std::fabs(t - std::round(t)) * 2.0f;  // 0 at a tip line, 1 between
    return tooth_length * (1.0f - across) - from_edge;
}

colour mouth_pixel(float x, float y, colour skin)
{
    const float m = ellipse_measure(x, y, face_cx, mouth_cy, mouth_rx, mouth_ry);
    if (m > 1.0f)
        return skin;
    if (m > 0.86f)
        return scaled(skin_dark, 0.5f);  // lips
    const float dx = (x - face_cx) / mouth_rx;
    const float half_height = mouth_ry * std::sqrt(std::max(0.0f, 1.0f - dx * dx));
    const float from_top = y - (mouth_cy - half_height);
    const float from_bottom = (mouth_cy + half_height) - y;
    if (tooth_depth(x, from_top, 0.0f) > 0.0f || tooth_depth(x, from_bottom, 0.5f) > 0.0f)
        return scaled(tooth_white, 0.85f + 0.15f * (1.0f - m));
    return scaled(mouth_red, 1.0f - 0.6f * (1.0f - m));
}

colour monster_pixel(int px, int py)
{
    const float x = static_cast<float>(px) + 0.5f;
    const float y = static_cast<float>(py) + 0.5f;
    if (in_horn(x, y))
        return horn_pixel(y);
    if (ellipse_measure(x, y, face_cx, face_cy, face_rx, face_ry) > 1.0f)
        return shifted(night_purple, 10.0f * centred(hash_unit(monster_seed + 2, px, py)));
    colour c = skin_pixel(x, y);
    if (in_brow(x, y))
        return scaled(skin_dark, 0.55f);
    c = eye_pixel(x, y, face_cx - eye_dx, c);
    c = eye_pixel(x, y, face_cx + eye_dx, c);
    for (const float nx : {face_cx - 11.0f, face_cx + 11.0f})
        if (ellipse_measure(x, y, nx, 150.0f, 5.0f, 7.0f) <= 1.0f)
            c = scaled(skin_dark, 0.45f);
    return mouth_pixel(x, y, c);
}

// --- projectile ----------------------------------------------------------

colour glow_pixel(int px, int py)
{
    const float half = static_cast<float>(projectile_size) / 2.0f;
    const float dx = (static_cast<float>(px) + 0.5f - half) / half;
    const float dy = (static_cast<float>(py) + 0.5f - half) / half;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d < 0.3f)
        return mix(glow_core, glow_yellow, smooth_step(0.0f, 0.3f, d));
    if (d < 0.75f)
        return mix(glow_yellow, glow_orange, smooth_step(0.3f, 0.75f, d));
    return mix(glow_orange, glow_rim, smooth_step(0.75f, 1.2f, d));
}

// --- turret --------------------------------------------------------------

// Distance to the nearest panel seam line, seams lying on multiples of
// the panel size (so also on the image border, which then wraps cleanly).
int seam_distance(int v)
{
    const int in_panel = v % panel_size;
    return std::min(in_panel, panel_size - in_panel);
}

colour rivet_pixel(int x, int y, colour plate)
{
    const int in_x = x % panel_size;
    const int in_y = y % panel_size;
    for (const int cx : {rivet_inset, panel_size - rivet_inset}) {
        for (int cy = rivet_inset; cy < panel_size; cy += rivet_pitch) {
            // Rivets down both vertical edges and, transposed, along the
            // horizontal ones.
            for (const bool transposed : {false, true}) {
                const float rx = static_cast<float>((transposed ? cy : cx));
                const float ry = static_cast<float>((transposed ? cx : cy));
                const float dx = static_cast<float>(in_x) + 0.5f - rx;
                const float dy = static_cast<float>(in_y) + 0.5f - ry;
                const float d = std::hypot(dx, dy);
                if (d < rivet_radius) {
                    const float light = -(dx + dy) / (2.0f * rivet_radius);  // lit from top-left
                    return shifted(rivet_light, 40.0f * light);
                }
                if (d < rivet_radius + 1.5f && dx + dy > 0.0f)
                    return scaled(plate, 0.7f);  // the rivet's shadow
            }
        }
    }
    return plate;
}

colour plate_pixel(int x, int y)
{
    const int panel_x = x / panel_size;
    const int panel_y = y / panel_size;
    const float tint = 16.0f * centred(hash_unit(turret_seed, panel_x, panel_y));
    // Horizontal brushing: streaks that change row by row, faintly per pixel.
    const float streak = 12.0f * centred(hash_unit(turret_seed + 1, x / 24, y));
    const float speck = 6.0f * centred(hash_unit(turret_seed + 2, x, y));
    const float grime = tiled_value_noise(turret_seed + 3, static_cast<float>(x),
                                          static_cast<float>(y), turret_size, 8);
    colour c = shifted(plate_blue_grey, tint + streak + speck);
    return scaled(c, 0.86f + 0.2f * grime);
}

colour stripe_pixel(int x, int y)
{
    if (y < stripe_top + stripe_edge || y >= stripe_bottom - stripe_edge)
        return seam_dark;
    const bool yellow = ((x + y) % stripe_period) < stripe_period / 2;
    const colour c = yellow ? warning_yellow : warning_black;
    return shifted(c, 10.0f * centred(hash_unit(turret_seed + 4, x, y)));
}

colour turret_pixel(int x, int y)
{
    if (y >= stripe_top && y < stripe_bottom)
        return stripe_pixel(x, y);
    const int seam = std::min(seam_distance(x), seam_distance(y));
    if (seam < seam_half_width)
        return shifted(seam_dark, 6.0f * centred(hash_unit(turret_seed + 5, x, y)));
    colour c = plate_pixel(x, y);
    if (seam == seam_half_width)
        c = scaled(c, 0.8f);  // the panel edge falls away into the seam
    return rivet_pixel(x, y, c);
}

template <typename painter>
rgb_image paint(int size, painter pixel)
{
    rgb_image image(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.set(x, y, pixel(x, y));
    return image;
}

}  // namespace

rgb_image make_brick_texture()
{
    return paint(brick_size, brick_pixel);
}

rgb_image make_monster_texture()
{
    return paint(monster_size, monster_pixel);
}

rgb_image make_projectile_texture()
{
    return paint(projectile_size, glow_pixel);
}

rgb_image make_turret_texture()
{
    return paint(turret_size, turret_pixel);
}
