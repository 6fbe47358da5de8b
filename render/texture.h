// texture.h - image files to OpenGL 2D textures (main thread, start-up).
#pragma once

#include <GL/glew.h>

#include "render/image_decode.h"

// Decode the image as 8-bit RGBA and upload it as one level; 0 on failure.
GLuint load_texture(const char* path);
