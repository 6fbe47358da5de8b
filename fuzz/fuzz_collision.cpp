// fuzz_collision.cpp - one real collision pass (through the grid) against a
// plain scan written here from the rules of the pass: for every shot in
// order, every collidable object in scene order, the first instance whose
// box strictly holds the shot.  The scene and its shots come from the input;
// any difference in what was struck, in which order, or in what a struck
// object removed aborts.
//
// Input, read from the front (past the end every byte reads 0):
//   u8 object count (at most 6), then per object:
//     u8 flags: bit 0 collidable, bit 1 removes the struck instance, bit 2
//        answers for itself instead of being a block
//     scale (3 floats), u8 instance count (at most 64), the centres
//   u8 shot count (at most 64), then per shot a u8 mode:
//     even: 3 floats; odd: u8 object, u8 instance, then per axis u8 k, the
//        centre + (k % 3 - 1) * half extent, moved k / 3 % 3 - 1 floats
//   a float: u8 t; t < 0x80: (t - 64) / 4; t < 0x80 + odd values: an odd
//   value; else the next 4 bytes, little-endian, are its bits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "game/projectile.h"
#include "scene/block_object.h"
#include "scene/gameobject.h"
#include "sim/collision_detection.h"

namespace {

constexpr std::size_t max_objects = 6;
constexpr std::size_t max_instances = 64;
constexpr std::size_t max_shots = 64;

constexpr float inf = std::numeric_limits<float>::infinity();
const float odd_values[] = {0.0f,   -0.0f,  std::numeric_limits<float>::denorm_min(),
                          1e-30f, -1e-30f, 2e-30f,
                          1e20f,  -1e20f, std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(), inf, -inf,
                          std::numeric_limits<float>::quiet_NaN(), 4096.0f, 4097.0f, 0.1f};

class reader {
public:
    reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    float number()
    {
        const std::uint8_t tag = byte();
        if (tag < 0x80)
            return static_cast<float>(tag - 64) / 4.0f;
        if (tag - 0x80u < std::size(odd_values))
            return odd_values[tag - 0x80];
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= static_cast<std::uint32_t>(byte()) << (8 * i);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    glm::vec3 point() { return {number(), number(), number()}; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct struck {
    std::size_t object;
    int index;
    bool operator==(const struck&) const = default;
};

// What every object's hit reports, in order.
std::vector<struck> hits_seen;

struct scene_object {
    std::size_t id;
    bool removes;
    // Removes the struck instance, like a target does.
    void take_hit(gameobject& self, std::size_t index)
    {
        hits_seen.push_back({id, static_cast<int>(index)});
        if (!removes)
            return;
        const std::lock_guard guard(self.lock);
        if (index < self.locations.size())
            self.locations.erase(self.locations.begin() + static_cast<std::ptrdiff_t>(index));
    }
};

struct fuzz_block final : block_object, scene_object {
    fuzz_block(std::size_t object_id, bool removes_struck) : scene_object{object_id, removes_struck}
    {
    }
    void hit(std::size_t index) override { take_hit(*this, index); }
};

// The plain box test, as the rules give it: half extents scale / 2, strict.
bool holds(glm::vec3 scale, glm::vec3 l, glm::vec3 p)
{
    const float hx = scale.x / 2.0f;
    const float hy = scale.y / 2.0f;
    const float hz = scale.z / 2.0f;
    return hx + 0.0f > std::fabs(l.x - p.x) && hy + 0.0f > std::fabs(l.y - p.y) &&
           hz + 0.0f > std::fabs(l.z - p.z);
}

int first_holding(glm::vec3 scale, const std::vector<glm::vec3>& centres, glm::vec3 p)
{
    for (std::size_t i = 0; i < centres.size(); ++i)
        if (holds(scale, centres[i], p))
            return static_cast<int>(i);
    return -1;
}

// A collidable object that is not a block: it answers for itself.
struct fuzz_asker final : gameobject, scene_object {
    fuzz_asker(std::size_t object_id, bool removes_struck) : scene_object{object_id, removes_struck}
    {
    }
    int collision_index(glm::vec3 point, float) override
    {
        const std::lock_guard guard(lock);
        return first_holding(scale, locations, point);
    }
    void hit(std::size_t index) override { take_hit(*this, index); }
};

struct object_copy {
    bool collidable;
    bool removes;
    bool asks;
    glm::vec3 scale;
    std::vector<glm::vec3> centres;
};

struct shot_result {
    std::size_t shot;
    struck hit;
};

// The pass as the plain scan, on copies of the scene.
std::vector<shot_result> plain_pass(std::vector<object_copy>& objects,
                                    const std::vector<glm::vec3>& shots)
{
    std::vector<shot_result> results;
    for (std::size_t i = 0; i < shots.size(); ++i)
        for (std::size_t o = 0; o < objects.size(); ++o) {
            object_copy& object = objects[o];
            if (!object.collidable)
                continue;
            const int index = first_holding(object.scale, object.centres, shots[i]);
            if (index == -1)
                continue;
            results.push_back({i, {o, index}});
            if (object.removes)
                object.centres.erase(object.centres.begin() + index);
            break;
        }
    return results;
}

glm::vec3 shot_near_a_box(reader& in, const std::vector<object_copy>& objects)
{
    const object_copy& object = objects[in.byte() % objects.size()];
    glm::vec3 p = object.centres.empty() ? glm::vec3(0.0f)
                                         : object.centres[in.byte() % object.centres.size()];
    for (int axis = 0; axis < 3; ++axis) {
        const int k = in.byte();
        p[axis] += static_cast<float>(k % 3 - 1) * (object.scale[axis] / 2.0f);
        for (int step = 0; step < std::abs(k / 3 % 3 - 1); ++step)
            p[axis] = std::nextafter(p[axis], (k / 3 % 3 - 1) * inf);
    }
    return p;
}

// The real objects, in scene order after the shots, as in the game.
struct real_scene {
    std::vector<std::unique_ptr<fuzz_block>> blocks;
    std::vector<std::unique_ptr<fuzz_asker>> askers;
    std::vector<gameobject*> objects;
};

void make_scene(const std::vector<object_copy>& copies, real_scene& scene)
{
    for (std::size_t o = 0; o < copies.size(); ++o) {
        const object_copy& copy = copies[o];
        gameobject* object = nullptr;
        if (copy.asks) {
            scene.askers.push_back(std::make_unique<fuzz_asker>(o, copy.removes));
            object = scene.askers.back().get();
        } else {
            scene.blocks.push_back(std::make_unique<fuzz_block>(o, copy.removes));
            object = scene.blocks.back().get();
        }
        object->collidable = copy.collidable;
        object->scale = copy.scale;
        object->locations = copy.centres;
        scene.objects.push_back(object);
    }
    scene_objects = {&projectiles};
    scene_objects.insert(scene_objects.end(), scene.objects.begin(), scene.objects.end());
}

bool same_bits(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)) == 0);
}

// Each hit stopped its shot, in order, and every other shot still flies.
void check_hits(const std::vector<shot_result>& expected)
{
    if (hits_seen.size() != expected.size())
        std::abort();
    std::size_t next = 0;
    for (std::size_t i = 0; i < projectiles.velocities.size(); ++i) {
        const bool stopped = projectiles.velocities[i] == glm::vec3(0.0f);
        const bool struck_here = next < expected.size() && expected[next].shot == i;
        if (stopped != struck_here)
            std::abort();
        if (struck_here && !(hits_seen[next] == expected[next].hit))
            std::abort();
        next += struck_here ? 1 : 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader in(data, size);
    std::vector<object_copy> copies(in.byte() % (max_objects + 1));
    for (object_copy& copy : copies) {
        const std::uint8_t flags = in.byte();
        copy.collidable = (flags & 1) != 0;
        copy.removes = (flags & 2) != 0;
        copy.asks = (flags & 4) != 0;
        copy.scale = in.point();
        copy.centres.resize(in.byte() % (max_instances + 1));
        for (glm::vec3& centre : copy.centres)
            centre = in.point();
    }
    std::vector<glm::vec3> shots(in.byte() % (max_shots + 1));
    for (glm::vec3& shot : shots)
        shot = (in.byte() % 2 == 1 && !copies.empty()) ? shot_near_a_box(in, copies) : in.point();

    real_scene scene;
    make_scene(copies, scene);
    projectiles.clear_shots();
    for (const glm::vec3 shot : shots)
        projectiles.add_shot(shot, glm::vec3(0.0f, 0.0f, 1.0f), 1000.0f, false);
    hits_seen.clear();
    reset_collision_grid();
    collision_detection_pass();

    check_hits(plain_pass(copies, shots));
    for (std::size_t o = 0; o < copies.size(); ++o)
        if (!same_bits(scene.objects[o]->locations, copies[o].centres))
            std::abort();
    projectiles.clear_shots();
    scene_objects.clear();
    reset_collision_grid();
    return 0;
}
