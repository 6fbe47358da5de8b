// fuzz_image.cpp - the image decoding step, exactly as the game runs it:
// the structure and size checks, then stb_image as the game configures it.
// A decoded image must be non-empty, within the caps, and fully readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "render/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decoded_image image;
    if (!decode_image(data, size, image)) {
        if (image.pixels != nullptr || image.width != 0 || image.height != 0)
            std::abort();
        return 0;
    }
    if (image.pixels == nullptr || image.width <= 0 || image.height <= 0 ||
        image.width > max_image_dimension || image.height > max_image_dimension ||
        static_cast<long>(image.width) * image.height > max_image_pixels)
        std::abort();
    // Touch every texel, so ASan sees a buffer shorter than the size claimed.
    const std::size_t bytes = static_cast<std::size_t>(image.width) * image.height * 4;
    unsigned sum = 0;
    for (std::size_t i = 0; i < bytes; i += 4)
        sum += image.pixels.get()[i + 3];
    return sum == 0xffffffffu ? 1 : 0;
}
