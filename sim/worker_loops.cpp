// worker_loops.cpp - object movement and animation passes, and the four
// paced thread bodies.
#include "sim/worker_loops.h"

#include "app/player.h"
#include "scene/gameobject.h"
#include "sim/collision_detection.h"
#include "sim/pacing.h"
#include "sim/player_movement.h"

namespace {

// Carries the eye on the top face of the instance the player stands on.  An
// instance removed since the player landed (whatever now holds its index)
// ends the standing instead.
void carry_player()
{
    gameobject* object = standing_on.load();
    if (object == nullptr)
        return;
    float top = 0.0f;
    if (object->top_face(standing_index.load(), standing_location.load(), top))
        camera_position.y = top + player_height;
    else
        // Only if the player thread has not meanwhile landed elsewhere.
        standing_on.compare_exchange_strong(object, nullptr);
}

}  // namespace

void object_movement_pass()
{
    carry_player();
    for (gameobject* object : scene_objects)
        object->move();
}

void animation_pass()
{
    for (gameobject* object : scene_objects)
        object->animate();
}

worker_pass_counts worker_passes;

void player_movement_loop()
{
    run_paced(player_movement_period, player_movement_pass, &worker_passes.player_movement);
}
void object_movement_loop()
{
    run_paced(object_movement_period, object_movement_pass, &worker_passes.object_movement);
}
void animation_loop() { run_paced(animation_period, animation_pass, &worker_passes.animation); }
void collision_detection_loop()
{
    run_paced(collision_detection_period, collision_detection_pass,
              &worker_passes.collision_detection);
}
