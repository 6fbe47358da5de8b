// loaded_object.cpp - GPU resources from files, instanced drawing.
#include "scene/loaded_object.h"

#include <cstdint>
#include <type_traits>

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "render/obj_mesh.h"
#include "render/shader_program.h"
#include "render/texture.h"

static_assert(std::is_same_v<gl_name, GLuint> && std::is_same_v<gl_location, GLint>);

namespace {

constexpr GLsizei vertex_stride = sizeof(mesh_vertex);
const void* const texcoord_offset = reinterpret_cast<const void*>(offsetof(mesh_vertex, texcoord));

}  // namespace

loaded_object::loaded_object(const char* mesh_file, const char* texture_file, glm::vec3 scale)
    : mesh_file(mesh_file), texture_file(texture_file)
{
    this->scale = scale;
}

int loaded_object::init()
{
    std::vector<mesh_vertex> vertices;
    std::vector<std::uint32_t> indices;
    // A mesh that fails to load has printed why; the object then draws nothing.
    load_obj_mesh(vertices, indices, mesh_file, model_scale, swap_yz, texcoord_scale);

    glGenBuffers(1, &vertex_buffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, vertex_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, vertices.size() * sizeof(mesh_vertex), vertices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &element_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(std::uint32_t), indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &instance_buffer);

    // A missing image leaves texture 0 bound: the object still draws.
    texture = load_texture(texture_file);
    program = build_shader_program("loaded_object_vertex_shader.glsl", nullptr, nullptr, nullptr,
                                   "loaded_object_fragment_shader.glsl");
    if (program == 0)
        return 1;
    in_vertex_location = glGetAttribLocation(program, "in_vertex");
    in_texcoord_location = glGetAttribLocation(program, "in_texcoord");
    vp_location = glGetUniformLocation(program, "vp");
    return 0;
}

void loaded_object::draw(glm::mat4 vp)
{
    glUseProgram(program);
    // Only the copy happens under `lock`: the matrices are built after it is
    // released, so the movers and the collision pass wait for a memcpy, not
    // for the matrix loop.  The copy goes into the kept array, which has
    // room once it has grown to the most instances seen: nothing is
    // allocated while the lock is held.
    {
        const lock_wait_guard guard(lock, lock_waits);
        drawn_locations_.assign(locations.begin(), locations.end());
    }
    models_.clear();
    for (const glm::vec3 l : drawn_locations_)
        models_.push_back(glm::translate(glm::mat4(1.0f), l));
    draw_instances(vp, models_);
}

void loaded_object::draw_instances(glm::mat4 vp, const std::vector<glm::mat4>& models)
{
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, instance_buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, models.size() * sizeof(glm::mat4), models.data(),
                 GL_STATIC_DRAW);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, instance_binding, instance_buffer);

    glEnableVertexAttribArray(in_vertex_location);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer);
    glVertexAttribPointer(in_vertex_location, 3, GL_FLOAT, GL_FALSE, vertex_stride, nullptr);
    glEnableVertexAttribArray(in_texcoord_location);
    glVertexAttribPointer(in_texcoord_location, 2, GL_FLOAT, GL_FALSE, vertex_stride,
                          texcoord_offset);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, element_buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glUniformMatrix4fv(vp_location, 1, GL_FALSE, glm::value_ptr(vp));
    glDrawElementsInstanced(GL_TRIANGLES, size / 4, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(models.size()));
}
