// stb_image_impl.cpp - the one translation unit that compiles stb_image.
// STBI_MAX_DIMENSIONS refuses a header whose width or height exceeds
// max_image_dimension.  It limits each side, not the pixel count: a header
// of 16384 by 16384 still passes and is decoded, at a gigabyte or more.
#include "render/texture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_MAX_DIMENSIONS max_image_dimension
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
