// shader_program.h - builds shader programs from GLSL source files.
//
// One shared text buffer holds, in turn, the source last read, the info log
// of the shader last compiled, or the log of a program that failed to link.
// Main thread only, during start-up; every result is a GL name, 0 on failure.
#pragma once

#include <GL/glew.h>

inline constexpr int SHADER_BUFFER_SIZE = 100000;

extern char* shader_buffer;

// Reserve and release the shared buffer; main calls these first and last.
// Reserving fails only when memory is exhausted.
bool allocate_shader_buffer();
void free_shader_buffer();

// Read one source file into shader_buffer and echo it; false, with its
// message, when it cannot be opened, reads 0 bytes or does not fit.  Any
// kind of file is read the same way, once, and never blocks.
bool read_shader_source(const char* path);

// Read, echo and compile one source file as the given stage.
GLuint compile_shader_file(const char* path, GLenum shader_type);

// Compile and link the stages; the three middle paths may be null.
GLuint build_shader_program(const char* vertex_path, const char* tess_control_path,
                            const char* tess_evaluation_path, const char* geometry_path,
                            const char* fragment_path);
