// stb_image_impl.cpp - the one translation unit that compiles stb_image,
// with a dimension cap so a corrupt header cannot ask for gigabytes.
#include "render/texture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_MAX_DIMENSIONS max_image_dimension
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
