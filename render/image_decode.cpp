// image_decode.cpp - bounded read, structure check, size check, decode.
#include "render/image_decode.h"

#include <cstdio>
#include <string>

#include <stb_image.h>

#include "app/console.h"
#include "render/asset_file.h"
#include "render/image_check.h"

namespace {

constexpr int rgba_channels = 4;

// Parses only the header, so no pixel buffer exists yet when the limits apply. Both tests count:
// 16384 by 1024 is exactly max_image_pixels and passes, 16384 by 1025 does not.
bool header_size_ok(const unsigned char* data, std::size_t size)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) == 0)
        return false;
    return width > 0 && height > 0 && width <= max_image_dimension &&
           height <= max_image_dimension && static_cast<long>(width) * height <= max_image_pixels;
}

}  // namespace

bool decode_image(const unsigned char* data, std::size_t size, decoded_image& image)
{
    image = decoded_image{};
    // The order matters: the byte cap comes first, which keeps size within int for the casts
    // below, and the structure walk must pass before stb_image parses anything.
    if (size > max_image_file_bytes || !image_structure_ok(data, size, max_image_pixels) ||
        !header_size_ok(data, size))
        return false;
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for rgba_channels gives 4 bytes per pixel whatever the file holds; channels receives
    // the file's own count.
    unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height,
                                                  &channels, rgba_channels);
    // Ownership passes before the checks, so the failure path frees the buffer too.
    image.pixels.reset(pixels);
    if (pixels == nullptr || width <= 0 || height <= 0) {
        image = decoded_image{};
        return false;
    }
    image.width = width;
    image.height = height;
    return true;
}

bool load_image_file(const char* path, decoded_image& image)
{
    std::string bytes;
    // A failed read skips decode_image, so image then keeps its earlier contents.
    const bool ok =
        read_asset_file(path, max_image_file_bytes, bytes) == asset_read::ok &&
        decode_image(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), image);
    if (!ok)
        std::printf(COLOUR_RED "Image failed to load:  %s\n" COLOUR_RESET, path);
    return ok;
}
