// tile_floor.cpp - the floor square and its instanced draw.
#include "scene/tile_floor.h"

#include <cstdint>

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include "render/shader_program.h"

// Uploads four corners and six indices to GPU buffers, builds the shader program and looks up its
// inputs; draw then uses those stored names and locations, so init must have returned 0 first.
int tile_floor::init()
{
    const float vertices[] = {
        1.0f, -10.0f, 1.0f,   1.0f, -10.0f, -1.0f,
        -1.0f, -10.0f, -1.0f, -1.0f, -10.0f, 1.0f,
    };
    glGenBuffers(1, &vertex_buffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, vertex_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);

    const std::uint16_t floor_elements[] = {0, 1, 2, 2, 3, 0};
    glGenBuffers(1, &element_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(floor_elements), floor_elements, GL_STATIC_DRAW);

    program = build_shader_program("floor_vertex_shader.glsl", nullptr, nullptr, nullptr,
                                   "floor_fragment_shader.glsl");
    // Failing here returns with both buffers already created and both locations still unset.
    if (program == 0)
        return 1;
    in_vertex_location = glGetAttribLocation(program, "in_vertex");
    mvp_location = glGetUniformLocation(program, "mvp");
    return 0;
}

void tile_floor::draw(glm::mat4 vp)
{
    glUseProgram(program);
    glEnableVertexAttribArray(in_vertex_location);
    // A buffer object isn't tied to the target it was filled through, so it can serve as vertex
    // data here; it must be bound before glVertexAttribPointer, which captures the current
    // binding.
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glVertexAttribPointer(in_vertex_location, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer);
    GLint size = 0;
    // Size is in bytes: 12 / 2 bytes per index gives 6, two triangles.
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glUniformMatrix4fv(mvp_location, 1, GL_FALSE, glm::value_ptr(vp));
    glDrawElementsInstanced(GL_TRIANGLES, size / 2, GL_UNSIGNED_SHORT, nullptr, floor_tile_count);
}
