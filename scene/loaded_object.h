// loaded_object.h - a gameobject drawn from an OBJ mesh and an image.
//
// init loads the mesh into a vertex and an element buffer and the image into
// a texture; draw copies the locations under `lock`, turns the copy into
// translation matrices, uploads them to the instance buffer (shader storage
// binding 0, one mat4 per instance, 64 bytes apart) and draws every
// instance in one call.
#pragma once

#include <vector>

#include <glm/vec2.hpp>

#include "scene/gameobject.h"

// The shader storage binding point of the per-instance model matrices.
inline constexpr unsigned int instance_binding = 0;

class loaded_object : public virtual gameobject {
public:
    loaded_object(const char* mesh_file, const char* texture_file, glm::vec3 scale);

    int init() override;
    void draw(glm::mat4 vp) override;

    const char* mesh_file;
    const char* texture_file;
    float model_scale = 1.0f;
    glm::vec2 texcoord_scale{1.0f, 1.0f};
    bool swap_yz = false;

protected:
    // Uploads the model matrices and issues the one instanced draw; the
    // program must already be current.  No lock is held here.
    void draw_instances(glm::mat4 vp, const std::vector<glm::mat4>& models);

private:
    // Render thread only: draw's copy of the locations and their matrices,
    // kept from frame to frame for their room.
    std::vector<glm::vec3> drawn_locations_;
    std::vector<glm::mat4> models_;
};
