// wall_block.cpp - a loaded object with solid boxes.
#include "scene/wall_block.h"

wall_block::wall_block(const char* mesh_file, const char* texture_file, glm::vec3 scale)
    : loaded_object(mesh_file, texture_file, scale)
{
    collidable = true;
}
