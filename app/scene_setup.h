// scene_setup.h - the objects of the running scene and their assembly.
//
// The three gameplay globals (projectiles, targets, fragments) live in
// game/; the rest are members of game_scene, which the entry function keeps
// as a local that outlives every worker thread.
#pragma once

#include "game/activation_area.h"
#include "game/turret.h"
#include "scene/tile_floor.h"
#include "scene/wall_block.h"

struct game_scene {
    tile_floor fl;
    wall_block wallblock{"cube.obj", "brick.jpg", glm::vec3(2.0f)};
    activation_area target_spawning;
    wall_block monster_box{"cube.obj", "monster1.png", glm::vec3(10.0f)};
    wall_block bwb{"cube.obj", "brick.jpg", glm::vec3(20.0f)};
    turret t;
};

// Sets every object's settings and start locations and fills scene_objects
// in scene order.  Expects empty instance lists and an empty scene_objects.
void assemble_scene(game_scene& scene);
