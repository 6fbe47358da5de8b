// gameobject.cpp - base behaviour of the eleven operations: do nothing,
// answer "no instance".
#include "scene/gameobject.h"

std::vector<gameobject*> scene_objects;

// 0 means success, so an object with nothing to set up passes; loaded_object::init returns 1 when
// its program fails to build.
int gameobject::init() { return 0; }
void gameobject::deinit() {}
void gameobject::draw(glm::mat4) {}
void gameobject::move() {}
void gameobject::animate() {}
bool gameobject::on_top_of(glm::vec3, std::size_t, float) { return false; }
// The answer is -1 because 0 is a valid index into locations.
int gameobject::on_top_index(glm::vec3, float) { return -1; }
int gameobject::collision_index(glm::vec3, float) { return -1; }
glm::vec3 gameobject::collision_normal(glm::vec3, int, float) { return glm::vec3(0.0f); }
bool gameobject::collides_with_instance(glm::vec3, std::size_t, float) { return false; }
void gameobject::hit(std::size_t) {}

