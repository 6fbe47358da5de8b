// known_hits.h - what the collision grid may assume about a collidable
// object's hit, told by the object's exact class: the game's wall blocks
// keep gameobject's hit, which changes nothing, and its targets erase
// exactly the struck instance.  Any other class, a class derived from
// these two included, may change anything, and the grid compares all it
// copied after its hit.
#pragma once

#include <cstdint>

#include "scene/gameobject.h"

enum class hit_effect : std::uint8_t {
    nothing,        // the call may be skipped: it provably changes nothing
    erases_struck,  // removes the struck instance of this object, nothing else
    unknown,
};

hit_effect known_hit_effect(const gameobject& object);
