// texture.h - image files to OpenGL 2D textures (main thread, start-up).
#pragma once

#include <GL/glew.h>

// Largest width or height accepted; larger claims are treated as corrupt
// rather than trusted with a huge allocation.
inline constexpr int max_image_dimension = 16384;

// Decode the image as 8-bit RGBA and upload it as one level; 0 on failure.
GLuint load_texture(const char* path);
