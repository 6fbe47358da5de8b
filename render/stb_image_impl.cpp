// stb_image_impl.cpp - the one translation unit that compiles stb_image:
// only the JPEG and PNG decoders, which are all the game uses, and a
// per-side cap as a second line behind the checks in image_decode.cpp.
// It compiles the guarded copy of stb_image.h that CMake writes into the
// build tree, never the system's own.
#include "render/image_decode.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS max_image_dimension
#define STBI_FAILURE_USERMSG
#include <stb_image.h>
#ifndef FPS_STB_IMAGE_GUARDED
#error "stb_image.h here must be the guarded copy from cmake/patch_stb_image.cmake"
#endif
