// stock_stb_image.cpp - compiles the system's stb_image.h unchanged, every
// function static, so it sits beside the game's guarded copy in one binary.
#include "stock_stb_image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#ifdef FPS_STB_IMAGE_GUARDED
#error "the reference must be the system's stb_image.h, not the game's guarded copy"
#endif

stock_image stock_stb_load(const unsigned char* data, std::size_t size)
{
    stock_image image;
    int channels = 0;
    image.pixels = {stbi_load_from_memory(data, static_cast<int>(size), &image.width,
                                          &image.height, &channels, 4),
                    stbi_image_free};
    return image;
}
