// tile_floor.h - the ground: one 2 x 2 square at y = -10 drawn as 10000
// tiles by a single instanced draw; its vertex shader places each tile by
// the instance index.  Drawn only: no locations, no collisions.
#pragma once

#include "scene/gameobject.h"

inline constexpr int floor_tile_count = 10000;

class tile_floor : public gameobject {
public:
    int init() override;
    void draw(glm::mat4 vp) override;

    gl_location mvp_location = 0;
    gl_location in_vertex_location = 0;
    gl_name program = 0;
    gl_name vertex_buffer = 0;
    gl_name element_buffer = 0;
};
