// known_hits.cpp - the game's own collidable classes, matched on their exact
// dynamic type, with compile-time checks that pin what their hit is.
#include "sim/known_hits.h"

#include <type_traits>
#include <typeinfo>

#include "game/target.h"
#include "scene/wall_block.h"

// &wall_block::hit names the nearest declaration of hit: while it is
// gameobject's own, no class between them overrides it.
static_assert(std::is_same_v<decltype(&wall_block::hit), void (gameobject::*)(std::size_t)>,
              "wall_block::hit must stay gameobject's no-op: the collision grid skips it");
// target::hit is the game's own (it erases the struck target, which a test
// of the real target::hit holds it to); a hit inherited from elsewhere is not.
static_assert(std::is_same_v<decltype(&target::hit), void (target::*)(std::size_t)>,
              "target must declare its own hit: the collision grid assumes what it does");

hit_effect known_hit_effect(const gameobject& object)
{
    const std::type_info& type = typeid(object);
    if (type == typeid(wall_block))
        return hit_effect::nothing;
    if (type == typeid(target))
        return hit_effect::erases_struck;
    return hit_effect::unknown;
}
