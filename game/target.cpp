// target.cpp - a struck target vanishes in a burst of fragments.
#include "game/target.h"

#include "app/player.h"
#include "game/fragment.h"

// Takes a struck target out of the arrays and starts the debris burst where it stood.
target targets;

target::target() : loaded_object("monkey.obj", "brick.jpg", glm::vec3(15.0f, 10.0f, 15.0f))
{
    collidable = true;
}

void target::hit(std::size_t index)
{
    glm::vec3 centre;
    {
        const std::lock_guard guard(lock);
        if (index >= locations.size())
            return;
        // Copied before the erase, after which this index no longer names the struck target.
        centre = locations[index];
        erase_instance(*this, index);
    }
    fragments.burst(fragments_per_target, centre, fragment_spread);
}
