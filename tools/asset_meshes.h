// asset_meshes.h - the game's four meshes, in the units their loaders scale:
// the block cube, the monkey-head target, the shot (also the debris) and
// the turret.
#pragma once

#include "mesh_builder.h"

obj_mesh_data make_cube_mesh();
obj_mesh_data make_monkey_mesh();
obj_mesh_data make_projectile_mesh();
obj_mesh_data make_turret_mesh();
