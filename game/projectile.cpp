// projectile.cpp - firing, moving, bursting and stopping shots.
#include "game/projectile.h"

#include <algorithm>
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

// Two sweeps under one hold of the lock.  The first steps every shot in
// place, bursting those whose lifetime is spent; shots a burst appends lie
// past the read position, so they are stepped in this same sweep.  The
// second closes the gaps of the spent shots (a lifetime of 0 or less says
// which), moving each run of survivors down as a block, in order.  The
// result is the remove-and-go-on loop's, in far fewer copies.
void projectile::move()
{
    yield_to_waiters(lock_waits);
    const lock_wait_guard guard(lock, lock_waits);
    exploding_.clear();
    std::size_t first_spent = locations.size();
    for (std::size_t i = 0; i < locations.size(); ++i) {
        // The packed bit is read once per shot: it costs more than the step.
        const bool exploding = explodes[i];
        if (exploding)
            exploding_.push_back(i);
        if (!step_shot(i, exploding))
            continue;
        first_spent = std::min(first_spent, i);
        if (exploding)
            burst(burst_count, glm::vec3(locations[i]), burst_spread);
    }
    remove_spent_shots(first_spent);
}

bool projectile::step_shot(std::size_t i, bool exploding)
{
    if (exploding)
        velocities[i].y = static_cast<float>(velocities[i].y - shot_gravity);
    locations[i] += velocities[i];
    lifetimes[i] -= lifetime_per_step;
    return spent(i);
}

void projectile::remove_spent_shots(std::size_t first_spent)
{
    const std::size_t n = locations.size();
    std::size_t kept = first_spent;
    std::size_t i = first_spent;
    auto next_exploding = exploding_.cbegin();
    while (i < n) {
        while (i < n && spent(i))
            ++i;
        const std::size_t run = i;
        while (i < n && !spent(i))
            ++i;
        // Exploding shots before this run were spent.
        while (next_exploding != exploding_.cend() && *next_exploding < run)
            ++next_exploding;
        if (kept != run)
            move_run(run, i, kept, next_exploding);
        kept += i - run;
    }
    keep_first_shots(kept);
}

// explodes is a packed bit array, slow to copy bit by bit: the run's bits
// are cleared a word at a time and its few exploding shots, listed by the
// first sweep, set again.
void projectile::move_run(std::size_t first, std::size_t last, std::size_t to,
                          std::vector<std::size_t>::const_iterator& next_exploding)
{
    const auto at = [](auto& array, std::size_t k) {
        return array.begin() + static_cast<std::ptrdiff_t>(k);
    };
    std::copy(at(locations, first), at(locations, last), at(locations, to));
    std::copy(at(velocities, first), at(velocities, last), at(velocities, to));
    std::copy(at(lifetimes, first), at(lifetimes, last), at(lifetimes, to));
    std::fill(at(explodes, to), at(explodes, to + (last - first)), false);
    for (; next_exploding != exploding_.cend() && *next_exploding < last; ++next_exploding)
        explodes[to + (*next_exploding - first)] = true;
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
