// worker_loops.cpp - object movement and animation passes, and the four
// paced thread bodies.
#include "sim/worker_loops.h"

#include <cstddef>
#include <mutex>

#include <pthread.h>

#include "app/player.h"
#include "scene/gameobject.h"
#include "sim/collision_detection.h"
#include "sim/pacing.h"
#include "sim/player_movement.h"
#include "sim/wake_hints.h"

namespace {

// Carries the eye on the top face of the instance the player stands on,
// wherever that instance has moved.  The index is read under the object's
// lock, so it names that instance (app/player.h).  An index set with no
// instance behind it ends the standing instead.
void carry_player()
{
    gameobject* object = standing_on.load();
    if (object == nullptr)
        return;
    const std::lock_guard guard(object->lock);
    std::size_t index = 0;
    if (!standing_index_in(*object, index))
        return;  // a jump, or a landing elsewhere, since the load above
    if (index >= object->locations.size()) {
        stop_standing_on(*object);
        return;
    }
    camera_position.y = object->locations[index].y + object->scale.y / 2.0f + player_height;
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

namespace {

// Every worker thread: its name, which tools like top -H and the tests
// read from /proc, the hints that wake it on time, then the paced loop.
template <typename Pass>
void run_worker(const char* name, std::chrono::microseconds period, Pass pass,
                std::atomic<std::uint64_t>& passes)
{
    pthread_setname_np(pthread_self(), name);
    request_worker_wake_hints();
    run_paced(period, pass, &passes);
}

}  // namespace

void player_movement_loop()
{
    run_worker(player_movement_thread_name, player_movement_period, player_movement_pass,
               worker_passes.player_movement);
}
void object_movement_loop()
{
    run_worker(object_movement_thread_name, object_movement_period, object_movement_pass,
               worker_passes.object_movement);
}
void animation_loop()
{
    run_worker(animation_thread_name, animation_period, animation_pass, worker_passes.animation);
}
void collision_detection_loop()
{
    run_worker(collision_detection_thread_name, collision_detection_period,
               collision_detection_pass, worker_passes.collision_detection);
}
