// fuzz_collision.cpp - real collision passes (through the grid) against a
// plain scan written here from the rules of the pass: for every shot in
// order, every collidable object in scene order, the first instance whose
// box strictly holds the shot.  The scene, its shots, the changes made
// between passes and the lists' budget come from the input; after every
// pass, any difference in what was struck, in which order, which shots are
// stopped, or in what the objects hold aborts.
//
// Input, read from the front (past the end every byte reads 0):
//   u8 object count (at most 6), then per object:
//     u8 flags: bit 0 collidable, bit 1 removes the struck instance, bit 2
//        answers for itself instead of being a block, bit 3 appends an
//        instance at its spawn point on each of its first 4 hits (after the
//        removal)
//     scale (3 floats), with bit 3 the spawn point (3 floats), u8 instance
//     count (at most 64), the centres
//   the first pass's shots
//   u8 lists' budget: 0 the game's, else 8 * (t - 1) entries (t - 1 boxes
//     of one cell each)
//   u8 further passes (at most 4), each: u8 change count (at most 16), the
//     changes, then its shots, added to those already in flight
// Shots: u8 count (at most 64), then per shot a u8 mode:
//   even: 3 floats; odd: u8 object, u8 instance, then per axis u8 k, the
//   centre + (k % 3 - 1) * half extent, moved k / 3 % 3 - 1 floats (the
//   origin stands for the centre of an object with no instance)
// A change: u8 kind % 7, then
//   0 move: u8 object, u8 instance, the new centre (3 floats)
//   1 append: u8 object, the centre (3 floats)
//   2 erase: u8 object, u8 instance
//   3 copy: u8 object, u8 from, u8 to (the same bits in another slot)
//   4 scale: u8 object, the new scale (3 floats)
//   5 collidable flipped: u8 object
//   6 every shot cleared
//   (an object or instance byte is taken modulo the count; a change with
//   nothing to act on is skipped)
// A float: u8 t; t < 0x80: (t - 64) / 4; t < 0x80 + odd values: an odd
// value; else the next 4 bytes, little-endian, are its bits.
#include <algorithm>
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
// An appending object appends on its first few hits only, as the game
// spawns one target: each removal met by an append rebuilds the grid, and a
// few per object reach what many would at a fraction of the time.
constexpr int appends_per_object = 4;
constexpr std::size_t max_shots = 64;
constexpr std::size_t max_further_passes = 4;
constexpr std::size_t max_changes = 16;
// A box that reaches one cell takes eight entries of the lists.
constexpr std::int64_t entries_per_cell = 8;

constexpr std::uint8_t collidable_flag = 1;
constexpr std::uint8_t removes_flag = 2;
constexpr std::uint8_t asks_flag = 4;
constexpr std::uint8_t appends_flag = 8;

enum class change_kind {
    move,
    append,
    erase,
    copy_bits,
    rescale,
    flip_collidable,
    clear_shots,
    kinds
};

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

// What every object's hit reports, in order, in the current pass.
std::vector<struck> hits_seen;

// What a hit does to an object's instances; the real objects and the plain
// scan's copies both run it.
struct hit_rule {
    bool removes;
    int appends_left;
    glm::vec3 spawn;
    void apply(std::vector<glm::vec3>& centres, std::size_t index)
    {
        if (removes && index < centres.size())
            centres.erase(centres.begin() + static_cast<std::ptrdiff_t>(index));
        if (appends_left > 0) {
            --appends_left;
            centres.push_back(spawn);
        }
    }
};

struct scene_object {
    std::size_t id;
    hit_rule rule;
    void take_hit(gameobject& self, std::size_t index)
    {
        hits_seen.push_back({id, static_cast<int>(index)});
        const std::lock_guard guard(self.lock);
        rule.apply(self.locations, index);
    }
};

struct fuzz_block final : block_object, scene_object {
    fuzz_block(std::size_t object_id, hit_rule on_hit) : scene_object{object_id, on_hit} {}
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
    fuzz_asker(std::size_t object_id, hit_rule on_hit) : scene_object{object_id, on_hit} {}
    int collision_index(glm::vec3 point, float) override
    {
        const std::lock_guard guard(lock);
        return first_holding(scale, locations, point);
    }
    void hit(std::size_t index) override { take_hit(*this, index); }
};

struct object_copy {
    bool collidable;
    bool asks;
    hit_rule rule;
    glm::vec3 scale;
    std::vector<glm::vec3> centres;
};

// The plain scan's side: copies of the objects, every shot in flight and
// whether it was stopped.
struct plain_world {
    std::vector<object_copy> objects;
    std::vector<glm::vec3> shots;
    std::vector<bool> stopped;
};

struct shot_result {
    std::size_t shot;
    struck hit;
};

// The pass as the plain scan, on the copies.
std::vector<shot_result> plain_pass(plain_world& world)
{
    std::vector<shot_result> results;
    for (std::size_t i = 0; i < world.shots.size(); ++i)
        for (std::size_t o = 0; o < world.objects.size(); ++o) {
            object_copy& object = world.objects[o];
            if (!object.collidable)
                continue;
            const int index = first_holding(object.scale, object.centres, world.shots[i]);
            if (index == -1)
                continue;
            results.push_back({i, {o, index}});
            world.stopped[i] = true;
            object.rule.apply(object.centres, static_cast<std::size_t>(index));
            break;
        }
    return results;
}

glm::vec3 shot_near_a_box(reader& in, const std::vector<object_copy>& objects)
{
    const object_copy& object = objects[in.byte() % objects.size()];
    const std::uint8_t instance = in.byte();
    glm::vec3 p = object.centres.empty() ? glm::vec3(0.0f)
                                         : object.centres[instance % object.centres.size()];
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
            scene.askers.push_back(std::make_unique<fuzz_asker>(o, copy.rule));
            object = scene.askers.back().get();
        } else {
            scene.blocks.push_back(std::make_unique<fuzz_block>(o, copy.rule));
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

std::vector<object_copy> read_objects(reader& in)
{
    std::vector<object_copy> copies(in.byte() % (max_objects + 1));
    for (object_copy& copy : copies) {
        const std::uint8_t flags = in.byte();
        copy.collidable = (flags & collidable_flag) != 0;
        copy.asks = (flags & asks_flag) != 0;
        copy.rule.removes = (flags & removes_flag) != 0;
        const bool appends = (flags & appends_flag) != 0;
        copy.rule.appends_left = appends ? appends_per_object : 0;
        copy.scale = in.point();
        copy.rule.spawn = appends ? in.point() : glm::vec3(0.0f);
        copy.centres.resize(in.byte() % (max_instances + 1));
        for (glm::vec3& centre : copy.centres)
            centre = in.point();
    }
    return copies;
}

// Reads a pass's shots and puts them in flight, in both worlds.
void add_shots(reader& in, plain_world& world)
{
    const std::size_t count = in.byte() % (max_shots + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const bool near = in.byte() % 2 == 1 && !world.objects.empty();
        const glm::vec3 shot = near ? shot_near_a_box(in, world.objects) : in.point();
        world.shots.push_back(shot);
        world.stopped.push_back(false);
        projectiles.add_shot(shot, glm::vec3(0.0f, 0.0f, 1.0f), 1000.0f, false);
    }
}

std::int64_t read_list_budget(reader& in)
{
    const std::uint8_t t = in.byte();
    return t == 0 ? grid_list_budget : entries_per_cell * (t - 1);
}

// Reads the rest of one change to an object and makes it on the copy.
void change_copy(reader& in, change_kind kind, object_copy& copy)
{
    std::vector<glm::vec3>& centres = copy.centres;
    // Read whether or not the object has an instance, so the bytes after it
    // mean the same either way.
    const auto instance = [&] { return in.byte() % std::max<std::size_t>(centres.size(), 1); };
    switch (kind) {
    case change_kind::move: {
        const std::size_t i = instance();
        const glm::vec3 to = in.point();
        if (!centres.empty())
            centres[i] = to;
        break;
    }
    case change_kind::append:
        centres.push_back(in.point());
        break;
    case change_kind::erase: {
        const std::size_t i = instance();
        if (!centres.empty())
            centres.erase(centres.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    case change_kind::copy_bits: {
        const std::size_t from = instance();
        const std::size_t to = instance();
        if (!centres.empty())
            centres[to] = centres[from];
        break;
    }
    case change_kind::rescale:
        copy.scale = in.point();
        break;
    case change_kind::flip_collidable:
        copy.collidable = !copy.collidable;
        break;
    default:  // the shots' change, made by the caller
        break;
    }
}

// Reads one change and makes it on the copy, then writes it straight to the
// real object, as a gameplay thread would, telling nobody.
void change_between_passes(reader& in, plain_world& world, real_scene& scene)
{
    const auto kind =
        static_cast<change_kind>(in.byte() % static_cast<int>(change_kind::kinds));
    if (kind == change_kind::clear_shots) {
        world.shots.clear();
        world.stopped.clear();
        projectiles.clear_shots();
        return;
    }
    if (world.objects.empty())
        return;
    const std::size_t o = in.byte() % world.objects.size();
    object_copy& copy = world.objects[o];
    change_copy(in, kind, copy);
    gameobject& object = *scene.objects[o];
    const std::lock_guard guard(object.lock);
    object.locations = copy.centres;
    object.scale = copy.scale;
    object.collidable = copy.collidable;
}

bool same_bits(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)) == 0);
}

// Each hit stopped its shot, in order; every shot stopped before stays so,
// and every other one still flies; every object holds what its copy holds.
void check_pass(const std::vector<shot_result>& expected, const plain_world& world,
                const real_scene& scene)
{
    if (hits_seen.size() != expected.size() || projectiles.velocities.size() != world.shots.size())
        std::abort();
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!(hits_seen[i] == expected[i].hit))
            std::abort();
    for (std::size_t i = 0; i < world.shots.size(); ++i)
        if ((projectiles.velocities[i] == glm::vec3(0.0f)) != world.stopped[i])
            std::abort();
    for (std::size_t o = 0; o < world.objects.size(); ++o)
        if (!same_bits(scene.objects[o]->locations, world.objects[o].centres))
            std::abort();
}

void run_pass(plain_world& world, const real_scene& scene)
{
    hits_seen.clear();
    collision_detection_pass();
    check_pass(plain_pass(world), world, scene);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reader in(data, size);
    plain_world world;
    world.objects = read_objects(in);
    real_scene scene;
    make_scene(world.objects, scene);
    projectiles.clear_shots();
    add_shots(in, world);
    reset_collision_grid(read_list_budget(in));
    run_pass(world, scene);

    const std::size_t further = in.byte() % (max_further_passes + 1);
    for (std::size_t pass = 0; pass < further; ++pass) {
        const std::size_t changes = in.byte() % (max_changes + 1);
        for (std::size_t c = 0; c < changes; ++c)
            change_between_passes(in, world, scene);
        add_shots(in, world);
        run_pass(world, scene);
    }
    projectiles.clear_shots();
    scene_objects.clear();
    reset_collision_grid();
    return 0;
}
