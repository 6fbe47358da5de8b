// texture.cpp - decode (image_decode.h), upload one RGBA level.
#include "render/texture.h"

#include <cstdio>

GLuint load_texture(const char* path)
{
    decoded_image image;
    // A failed decode returns before a texture name is generated, so nothing is left to delete.
    if (!load_image_file(path, image))
        return 0;
    std::printf("Loaded image, %d by %d\n", image.width, image.height);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Only level 0 is uploaded; the default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.pixels.get());
    return tex;
}
