// texture_test.cpp - image files to textures: what is refused, and that what
// is accepted arrives texel for texel as opaque RGBA.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "render/texture.h"
#include "test_images.h"

namespace {

// Writes image files, loads them with load_texture and checks both the returned texture and the
// exact text printed. Refused inputs must give texture 0 and a coloured failure message. Accepted
// PNGs are read back from GL and compared with the same formula that filled the file, so no
// reference images are kept. A separate JPEG test allows for lossy colour but not for lossy alpha.
const std::string red = "\x1b[0;31m";
const std::string reset = "\x1b[1;0m";

// A value per pixel and channel that differs between neighbours, so a skewed
// or flipped upload cannot match by accident.
unsigned char pattern(int x, int y, int c)
{
    // One step in x, y or c adds 37, 61 or 89: (0,0,0) is 11, (1,0,0) is 48, (0,1,0) is 72 and
    // (0,0,1) is 100. The sum wraps at 256.
    return static_cast<unsigned char>((x * 37 + y * 61 + c * 89 + 11) % 256);
}

std::vector<unsigned char> pattern_image(int width, int height, int channels)
{
    std::vector<unsigned char> pixels;
    // Channels vary fastest, then x, then y, which is the interleaved, top-row-first layout the
    // encoders take.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                pixels.push_back(pattern(x, y, c));
    return pixels;
}

std::string random_bytes(std::size_t count)
{
    // The fixed seed makes the garbage the same on every run, so a failure can be repeated.
    std::mt19937 generator(12345);
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i)
        bytes += static_cast<char>(generator() & 0xffu);
    return bytes;
}

// A PNG cut this way keeps its signature but loses its closing chunk, so it still looks like a PNG
// at the start.
std::string first_half(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

class texture_test : public gl_test {
protected:
    // GoogleTest builds a new fixture for each test, so each case has its own directory object for
    // as long as its body runs.
    scratch_dir dir_;
};

struct refused_case {
    const char* label;
    std::optional<std::string> on_disk;  // none: no such file
};

class texture_refused_test : public texture_test,
                             public testing::WithParamInterface<refused_case> {};

TEST_P(texture_refused_test, prints_the_failure_and_gives_no_texture)
{
    const refused_case& c = GetParam();
    // An empty string still counts as present: empty_file writes a file of no bytes, while
    // missing_file writes nothing.
    if (c.on_disk)
        write_file("image.png", *c.on_disk);
    // Starts nonzero so that the 0 expected below can only come from load_texture.
    GLuint texture = 1;
    const std::string out = capture_stdout([&] { texture = load_texture("image.png"); });
    EXPECT_EQ(texture, 0u);
    EXPECT_EQ(out, red + "Image failed to load:  image.png\n" + reset);
}

// Runs while GoogleTest registers the parameterized tests, before any fixture exists, so nothing
// here may need a GL context.
std::vector<refused_case> refused_cases()
{
    const std::vector<unsigned char> photo = pattern_image(64, 64, 3);
    return {
        {"missing_file", std::nullopt},
        {"empty_file", std::string()},
        {"random_bytes", random_bytes(4096)},
        {"truncated_png", first_half(png_bytes(64, 64, 3, photo))},
        {"truncated_jpeg", first_half(jpg_bytes(64, 64, 3, photo))},
        {"header_claims_100000_by_100000", png_claiming(100000, 100000)},
        {"header_claims_one_past_the_limit", png_claiming(max_image_dimension + 1, 2)},
        // Whole and valid, but wider than the loader will take.
        {"real_image_one_past_the_limit",
         png_bytes(max_image_dimension + 1, 1, 1, pattern_image(max_image_dimension + 1, 1, 1))},
    };
}

// The label becomes part of the test name, so labels must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(files, texture_refused_test, testing::ValuesIn(refused_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

struct loaded_case {
    const char* label;
    int width;
    int height;
    int channels;
};

class texture_loaded_test : public texture_test, public testing::WithParamInterface<loaded_case> {
};

TEST_P(texture_loaded_test, uploads_every_texel_as_rgba)
{
    const loaded_case& c = GetParam();
    write_file("image.png", png_bytes(c.width, c.height, c.channels,
                                      pattern_image(c.width, c.height, c.channels)));
    GLuint texture = 0;
    const std::string out = capture_stdout([&] { texture = load_texture("image.png"); });
    EXPECT_EQ(out, "Loaded image, " + std::to_string(c.width) + " by " +
                       std::to_string(c.height) + "\n");
    // Stops the test here, since the queries below would otherwise read the default texture 0.
    ASSERT_NE(texture, 0u);

    glBindTexture(GL_TEXTURE_2D, texture);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Eight bits per component let the readback return the source bytes exactly instead of rounded
    // ones.
    for (const GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE,
                              GL_TEXTURE_ALPHA_SIZE}) {
        GLint bits = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, size, &bits);
        EXPECT_EQ(bits, 8) << "component 0x" << std::hex << size;
    }

    // Four bytes per texel make every row a multiple of 4, so GL's default pack alignment adds no
    // padding: a 3-wide row takes 12 bytes. The cast comes first so the product is computed as
    // size_t.
    std::vector<unsigned char> texels(static_cast<std::size_t>(c.width) * c.height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    int wrong = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // In an 8-wide image texel (2, 1) starts at byte (8 + 2) * 4 = 40.
            const unsigned char* t = &texels[(static_cast<std::size_t>(y) * c.width + x) * 4];
            // Grey spreads over red, green and blue; without alpha, opaque.
            const unsigned char expected[4] = {
                pattern(x, y, 0),
                pattern(x, y, c.channels >= 3 ? 1 : 0),
                pattern(x, y, c.channels >= 3 ? 2 : 0),
                c.channels == 4 ? pattern(x, y, 3)
                : c.channels == 2 ? pattern(x, y, 1)
                                  : static_cast<unsigned char>(255),
            };
            // Every mismatch is counted, but only the first five are printed, so a skewed image
            // doesn't flood the log.
            for (int k = 0; k < 4; ++k)
                if (t[k] != expected[k] && ++wrong <= 5)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") channel " << k << " is "
                                  << int(t[k]) << ", expected " << int(expected[k]);
        }
    EXPECT_EQ(wrong, 0);
    glDeleteTextures(1, &texture);
}

// The widest case sits exactly at the limit that the refused cases exceed by one, so together they
// pin the limit as inclusive.
INSTANTIATE_TEST_SUITE_P(
    images, texture_loaded_test,
    testing::Values(loaded_case{"grey", 8, 4, 1}, loaded_case{"rgb", 8, 4, 3},
                    loaded_case{"grey_alpha", 8, 4, 2}, loaded_case{"rgba", 8, 4, 4},
                    // Rows of 3 and 5 source bytes: any row alignment slip skews them.
                    loaded_case{"grey_3_by_5", 3, 5, 1}, loaded_case{"rgb_3_by_5", 3, 5, 3},
                    loaded_case{"rgb_5_by_3", 5, 3, 3},
                    loaded_case{"widest_accepted", max_image_dimension, 1, 3}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(texture_test, jpeg_loads_opaque_in_its_colour)
{
    const rgb colour{200, 40, 90};
    std::vector<unsigned char> solid;
    // One flat colour in whole 8 by 8 blocks leaves no edges to blur, so only small rounding
    // differences remain.
    for (int i = 0; i < 16 * 8; ++i)
        solid.insert(solid.end(), {colour.r, colour.g, colour.b});
    write_file("image.jpg", jpg_bytes(16, 8, 3, solid));
    GLuint texture = 0;
    const std::string out = capture_stdout([&] { texture = load_texture("image.jpg"); });
    EXPECT_EQ(out, "Loaded image, 16 by 8\n");
    ASSERT_NE(texture, 0u);
    std::vector<unsigned char> texels(16 * 8 * 4);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (std::size_t i = 0; i < texels.size(); i += 4) {
        // JPEG is lossy: near the colour, exactly opaque.
        EXPECT_NEAR(texels[i], colour.r, 6) << "texel " << i / 4;
        EXPECT_NEAR(texels[i + 1], colour.g, 6) << "texel " << i / 4;
        EXPECT_NEAR(texels[i + 2], colour.b, 6) << "texel " << i / 4;
        EXPECT_EQ(texels[i + 3], 255) << "texel " << i / 4;
    }
    glDeleteTextures(1, &texture);
}

}  // namespace
