// projectile.h - every shot in flight, whoever fired it, as the instances of
// the one global `projectiles`.
//
// Threads: the main thread fires (add_shot) and draws; the object movement
// thread moves the shots and the turret adds its own; the collision thread
// holds `lock` for its whole pass and calls hit under it.  Rule: `lock`
// guards locations, velocities, lifetimes and explodes.  add_shot and move
// take it (through lock_wait_guard, so waits for it are measured); burst
// and hit expect it held.  Another object's lock may be taken while this one
// is held, never the reverse.
#pragma once

#include <vector>

#include "scene/loaded_object.h"

inline constexpr float lifetime_per_step = 10.0f;
inline constexpr double shot_gravity = 0.0002;
inline constexpr float burst_count = 200.0f;
inline constexpr float burst_spread = 0.003f;
inline constexpr float burst_lifetime = 10000.0f;

class projectile : public loaded_object {
public:
    projectile();

    void add_shot(glm::vec3 location, glm::vec3 velocity, float lifetime, bool explodes);
    void fire(glm::vec3 eye, float yaw, float pitch, float speed, float lifetime, float offset,
              bool explodes);
    void move() override;
    void hit(std::size_t index) override;

    // Removes every shot; the caller holds `lock` or runs alone.
    void clear_shots();

    // Runs with `lock` held by the caller.
    void burst(float count, glm::vec3 location, float spread);

    // Parallel to `locations`; all four under `lock`.
    std::vector<glm::vec3> velocities;
    std::vector<float> lifetimes;
    std::vector<bool> explodes;

private:
    // One step of shot i, whose explodes flag is `exploding`; true when its
    // lifetime is spent.
    bool step_shot(std::size_t i, bool exploding);
    bool spent(std::size_t i) const { return lifetimes[i] <= 0.0f; }
    // Removes every spent shot, none of them before first_spent, keeping
    // the others in order.
    void remove_spent_shots(std::size_t first_spent);
    // Shots [first, last) take places from `to` on, in all four arrays;
    // next_exploding walks exploding_ along.
    void move_run(std::size_t first, std::size_t last, std::size_t to,
                  std::vector<std::size_t>::const_iterator& next_exploding);
    void keep_first_shots(std::size_t count);

    // move's list of the exploding shots it stepped, in order; kept for its
    // room, so a move allocates nothing once it has grown.  Under `lock`.
    std::vector<std::size_t> exploding_;
};

extern projectile projectiles;

// Fires from the camera along the view: plain (left button) or exploding.
void fire_projectile(bool explodes);

// A random multiple of x between -100 x and 100 x, from the C library's rand.
float random_spread(float x);

// Three spreads drawn in turn as a, b, c and returned as (c, b, a): the
// velocity of a burst shot or fragment.
glm::vec3 random_velocity(float spread);
