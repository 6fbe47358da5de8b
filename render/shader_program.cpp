// shader_program.cpp - read, echo, compile and link GLSL sources.
#include "render/shader_program.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include <unistd.h>

#include "app/console.h"
#include "render/asset_file.h"

char* shader_buffer = nullptr;

namespace {

// The one read of a source file: up to SHADER_BUFFER_SIZE characters, each
// CR LF pair counted and stored as a single LF (as a text-mode read does),
// so a file saved with CR LF line ends reads as the same text as one saved
// with LF.  A CR not followed by LF is kept as it is.  It stops at the end
// of the file or at the first read that fails, which is where a directory
// (EISDIR) or a FIFO nobody has written to (EAGAIN) stops it, at once.
int read_text(std::FILE* file)
{
    int count = 0;
    int c = 0;
    while (count < SHADER_BUFFER_SIZE && (c = std::getc(file)) != EOF) {
        if (c == '\r') {
            const int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        shader_buffer[count++] = static_cast<char>(c);
    }
    return count;
}

// Opens any kind of file in text mode, never waiting on a FIFO; what the
// one bounded read then gets decides the message, so a directory or an
// empty device reads 0 bytes and an endless one fills the buffer.
std::FILE* open_source(const char* path)
{
    const int fd = open_without_blocking(path);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr)
        ::close(fd);
    return file;
}

}  // namespace

bool read_shader_source(const char* path)
{
    std::FILE* file = open_source(path);
    if (file == nullptr) {
        std::printf("File not found:  %s\n", path);
        return false;
    }
    const int count = read_text(file);
    std::fclose(file);
    if (count == SHADER_BUFFER_SIZE) {
        std::printf(COLOUR_RED "Buffer Length of %d bytes Inadequate for File %s\n" COLOUR_RESET,
                    SHADER_BUFFER_SIZE, path);
        return false;
    }
    if (count == 0) {
        print_line(COLOUR_RED, "File read problem, read 0 bytes");
        return false;
    }
    shader_buffer[count] = '\0';
    std::printf(COLOUR_DIM_GREEN "Read shader in file %s (%d bytes)\n" COLOUR_RESET, path, count);
    std::puts(shader_buffer);
    return true;
}

bool allocate_shader_buffer()
{
    shader_buffer = static_cast<char*>(std::malloc(SHADER_BUFFER_SIZE));
    return shader_buffer != nullptr;
}

void free_shader_buffer()
{
    std::free(shader_buffer);
    shader_buffer = nullptr;
}

GLuint compile_shader_file(const char* path, GLenum shader_type)
{
    if (!read_shader_source(path))
        return 0;
    const GLuint shader = glCreateShader(shader_type);
    const GLchar* source = shader_buffer;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    glGetShaderInfoLog(shader, SHADER_BUFFER_SIZE, nullptr, shader_buffer);
    std::puts(shader_buffer);
    GLint compile_ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compile_ok);
    if (compile_ok == 0) {
        print_line(COLOUR_RED, "Compile Failed\n");
        return 0;
    }
    print_line(COLOUR_GREEN, "Compile Success");
    return shader;
}

GLuint build_shader_program(const char* vertex_path, const char* tess_control_path,
                            const char* tess_evaluation_path, const char* geometry_path,
                            const char* fragment_path)
{
    const GLuint vertex = compile_shader_file(vertex_path, GL_VERTEX_SHADER);
    GLuint tess_control = 0;
    if (tess_control_path != nullptr) {
        tess_control = compile_shader_file(tess_control_path, GL_TESS_CONTROL_SHADER);
        if (tess_control == 0)
            return 0;
    }
    GLuint tess_evaluation = 0;
    if (tess_evaluation_path != nullptr) {
        tess_evaluation = compile_shader_file(tess_evaluation_path, GL_TESS_EVALUATION_SHADER);
        if (tess_evaluation == 0)
            return 0;
    }
    GLuint geometry = 0;
    if (geometry_path != nullptr)
        geometry = compile_shader_file(geometry_path, GL_GEOMETRY_SHADER);
    const GLuint fragment = compile_shader_file(fragment_path, GL_FRAGMENT_SHADER);
    if (vertex == 0 || fragment == 0 || (geometry_path != nullptr && geometry == 0))
        return 0;

    const GLuint program = glCreateProgram();
    for (const GLuint shader : {vertex, geometry, tess_control, tess_evaluation, fragment})
        if (shader != 0)
            glAttachShader(program, shader);
    glLinkProgram(program);
    GLint link_ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &link_ok);
    if (link_ok == 0) {
        glGetProgramInfoLog(program, SHADER_BUFFER_SIZE, nullptr, shader_buffer);
        std::puts(shader_buffer);
        print_line(COLOUR_RED, "Link Failed");
        return 0;
    }
    return program;
}
