// texture.cpp - decode with stb_image, upload one RGBA level.
#include "render/texture.h"

#include <cstdio>

#include <stb_image.h>

#include "app/console.h"

GLuint load_texture(const char* path)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        std::printf(COLOUR_RED "Image failed to load:  %s\n" COLOUR_RESET, path);
        return 0;
    }
    std::printf("Loaded image, %d by %d\n", width, height);
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    return tex;
}
