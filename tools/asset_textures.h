// asset_textures.h - the game's four images: the tiling brick wall, the
// monster face, the glowing shot and the turret's metal plating.
// Each is painted from fixed seeds, so it comes out identical every run.
#pragma once

#include "image_canvas.h"

rgb_image make_brick_texture();
rgb_image make_monster_texture();
rgb_image make_projectile_texture();
rgb_image make_turret_texture();
