// collision_detection.h - shots against the boxes of collidable objects.
//
// Threads: runs on the collision thread.  A pass holds the projectiles' lock
// throughout; the struck objects' queries and hit take their own locks
// inside it, which is the permitted order.
#pragma once

// Tests every shot against the collidable objects in list order; the first
// object whose box strictly holds the shot is hit, then the shot is stopped.
void collision_detection_pass();
