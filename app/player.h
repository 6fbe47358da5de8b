// player.h - the player and camera state shared by every thread.
//
// Threads: the main thread writes yaw and pitch (cursor), the movement
// intents (keys) and a jump; the player movement thread writes the position,
// vertical_speed and what the player stands on every pass; the object
// movement thread writes camera_position.y while the player is carried.
// Rule: no lock.  Every value is atomic and read and written whole; a reader
// may see one component of camera_position updated before the others.
#pragma once

#include <atomic>
#include <cstddef>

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
// standing_on is written by the player thread, a jump and the object thread
// (which clears it when the instance is gone); read by all three.
// standing_index and standing_location are written by the player thread
// alone, through start_standing, and name the instance stood on by its index
// and by its location when the player landed.  The three are not one value:
// a reader loads standing_on first, then the other two, and reads the top
// face only through gameobject::top_face, which answers false once the index
// no longer names the instance at that location.
extern std::atomic<gameobject*> standing_on;
extern std::atomic<std::size_t> standing_index;
extern atomic_vec3 standing_location;

// Lands the player on instance `index` of `object`, found at `at`.  The
// object is stored last, so whoever sees it also sees this index and location
// (or those of a later landing, which top_face then refuses).
void start_standing(gameobject* object, std::size_t index, glm::vec3 at);

// The unit look direction d(yaw, pitch); yaw 0 looks along +z.
glm::vec3 look_direction(float yaw_angle, float pitch_angle);

// The view from `eye` towards eye + `direction`, with +y up.  Looking
// (nearly) straight up or down leaves the view undefined; the previous view
// is returned then, so a frame is never drawn with a non-finite matrix.
glm::mat4 view_matrix(glm::vec3 eye, glm::vec3 direction, const glm::mat4& previous);

// Back to the state the program starts with (start position, no intents).
void reset_player_state();
