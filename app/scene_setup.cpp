// scene_setup.cpp - the scene table: order, settings, start locations.
#include "app/scene_setup.h"

#include "game/fragment.h"
#include "game/projectile.h"
#include "game/target.h"

namespace {

void place_targets()
{
    targets.model_scale = 10.0f;
    // The heights run from 30 to 270, nine of them with three targets each, which makes 27.
    for (int i = 30; i < 300; i += 30) {
        const float y = static_cast<float>(i);
        targets.locations.emplace_back(0.0f, y, 0.0f);
        targets.locations.emplace_back(30.0f, y, 0.0f);
        targets.locations.emplace_back(-30.0f, y, 0.0f);
    }
    // The last z is -290, as -300 fails the test, so this row adds 26 targets at height 3.
    for (int z = -40; z > -300; z -= 10)
        targets.locations.emplace_back(10.0f, 3.0f, static_cast<float>(z));
}

// A wall 20 wide and 20 high of 2-unit bricks, two bricks thick.
void place_wall(wall_block& wall)
{
    // Ten steps in x, ten in y and two in z give 200 bricks. The step of 2 matches the brick size,
    // so neighbours meet without gaps.
    for (int x = 0; x <= 18; x += 2)
        for (int y = -10; y <= 8; y += 2)
            for (int z = 0; z <= 2; z += 2)
                wall.locations.emplace_back(static_cast<float>(x), static_cast<float>(y),
                                            static_cast<float>(z));
}

}  // namespace

void assemble_scene(game_scene& scene)
{
    // scene_objects holds plain pointers, so the scene must outlive every use of the list.
    // init_scene and render_frame both walk it from the front, which makes the order of these
    // calls the order of initialising and of drawing.
    scene_objects.push_back(&projectiles);
    scene_objects.push_back(&scene.fl);

    // The instance lists are filled without taking a lock, which relies on run_scene starting the
    // workers only after this function has returned.
    place_targets();
    scene_objects.push_back(&targets);
    scene_objects.push_back(&fragments);

    scene_objects.push_back(&scene.wallblock);
    place_wall(scene.wallblock);

    scene.target_spawning.scale = glm::vec3(10.0f);
    scene.target_spawning.add_area(glm::vec3(10.0f, 0.0f, 10.0f), spawn_target_callback);
    scene_objects.push_back(&scene.target_spawning);

    scene.monster_box.model_scale = 5.0f;
    scene.monster_box.locations.emplace_back(-40.0f, 0.0f, 20.0f);
    scene_objects.push_back(&scene.monster_box);

    scene.bwb.model_scale = 10.0f;
    scene.bwb.texcoord_scale = glm::vec2(10.0f, 10.0f);
    scene.bwb.locations.emplace_back(-30.0f, 0.0f, 0.0f);
    scene_objects.push_back(&scene.bwb);

    // Both pointers name globals, not members of the scene, and are set before init_scene runs.
    scene.t.target_object = &targets;
    scene.t.projectile_object = &projectiles;
    scene.t.locations.emplace_back(100.0f, 0.0f, 300.0f);
    scene_objects.push_back(&scene.t);
}
