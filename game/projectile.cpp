// projectile.cpp - firing, moving, bursting and stopping shots.
#include "game/projectile.h"

#include <cmath>
#include <cstdlib>

#include "app/player.h"

projectile projectiles;

namespace {

struct shot_kind {
    float speed;
    float lifetime;
};
constexpr shot_kind plain_shot{0.05f, 100000.0f};  // fire doubles a plain shot's speed
constexpr shot_kind exploding_shot{0.4f, 10000.0f};
constexpr float muzzle_offset = 1.0f;

}  // namespace

projectile::projectile() : loaded_object("projectile.obj", "projectile.jpg", glm::vec3(0.1f))
{
    collidable = false;
}

void projectile::add_shot(glm::vec3 location, glm::vec3 velocity, float lifetime, bool explodes)
{
    const lock_wait_guard guard(lock, lock_waits);
    locations.push_back(location);
    velocities.push_back(velocity);
    lifetimes.push_back(lifetime);
    this->explodes.push_back(explodes);
}

void projectile::fire(glm::vec3 eye, float yaw, float pitch, float speed, float lifetime,
                      float offset, bool explodes)
{
    const glm::vec3 direction(std::cos(pitch) * std::sin(yaw), std::sin(pitch),
                              std::cos(pitch) * std::cos(yaw));
    const glm::vec3 start = eye + offset * direction;
    if (!explodes)
        speed *= 2.0f;
    add_shot(start, direction * speed, lifetime, explodes);
}

// Expired shots leave in one compaction: survivors slide down in order as
// the pass goes, and the arrays are cut once at the end.  Shots a burst
// appends lie past the read position, so they are moved in this same pass.
void projectile::move()
{
    yield_to_waiters(lock_waits);
    const lock_wait_guard guard(lock, lock_waits);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < locations.size(); ++i) {
        if (step_shot(i)) {
            if (explodes[i])
                burst(burst_count, glm::vec3(locations[i]), burst_spread);
            continue;
        }
        if (kept != i)
            shift_shot(i, kept);
        ++kept;
    }
    keep_first_shots(kept);
}

bool projectile::step_shot(std::size_t i)
{
    if (explodes[i])
        velocities[i].y = static_cast<float>(velocities[i].y - shot_gravity);
    locations[i] += velocities[i];
    lifetimes[i] -= lifetime_per_step;
    return lifetimes[i] <= 0.0f;
}

void projectile::shift_shot(std::size_t from, std::size_t to)
{
    locations[to] = locations[from];
    velocities[to] = velocities[from];
    lifetimes[to] = lifetimes[from];
    explodes[to] = explodes[from];
}

void projectile::keep_first_shots(std::size_t count)
{
    locations.resize(count);
    velocities.resize(count);
    lifetimes.resize(count);
    explodes.resize(count);
}

void projectile::burst(float count, glm::vec3 location, float spread)
{
    for (int k = 0; static_cast<float>(k) < count; ++k) {
        locations.push_back(location);
        lifetimes.push_back(burst_lifetime);
        velocities.push_back(random_velocity(spread));
        explodes.push_back(false);
    }
}

void projectile::clear_shots()
{
    locations.clear();
    velocities.clear();
    lifetimes.clear();
    explodes.clear();
}

void projectile::hit(std::size_t index)
{
    if (index < velocities.size())
        velocities[index] = glm::vec3(0.0f);
}

void fire_projectile(bool explodes)
{
    const shot_kind kind = explodes ? exploding_shot : plain_shot;
    projectiles.fire(camera_position.load(), yaw.load(), pitch.load(), kind.speed, kind.lifetime,
                     muzzle_offset, explodes);
}

float random_spread(float x)
{
    const int r = std::rand() % 201 - 100;
    return x * static_cast<float>(r);
}

glm::vec3 random_velocity(float spread)
{
    const float a = random_spread(spread);
    const float b = random_spread(spread);
    const float c = random_spread(spread);
    return {c, b, a};
}
