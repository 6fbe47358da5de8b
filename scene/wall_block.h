// wall_block.h - a solid textured block: drawn as a loaded object, collided
// with as a block object.  Its instances never change after start-up.
#pragma once

#include "scene/block_object.h"
#include "scene/loaded_object.h"

class wall_block : public loaded_object, public block_object {
public:
    wall_block(const char* mesh_file, const char* texture_file, glm::vec3 scale);
};
