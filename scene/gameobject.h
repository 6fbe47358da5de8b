// gameobject.h - the base of everything in the scene, and the scene list.
//
// One gameobject stands for a family of identical things: one set of GPU
// resources and a list of instance locations, each location one drawn copy
// and one collision box.  Objects live for the whole run and are never
// deleted through this base.
//
// Locking: `lock` guards `locations` and every array parallel to it.  The
// worker and render threads take it for every access, except reads of lists
// nothing changes after start-up (the activation area's, the turret's own)
// and projectile::hit, which runs under the projectiles' lock its caller
// holds.  No code takes the same lock twice.  The GPU members, `collidable`
// and `scale` are set at start-up and only read afterwards.  `lock_waits`
// is atomic and records who waits for `lock` (scene/lock_wait.h).
//
// Two object locks are held at once only on the collision thread, whose
// pass holds the projectiles' lock throughout: there each collidable
// object's lock is taken to compare and copy its boxes for the collision
// grid (or inside its own collision_index), and target::hit takes the
// targets' lock, releases it, then takes the fragments' lock in burst.
// Nothing takes the projectiles' lock while holding another (the turret
// releases the targets' lock before add_shot; a shot's burst fills the
// projectiles' own arrays under the lock move already holds), so the one
// order, projectiles' first, cannot deadlock.  The player's standing_lock
// (app/player.h) comes last of all: it is taken inside an object's lock,
// and nothing is taken while it is held.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "scene/lock_wait.h"

// OpenGL's GLint and GLuint, named here so the scene core needs no GL header.
using gl_location = int;
using gl_name = unsigned int;

class gameobject {
public:
    virtual int init();
    virtual void deinit();
    virtual void draw(glm::mat4 vp);
    virtual void move();
    virtual void animate();
    // Takes no lock: its callers hold `lock` (on_top_index, and the standing
    // protocol of app/player.h, which reads the index stood on and tests it
    // in one hold).
    virtual bool on_top_of(glm::vec3 point, std::size_t index, float height);
    virtual int on_top_index(glm::vec3 point, float height);
    virtual int collision_index(glm::vec3 point, float radius);
    virtual glm::vec3 collision_normal(glm::vec3 point, int index, float radius);
    virtual bool collides_with_instance(glm::vec3 point, std::size_t index, float radius);
    virtual void hit(std::size_t index);

    // Guards `locations` and every array parallel to it.
    std::mutex lock;
    // Who waits for `lock`, and how long.
    lock_wait_record lock_waits;
    // GPU names and attribute locations: written by init and read by draw,
    // both on the main thread.
    gl_location vp_location = 0;
    gl_location in_vertex_location = 0;
    gl_location in_texcoord_location = 0;
    gl_name program = 0;
    gl_name vertex_buffer = 0;
    gl_name element_buffer = 0;
    gl_name texture = 0;
    gl_name instance_buffer = 0;
    // Set at construction; read by the collision thread.
    bool collidable = false;
    // Read by every thread, changed by the gameplay threads: under `lock`.
    std::vector<glm::vec3> locations;
    // Set before the worker threads start; read-only afterwards.
    glm::vec3 scale{0.0f};

protected:
    gameobject() = default;
    ~gameobject() = default;
};

// Every object of the running scene, in drawing and scanning order.  Filled
// at start-up before any worker thread runs, read-only afterwards.
extern std::vector<gameobject*> scene_objects;
