// collision_detection.h - shots against the boxes of collidable objects.
//
// Threads: runs on the collision thread.  A pass holds the projectiles' lock
// throughout; the struck objects' queries and hit take their own locks
// inside it, which is the permitted order.  Before it takes the lock, a pass
// lets the threads already waiting for it go first, so an overrun pass does
// not shut out the render and movement threads.
#pragma once

#include <cstdint>

#include "sim/broad_phase.h"

// Tests every shot against the collidable objects in list order; the first
// object whose box strictly holds the shot is hit, then the shot is stopped.
// The boxes are looked up in the collision thread's grid (broad_phase.h);
// a shot that lies where the grid last struck something at its index, with
// the grid unchanged since, takes that answer without a lookup.
void collision_detection_pass();

// The same pass as a plain scan of every box for every shot: the reference
// the grid is checked and measured against.
void collision_detection_scan_pass();

// Forgets the grid's objects and boxes, for a caller that rebuilds the
// scene from scratch; the next pass builds it anew, within `list_budget`
// (broad_phase::forget).
void reset_collision_grid(std::int64_t list_budget = grid_list_budget);
