// fuzz_collision.cpp - real collision passes (through the grid) against a
// plain scan written here from the rules of the pass, run in lockstep on
// copies of the objects.  The game's wall blocks and targets sit beside
// classes whose hit makes writes from the input, and a wall may be rebuilt
// in place as another class between passes; at every such hit and after
// every pass, any difference in what was struck, in the objects, the shots'
// velocities, the fragments or the player's standing aborts.
//
// Input, read from the front (past the end every byte reads 0):
//   u8 object count (at most 6), then per object:
//     u8 flags: bit 0 collidable; (flags >> 1) % 6 its class: 0 a block,
//        1 an object answering for itself, 2 a class derived from
//        wall_block, 3 a class derived from target (these four run a hit
//        script), 4 the game's wall_block, 5 the game's global targets (a
//        second time: a class derived from target)
//     scale (3 floats), u8 instance count (at most 64), the centres
//     with a script: u8 write count (at most 4), u8 r (the script runs on
//        the object's first r % 4 + 1 hits; later hits write nothing), the
//        writes
//   u8 second listings (at most 3), each: u8 object, u8 place (modulo the
//     listings so far + 1): the object listed again in scene_objects
//   u8 standing: t > 0 and a targets instance t - 1: the player stands on it
//   the first pass's shots
//   u8 lists' budget: 0 the default below, else 8 * (t - 1) entries (t - 1
//     boxes of one cell each)
//   u8 further passes (at most 4), each: u8 change count (at most 16), the
//     changes, then its shots, added to those already in flight
// Shots: u8 count (at most 64), then per shot a u8 mode: bit 0 clear: 3
//   floats; set: u8 object, u8 instance, then per axis u8 k, the centre +
//   (k % 3 - 1) * half extent, moved k / 3 % 3 - 1 floats (the origin
//   stands for the centre of an object with no instance).  (mode >> 1) % 4
//   the velocity: (0, 0, 1); (+0, +0, +0), at rest; (-0, +0, +0) and
//   (+0, +0, -0), zero yet not at rest bit for bit.
// A write: u8 kind % 7, u8 object (modulo the object count), then
//   0 move: u8 instance, the new centre (3 floats)
//   1 erase: u8 instance
//   2 append: the centre (3 floats), unless 96 instances are there
//   3 rescale: the new scale (3 floats)
//   4 grow: the scale doubled
//   5 copy: u8 from, u8 to (the same bits in another slot)
//   6 collidable flipped
//   An instance byte t < 0x80 is instance t modulo the count; any other is
//   the struck index + t - 0xc0, ignored outside the instances (so 0xc0 is
//   the struck instance, 0xbf the one before it).  A write with nothing to
//   act on is skipped.
// A change between passes: u8 kind % 9: 7 every shot cleared; 8 u8 object:
//   a game wall_block is destroyed and a class derived from it, overriding
//   hit only (which writes nothing), built in its storage at the same
//   address with its centres, scale and flag, or back again; any other
//   object is left alone; else the write of that kind, struck index 0,
//   made straight on the object.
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
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/player.h"
#include "game/fragment.h"
#include "game/projectile.h"
#include "game/target.h"
#include "scene/block_object.h"
#include "scene/gameobject.h"
#include "scene/wall_block.h"
#include "sim/collision_detection.h"

namespace {

constexpr std::size_t max_objects = 6;
constexpr std::size_t max_instances = 64;
// Appends stop here, so a script that appends on every hit stays cheap.
constexpr std::size_t max_grown_instances = 96;
constexpr std::size_t max_writes = 4;
// A script runs on its object's first few hits only: a hit that changes a
// box makes the grid rebuild, and a few per object reach what many would
// at a fraction of the time.
constexpr int max_script_runs = 4;
constexpr std::size_t max_second_listings = 3;
constexpr std::size_t max_shots = 64;
constexpr std::size_t max_further_passes = 4;
constexpr std::size_t max_changes = 16;
// A box that reaches one cell takes eight entries of the lists.
constexpr std::int64_t entries_per_cell = 8;
// The lists' budget unless the input lowers it.  The game's (about 4 M
// entries) lets a few hundred large boxes fill 128 MB, which every hit that
// rebuilds or retires would walk; what passing a budget does is the same at
// any size.
constexpr std::int64_t default_list_budget = std::int64_t{1} << 16;
constexpr float growth = 2.0f;
// Instance bytes from here on count from the struck index.
constexpr std::uint8_t relative_instances = 0x80;
constexpr int struck_instance = 0xc0;

constexpr std::uint8_t collidable_flag = 1;

enum class object_class {
    block,
    asker,
    derived_wall,
    derived_target,
    wall,
    targets,
    classes
};

bool runs_script(object_class kind) { return kind < object_class::wall; }

enum class write_kind { move, erase, append, rescale, grow, copy_bits, flip_collidable, kinds };
// Between passes only: the eighth and ninth kinds of change.
constexpr int clear_shots = static_cast<int>(write_kind::kinds);
constexpr int rebuild_wall = clear_shots + 1;

constexpr float inf = std::numeric_limits<float>::infinity();
const float odd_values[] = {0.0f,   -0.0f,  std::numeric_limits<float>::denorm_min(),
                          1e-30f, -1e-30f, 2e-30f,
                          1e20f,  -1e20f, std::numeric_limits<float>::max(),
                          -std::numeric_limits<float>::max(), inf, -inf,
                          std::numeric_limits<float>::quiet_NaN(), 4096.0f, 4097.0f, 0.1f};
const glm::vec3 shot_velocities[] = {
    {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.0f}};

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

bool same_bits(glm::vec3 a, glm::vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(const std::vector<glm::vec3>& a, const std::vector<glm::vec3>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(glm::vec3)) == 0);
}

// One write of a hit script or between passes.  Its operands are read
// whether or not it finds something to act on, so the bytes after it mean
// the same either way.
struct write {
    write_kind kind;
    std::size_t object;
    std::uint8_t instance;
    std::uint8_t other_instance;
    glm::vec3 value;
};

struct hit_script {
    std::vector<write> writes;
    int runs_left = 0;
};

// What a write acts on, in a real object (under its lock) or in a copy.
struct object_state {
    std::vector<glm::vec3>& centres;
    glm::vec3& scale;
    bool& collidable;
};

std::optional<std::size_t> instance_of(std::uint8_t t, std::size_t struck, std::size_t count)
{
    if (t < relative_instances)
        return count == 0 ? std::nullopt : std::optional<std::size_t>(t % count);
    const auto index = static_cast<std::ptrdiff_t>(struck) + t - struck_instance;
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

void apply(const write& w, object_state state, std::size_t struck)
{
    std::vector<glm::vec3>& centres = state.centres;
    const std::optional<std::size_t> i = instance_of(w.instance, struck, centres.size());
    switch (w.kind) {
    case write_kind::move:
        if (i)
            centres[*i] = w.value;
        break;
    case write_kind::erase:
        if (i)
            centres.erase(centres.begin() + static_cast<std::ptrdiff_t>(*i));
        break;
    case write_kind::append:
        if (centres.size() < max_grown_instances)
            centres.push_back(w.value);
        break;
    case write_kind::rescale:
        state.scale = w.value;
        break;
    case write_kind::grow:
        state.scale *= growth;
        break;
    case write_kind::copy_bits:
        if (const auto to = instance_of(w.other_instance, struck, centres.size()); i && to)
            centres[*to] = centres[*i];
        break;
    case write_kind::flip_collidable:
        state.collidable = !state.collidable;
        break;
    case write_kind::kinds:
        break;
    }
}

write read_write(reader& in, write_kind kind, std::size_t objects)
{
    write w{kind, in.byte() % objects, 0, 0, glm::vec3(0.0f)};
    switch (kind) {
    case write_kind::move:
        w.instance = in.byte();
        w.value = in.point();
        break;
    case write_kind::erase:
        w.instance = in.byte();
        break;
    case write_kind::append:
    case write_kind::rescale:
        w.value = in.point();
        break;
    case write_kind::copy_bits:
        w.instance = in.byte();
        w.other_instance = in.byte();
        break;
    default:
        break;
    }
    return w;
}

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

struct object_copy {
    object_class kind;
    // A game wall rebuilt in place as a class whose hit is called.
    bool rebuilt = false;
    bool collidable;
    glm::vec3 scale;
    std::vector<glm::vec3> centres;
    hit_script script;
};

// The real hit calls back into this file: a script's class or a rebuilt wall.
bool calls_back(const object_copy& object) { return runs_script(object.kind) || object.rebuilt; }

struct standing {
    bool on = false;
    std::size_t index = 0;
};

// The plain scan's side: copies of the objects, the scene order (an object
// may be listed twice), every shot in flight with the velocity the pass
// leaves it, the fragments' count and the player's standing.
struct plain_world {
    std::vector<object_copy> objects;
    std::vector<std::size_t> order;
    std::vector<glm::vec3> shots;
    std::vector<glm::vec3> velocities;
    std::size_t fragments = 0;
    standing stood;
};

struct struck {
    std::size_t object;
    std::size_t index;
    bool operator==(const struck&) const = default;
};

std::optional<struck> plain_strike(const plain_world& world, glm::vec3 shot)
{
    for (const std::size_t o : world.order) {
        const object_copy& object = world.objects[o];
        if (!object.collidable)
            continue;
        const int index = first_holding(object.scale, object.centres, shot);
        if (index != -1)
            return struck{o, static_cast<std::size_t>(index)};
    }
    return std::nullopt;
}

// The struck object's hit, on the copies.
void plain_hit(plain_world& world, struck hit)
{
    object_copy& object = world.objects[hit.object];
    switch (object.kind) {
    case object_class::wall:
        return;
    case object_class::targets:
        object.centres.erase(object.centres.begin() + static_cast<std::ptrdiff_t>(hit.index));
        world.fragments += static_cast<std::size_t>(std::ceil(fragments_per_target));
        if (world.stood.on && world.stood.index == hit.index)
            world.stood.on = false;
        else if (world.stood.on && world.stood.index > hit.index)
            --world.stood.index;
        return;
    default:
        break;
    }
    if (object.script.runs_left == 0)
        return;
    --object.script.runs_left;
    for (const write& w : object.script.writes) {
        object_copy& written = world.objects[w.object];
        apply(w, {written.centres, written.scale, written.collidable}, hit.index);
    }
}

class game_wall;

// The real objects, by the same numbers as the copies.
struct real_scene {
    std::vector<std::shared_ptr<void>> owned;
    std::vector<gameobject*> objects;
    // Per object, the storage of a game wall; null for any other class.
    std::vector<game_wall*> walls;
};

// Every shot's velocity in [from, to), every object, the fragments and the
// standing, as the copies hold them.  Inside a pass the projectiles' lock
// is held by this very thread.
void check_state(const plain_world& world, const real_scene& scene, std::size_t from,
                 std::size_t to)
{
    if (projectiles.velocities.size() != world.velocities.size())
        std::abort();
    for (std::size_t i = from; i < to; ++i)
        if (!same_bits(projectiles.velocities[i], world.velocities[i]))
            std::abort();
    for (std::size_t o = 0; o < world.objects.size(); ++o) {
        const object_copy& copy = world.objects[o];
        gameobject& object = *scene.objects[o];
        const std::lock_guard guard(object.lock);
        if (!same_bits(object.locations, copy.centres) || !same_bits(object.scale, copy.scale) ||
            object.collidable != copy.collidable)
            std::abort();
    }
    {
        const std::lock_guard guard(fragments.lock);
        if (fragments.locations.size() != world.fragments)
            std::abort();
    }
    const gameobject* stood_on = standing_on.load();
    if (stood_on != (world.stood.on ? &targets : nullptr) ||
        (world.stood.on && standing_index.load() != world.stood.index))
        std::abort();
}

// The reference's place in the real pass under way.  Only a scripted hit
// calls back into this file, so the reference runs ahead to its next one,
// the game's own hits on the way, and there everything must match: the
// objects as the earlier shots left them, and the velocity of every shot up
// to the struck one, which tells which shots the pass stopped.
struct lockstep {
    plain_world& world;
    const real_scene& scene;
    // The reference has run the shots before it.
    std::size_t next_shot = 0;
    // Velocities compared before it.
    std::size_t checked = 0;
};

lockstep* running = nullptr;

struct shot_hit {
    std::size_t shot;
    struck hit;
};

// Runs the reference's shots until one strikes an object whose hit runs a
// script, and returns it, not yet run; the hits of the game's own classes
// (which call back nothing) run on the way.
std::optional<shot_hit> advance(lockstep& step)
{
    plain_world& world = step.world;
    for (; step.next_shot < world.shots.size(); ++step.next_shot) {
        const std::optional<struck> hit = plain_strike(world, world.shots[step.next_shot]);
        if (!hit)
            continue;
        if (calls_back(world.objects[hit->object]))
            return shot_hit{step.next_shot, *hit};
        plain_hit(world, *hit);
        world.velocities[step.next_shot] = glm::vec3(0.0f);
    }
    return std::nullopt;
}

// A scripted hit of the real pass, before its writes: the reference's next
// scripted hit must be the same, with everything before it the same.
void step_to_real_hit(lockstep& step, struck hit)
{
    const std::optional<shot_hit> expected = advance(step);
    if (!expected || !(expected->hit == hit))
        std::abort();
    check_state(step.world, step.scene, step.checked, expected->shot + 1);
    // The real pass stops this shot after the hit: compared next time.
    step.checked = expected->shot;
    plain_hit(step.world, hit);
    step.world.velocities[expected->shot] = glm::vec3(0.0f);
    ++step.next_shot;
}

struct scripted {
    std::size_t id;
    hit_script script;
    void take_hit(std::size_t index)
    {
        if (running == nullptr)
            std::abort();
        step_to_real_hit(*running, {id, index});
        if (script.runs_left == 0)
            return;
        --script.runs_left;
        for (const write& w : script.writes) {
            gameobject& written = *running->scene.objects[w.object];
            const std::lock_guard guard(written.lock);
            apply(w, {written.locations, written.scale, written.collidable}, index);
        }
    }
};

struct fuzz_block final : block_object, scripted {
    fuzz_block(std::size_t object_id, hit_script on_hit) : scripted{object_id, std::move(on_hit)} {}
    void hit(std::size_t index) override { take_hit(index); }
};

// A collidable object that is not a block: it answers for itself.
struct fuzz_asker final : gameobject, scripted {
    fuzz_asker(std::size_t object_id, hit_script on_hit) : scripted{object_id, std::move(on_hit)} {}
    int collision_index(glm::vec3 point, float) override
    {
        const std::lock_guard guard(lock);
        return first_holding(scale, locations, point);
    }
    void hit(std::size_t index) override { take_hit(index); }
};

// Derived from the game's classes: the grid must not take them for those.
struct fuzz_wall final : wall_block, scripted {
    fuzz_wall(std::size_t object_id, hit_script on_hit, glm::vec3 size)
        : wall_block("cube.obj", "brick.jpg", size), scripted{object_id, std::move(on_hit)}
    {
    }
    void hit(std::size_t index) override { take_hit(index); }
};

struct fuzz_target final : target, scripted {
    fuzz_target(std::size_t object_id, hit_script on_hit) : scripted{object_id, std::move(on_hit)}
    {
    }
    void hit(std::size_t index) override { take_hit(index); }
};

template <typename T, typename... Args>
T* own(real_scene& scene, Args&&... args)
{
    const auto object = std::make_shared<T>(std::forward<Args>(args)...);
    scene.owned.push_back(object);
    return object.get();
}

// Built where a game wall stood: the same layout, and a hit the grid must
// call, as the scan does.  It writes nothing.
struct rebuilt_wall final : wall_block {
    explicit rebuilt_wall(glm::vec3 size) : wall_block("cube.obj", "brick.jpg", size) {}
    void hit(std::size_t index) override
    {
        if (running == nullptr)
            std::abort();
        const std::vector<gameobject*>& objects = running->scene.objects;
        const auto at = std::find(objects.begin(), objects.end(), static_cast<gameobject*>(this));
        step_to_real_hit(*running, {static_cast<std::size_t>(at - objects.begin()), index});
    }
};

// A wall_block as the game makes it, exact type and all, in storage that
// can hold a rebuilt_wall at the same address instead; its destructor is
// not virtual, so the storage knows which it holds.
class game_wall {
public:
    explicit game_wall(glm::vec3 size) { new (storage_) wall_block("cube.obj", "brick.jpg", size); }
    ~game_wall() { destroy(); }
    game_wall(const game_wall&) = delete;
    game_wall& operator=(const game_wall&) = delete;

    gameobject* object() { return std::launder(reinterpret_cast<wall_block*>(storage_)); }
    // Destroys what the storage holds and builds the other class there,
    // with the same boxes and flag.
    void rebuild()
    {
        gameobject* const was = object();
        const std::vector<glm::vec3> centres = was->locations;
        const glm::vec3 scale = was->scale;
        const bool collidable = was->collidable;
        destroy();
        rebuilt_ = !rebuilt_;
        if (rebuilt_)
            new (storage_) rebuilt_wall(scale);
        else
            new (storage_) wall_block("cube.obj", "brick.jpg", scale);
        gameobject* const now = object();
        if (now != was)
            std::abort();  // the case this exists for is not built
        now->locations = centres;
        now->scale = scale;
        now->collidable = collidable;
    }

private:
    void destroy()
    {
        if (rebuilt_)
            std::destroy_at(std::launder(reinterpret_cast<rebuilt_wall*>(storage_)));
        else
            // Qualified: the storage holds exactly a wall_block.
            std::launder(reinterpret_cast<wall_block*>(storage_))->wall_block::~wall_block();
    }

    alignas(rebuilt_wall) std::byte storage_[sizeof(rebuilt_wall)];
    bool rebuilt_ = false;
};

gameobject* make_object(std::size_t o, const object_copy& copy, real_scene& scene)
{
    switch (copy.kind) {
    case object_class::block:
        return own<fuzz_block>(scene, o, copy.script);
    case object_class::asker:
        return own<fuzz_asker>(scene, o, copy.script);
    case object_class::derived_wall:
        return own<fuzz_wall>(scene, o, copy.script, copy.scale);
    case object_class::derived_target:
        return own<fuzz_target>(scene, o, copy.script);
    case object_class::wall: {
        game_wall* const wall = own<game_wall>(scene, copy.scale);
        scene.walls[o] = wall;
        return wall->object();
    }
    default:
        return &targets;
    }
}

// The real objects, in scene order after the shots, as in the game.
void make_scene(const plain_world& world, real_scene& scene)
{
    scene.walls.assign(world.objects.size(), nullptr);
    for (std::size_t o = 0; o < world.objects.size(); ++o) {
        const object_copy& copy = world.objects[o];
        gameobject* object = make_object(o, copy, scene);
        object->collidable = copy.collidable;
        object->scale = copy.scale;
        object->locations = copy.centres;
        scene.objects.push_back(object);
    }
    scene_objects = {&projectiles};
    for (const std::size_t o : world.order)
        scene_objects.push_back(scene.objects[o]);
}

object_class read_class(std::uint8_t flags, bool& targets_taken)
{
    const auto kind =
        static_cast<object_class>((flags >> 1) % static_cast<int>(object_class::classes));
    if (kind != object_class::targets)
        return kind;
    if (targets_taken)
        return object_class::derived_target;
    targets_taken = true;
    return kind;
}

void read_objects(reader& in, plain_world& world)
{
    world.objects.resize(in.byte() % (max_objects + 1));
    bool targets_taken = false;
    for (object_copy& copy : world.objects) {
        const std::uint8_t flags = in.byte();
        copy.kind = read_class(flags, targets_taken);
        copy.collidable = (flags & collidable_flag) != 0;
        copy.scale = in.point();
        copy.centres.resize(in.byte() % (max_instances + 1));
        for (glm::vec3& centre : copy.centres)
            centre = in.point();
        if (!runs_script(copy.kind))
            continue;
        copy.script.writes.resize(in.byte() % (max_writes + 1));
        copy.script.runs_left = in.byte() % max_script_runs + 1;
        for (write& w : copy.script.writes) {
            const auto kind =
                static_cast<write_kind>(in.byte() % static_cast<int>(write_kind::kinds));
            w = read_write(in, kind, world.objects.size());
        }
    }
    for (std::size_t o = 0; o < world.objects.size(); ++o)
        world.order.push_back(o);
}

void read_second_listings(reader& in, plain_world& world)
{
    const std::size_t count = in.byte() % (max_second_listings + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t object = in.byte();
        const std::size_t place = in.byte() % (world.order.size() + 1);
        if (!world.objects.empty())
            world.order.insert(world.order.begin() + static_cast<std::ptrdiff_t>(place),
                               object % world.objects.size());
    }
}

// The player stands on a target, which the targets' hit must keep track of.
void read_standing(reader& in, plain_world& world)
{
    const std::uint8_t t = in.byte();
    for (const object_copy& copy : world.objects)
        if (copy.kind == object_class::targets && t > 0 && t - 1u < copy.centres.size()) {
            world.stood = {true, t - 1u};
            standing_on = &targets;
            standing_index = t - 1u;
        }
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

// Reads a pass's shots and puts them in flight, in both worlds.
void add_shots(reader& in, plain_world& world)
{
    const std::size_t count = in.byte() % (max_shots + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t mode = in.byte();
        const bool near = (mode & 1) != 0 && !world.objects.empty();
        const glm::vec3 shot = near ? shot_near_a_box(in, world.objects) : in.point();
        const glm::vec3 velocity = shot_velocities[(mode >> 1) % std::size(shot_velocities)];
        world.shots.push_back(shot);
        world.velocities.push_back(velocity);
        projectiles.add_shot(shot, velocity, 1000.0f, false);
    }
}

std::int64_t read_list_budget(reader& in)
{
    const std::uint8_t t = in.byte();
    return t == 0 ? default_list_budget : entries_per_cell * (t - 1);
}

// Reads one change and makes it on the copy, then straight on the real
// object, as a gameplay thread would, telling nobody.
void change_between_passes(reader& in, plain_world& world, real_scene& scene)
{
    const int kind = in.byte() % (rebuild_wall + 1);
    if (kind == clear_shots) {
        world.shots.clear();
        world.velocities.clear();
        projectiles.clear_shots();
        return;
    }
    if (world.objects.empty())
        return;
    if (kind == rebuild_wall) {
        const std::size_t o = in.byte() % world.objects.size();
        if (scene.walls[o] == nullptr)
            return;
        world.objects[o].rebuilt = !world.objects[o].rebuilt;
        scene.walls[o]->rebuild();
        return;
    }
    const write w = read_write(in, static_cast<write_kind>(kind), world.objects.size());
    object_copy& copy = world.objects[w.object];
    apply(w, {copy.centres, copy.scale, copy.collidable}, 0);
    gameobject& object = *scene.objects[w.object];
    const std::lock_guard guard(object.lock);
    apply(w, {object.locations, object.scale, object.collidable}, 0);
}

void run_pass(plain_world& world, const real_scene& scene)
{
    lockstep step{world, scene};
    running = &step;
    collision_detection_pass();
    running = nullptr;
    // Every scripted hit the reference has left was one the pass missed.
    if (advance(step))
        std::abort();
    check_state(world, scene, step.checked, world.shots.size());
}

// The game's globals this target writes, back to their start-up values.
void reset_globals()
{
    static const glm::vec3 targets_scale = targets.scale;
    static const bool targets_collidable = targets.collidable;
    projectiles.clear_shots();
    scene_objects.clear();
    targets.locations.clear();
    targets.scale = targets_scale;
    targets.collidable = targets_collidable;
    fragments.locations.clear();
    fragments.angles.clear();
    fragments.velocities.clear();
    reset_player_state();
    reset_collision_grid();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reset_globals();
    reader in(data, size);
    plain_world world;
    read_objects(in, world);
    read_second_listings(in, world);
    real_scene scene;
    make_scene(world, scene);
    read_standing(in, world);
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
    reset_globals();
    return 0;
}
