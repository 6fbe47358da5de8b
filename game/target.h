// target.h - the monkey-head targets, as the instances of the one global
// `targets`: solid boxes that a shot destroys, throwing out fragments.
//
// Threads: the collision thread removes instances (hit); the player thread
// appends one (the spawn) and asks the box queries; the object movement
// thread reads one for the turret and for the player's standing height; the
// main thread draws.  Rule: every access takes `lock`; hit removes through
// erase_instance, which keeps the player on the instance it stands on, and
// releases `lock` before it bursts the fragments, so it never holds two
// object locks besides the projectiles' lock its caller holds.
#pragma once

#include "scene/block_object.h"
#include "scene/loaded_object.h"

inline constexpr float fragments_per_target = 100.0f;
inline constexpr float fragment_spread = 0.01f;

class target : public loaded_object, public block_object {
public:
    target();

    void hit(std::size_t index) override;
};

extern target targets;
