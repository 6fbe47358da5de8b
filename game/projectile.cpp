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
    const std::lock_guard guard(lock);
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

void projectile::move()
{
    const std::lock_guard guard(lock);
    std::size_t i = 0;
    while (i < locations.size()) {
        if (explodes[i])
            velocities[i].y = static_cast<float>(velocities[i].y - shot_gravity);
        locations[i] += velocities[i];
        lifetimes[i] -= lifetime_per_step;
        if (lifetimes[i] <= 0.0f) {
            if (explodes[i])
                burst(burst_count, glm::vec3(locations[i]), burst_spread);
            remove_shot(i);
        } else {
            ++i;
        }
    }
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

void projectile::remove_shot(std::size_t i)
{
    const auto at = static_cast<std::ptrdiff_t>(i);
    locations.erase(locations.begin() + at);
    velocities.erase(velocities.begin() + at);
    lifetimes.erase(lifetimes.begin() + at);
    explodes.erase(explodes.begin() + at);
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
