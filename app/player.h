// player.h - the player and camera state shared by every thread.
//
// Threads: the main thread writes yaw and pitch (cursor), the movement
// intents (keys) and a jump; the player movement thread writes the position,
// vertical_speed and what the player stands on every pass; the object
// movement thread writes camera_position.y while the player is carried; the
// collision thread shifts or ends the standing when it removes a target.
// Rule: every value is atomic and read and written whole, and a reader may
// see one component of camera_position updated before the others; only the
// standing pair also has a lock, below.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class gameobject;

// A vec3 whose three components are each atomic.
struct atomic_vec3 {
    std::atomic<float> x{0.0f};
    std::atomic<float> y{0.0f};
    std::atomic<float> z{0.0f};

    glm::vec3 load() const { return {x.load(), y.load(), z.load()}; }
    void store(glm::vec3 v)
    {
        x.store(v.x);
        y.store(v.y);
        z.store(v.z);
    }
};

inline constexpr glm::vec3 start_camera_position{53.0f, 10.0f, 50.0f};
inline constexpr float start_yaw = 3.1415925f;
inline constexpr float player_height = 2.0f;

// Written by the player thread (every pass), the object thread (y, while
// carried) and the main thread (a jump); read by all of them.
extern atomic_vec3 camera_position;
// Written by the cursor callback (main thread); read by the render loop, the
// player thread and firing.
extern std::atomic<float> yaw;
extern std::atomic<float> pitch;
// Written by the key callback (main thread); read by the player thread.
extern std::atomic<int> move_forward;
extern std::atomic<int> move_backward;
extern std::atomic<int> move_left;
extern std::atomic<int> move_right;
// Written by the player thread and a jump (main thread).
extern std::atomic<float> vertical_speed;
// standing_on and standing_index name the instance the player stands on;
// the two are the whole standing state.  Rule: they change only under
// standing_lock, and while standing_on names an object, its index changes
// only with that object's `lock` held as well (a landing there, or the
// removal of one of its instances, see erase_instance).  So a thread that
// holds the object's lock and then standing_lock reads an index that names
// the very instance stood on, wherever that instance has moved.  Lock order:
// an object's lock before standing_lock; nothing is taken while holding it.
// Each is atomic, so a reader that needs one value alone loads it freely.
extern std::mutex standing_lock;
extern std::atomic<gameobject*> standing_on;
extern std::atomic<std::size_t> standing_index;

// The index stood on in `object`, when the player stands on it.  The caller
// holds object.lock.
bool standing_index_in(const gameobject& object, std::size_t& index);
// Lands the player on instance `index` of `object`; the caller holds
// object.lock.
void start_standing(gameobject& object, std::size_t index);
// Ends the standing, if the player still stands on `object`.
void stop_standing_on(const gameobject& object);
// Ends the standing, whatever was stood on (a jump).
void stop_standing();

// Removes instance `index` of `object` from its locations; the caller holds
// object.lock.  The player standing on that instance falls; standing on a
// later one, it stays there, its index shifted down with it.  Every removal
// of an instance that can be stood on goes through here.
void erase_instance(gameobject& object, std::size_t index);

// The unit look direction d(yaw, pitch); yaw 0 looks along +z.
glm::vec3 look_direction(float yaw_angle, float pitch_angle);

// The view from `eye` towards eye + `direction`, with +y up.  Looking
// (nearly) straight up or down leaves the view undefined; the previous view
// is returned then, so a frame is never drawn with a non-finite matrix.
glm::mat4 view_matrix(glm::vec3 eye, glm::vec3 direction, const glm::mat4& previous);

// Back to the state the program starts with (start position, no intents).
void reset_player_state();
