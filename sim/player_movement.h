// player_movement.h - the player's physics, one pass per millisecond: the
// movement intents become a step that stops or slides at boxes, then the
// player stands, falls or lands.
//
// Threads: runs on the player movement thread, which writes the player
// state (atomics, see app/player.h) and runs the activation-area functions
// from inside collision_index.  It holds no lock of its own; the box queries
// lock the object they read.
#pragma once

#include <glm/vec3.hpp>

inline constexpr float walk_step = 0.1f;
inline constexpr float side_step = 0.05f;
inline constexpr double quarter_turn = 1.5707963;
inline constexpr float player_radius = 0.2f;
inline constexpr float player_gravity = 0.0001f;

// True when no scene object reports a collision at the point (radius 0.2).
bool point_is_free(glm::vec3 point);

void player_movement_pass();
