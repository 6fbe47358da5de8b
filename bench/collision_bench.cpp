// collision_bench.cpp - Google Benchmark figures for the two per-shot costs
// of heavy fire: the collision pass (plain scan against the grid) over the
// real scene's collidable objects, and the removal of expired shots (one
// compaction against the old erase-per-shot step).  The resting benchmarks
// hold every shot still inside the wall, as the turret and the bursts leave
// them: each shot strikes a brick in every pass.
//
// Read "per_shot" as the time of one pass divided by the shots in it.
// Usage: collision_bench [--benchmark_filter=REGEX] [other Google Benchmark flags]
#include <cstdio>
#include <random>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "app/scene_setup.h"
#include "game/projectile.h"
#include "game/target.h"
#include "reference_move.h"
#include "scene/block_object.h"
#include "sim/collision_detection.h"
#include "tools/command_line.h"

namespace {

// The play area: the targets' columns and row, the wall and the blocks.
constexpr glm::vec3 area_low{-60.0f, -10.0f, -320.0f};
constexpr glm::vec3 area_high{60.0f, 300.0f, 60.0f};
// The inside of the wall of bricks: x 0..18, y -10..8, z 0..2, edge 2.
constexpr glm::vec3 wall_low{-1.0f, -11.0f, -1.0f};
constexpr glm::vec3 wall_high{19.0f, 9.0f, 3.0f};
constexpr float expired_lifetime = 10.0f;
constexpr float lasting_lifetime = 1e9f;

// The real scene, assembled once without any GPU side.
void assemble_once()
{
    static game_scene scene;
    static const bool assembled = (assemble_scene(scene), true);
    (void)assembled;
}

bool inside_a_target(glm::vec3 p)
{
    for (const glm::vec3 centre : targets.locations)
        if (box_contains(centre, targets.scale / 2.0f, p, 0.0f))
            return true;
    return false;
}

// A point drawn uniformly from the box [low, high], x, then y, then z.
glm::vec3 random_point(std::mt19937& generator, glm::vec3 low, glm::vec3 high)
{
    std::uniform_real_distribution<float> x(low.x, high.x);
    std::uniform_real_distribution<float> y(low.y, high.y);
    std::uniform_real_distribution<float> z(low.z, high.z);
    const float px = x(generator);
    const float py = y(generator);
    return {px, py, z(generator)};
}

// Random shots over the play area, none inside a target, so the passes
// strike only walls (which keep their boxes) and every iteration does the
// same work.  Shots stay put: zero velocity.
void place_shots(int count)
{
    projectiles.clear_shots();
    std::mt19937 generator(42);
    while (static_cast<int>(projectiles.locations.size()) < count) {
        const glm::vec3 p = random_point(generator, area_low, area_high);
        if (!inside_a_target(p))
            projectiles.add_shot(p, glm::vec3(0.0f), lasting_lifetime, false);
    }
}

// Shots at rest strictly inside the wall's bricks, spread over all of it.
void place_resting_shots(int count)
{
    projectiles.clear_shots();
    std::mt19937 generator(7);
    for (int i = 0; i < count; ++i)
        projectiles.add_shot(random_point(generator, wall_low, wall_high), glm::vec3(0.0f),
                             lasting_lifetime, false);
}

void collision_pass(benchmark::State& state, void (*pass)(), void (*place)(int))
{
    assemble_once();
    const auto shots = static_cast<int>(state.range(0));
    place(shots);
    pass();  // builds the grid once, outside the timing
    for (auto _ : state)
        pass();
    state.counters["per_shot"] = benchmark::Counter(
        static_cast<double>(shots), benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}

void collision_scan(benchmark::State& state)
{
    collision_pass(state, collision_detection_scan_pass, place_shots);
}
void collision_grid(benchmark::State& state)
{
    collision_pass(state, collision_detection_pass, place_shots);
}
void resting_in_wall_scan(benchmark::State& state)
{
    collision_pass(state, collision_detection_scan_pass, place_resting_shots);
}
void resting_in_wall_grid(benchmark::State& state)
{
    collision_pass(state, collision_detection_pass, place_resting_shots);
}

BENCHMARK(collision_scan)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(collision_grid)->Arg(0)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(resting_in_wall_scan)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(resting_in_wall_grid)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// n plain shots, every (n / k)-th of them expiring in the next step.
void fill_expiring(int n, int k)
{
    projectiles.locations.assign(n, glm::vec3(0.0f));
    projectiles.velocities.assign(n, glm::vec3(0.0f, 0.0f, 0.1f));
    projectiles.lifetimes.assign(n, lasting_lifetime);
    projectiles.explodes.assign(n, false);
    if (k == 0)
        return;
    const int stride = n / k;
    for (int i = 0; i < k; ++i)
        projectiles.lifetimes[static_cast<std::size_t>(i * stride)] = expired_lifetime;
}

void removal(benchmark::State& state, bool compaction)
{
    const auto n = static_cast<int>(state.range(0));
    const auto k = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        fill_expiring(n, k);
        shot_arrays old_style = copy_shots(projectiles);
        state.ResumeTiming();
        if (compaction)
            projectiles.move();
        else
            reference_move(old_style);
    }
    state.counters["per_shot"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                    benchmark::Counter::kInvert);
}

void removal_compaction(benchmark::State& state) { removal(state, true); }
void removal_erase_each(benchmark::State& state) { removal(state, false); }

// Args: shots in flight, shots expiring in the step.
BENCHMARK(removal_compaction)
    ->Args({20000, 0})->Args({5000, 200})->Args({20000, 200})->Args({20000, 5000})
    ->Args({20000, 20000})->Unit(benchmark::kMicrosecond);
BENCHMARK(removal_erase_each)
    ->Args({20000, 0})->Args({5000, 200})->Args({20000, 200})->Args({20000, 5000})
    ->Args({20000, 20000})->Unit(benchmark::kMicrosecond)->Iterations(3);

constexpr const char* usage =
    "Usage: collision_bench [--benchmark_filter=REGEX] [other Google Benchmark flags]\n";

void print_help()
{
    std::fputs(usage, stdout);
    benchmark::PrintDefaultHelp();
}

// Google Benchmark takes "--flag=" with nothing after it as the flag's
// default, so an empty filter runs every benchmark: the first such flag's
// name, or empty when there is none.
std::string empty_flag(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with("--") && argument.ends_with("="))
            return std::string(argument.substr(0, argument.size() - 1));
    }
    return {};
}

}  // namespace

// Google Benchmark's own flags, with the usage line and exit status of the
// repo's other programs: --help exits 0, an unknown flag, a flag without a
// value or a filter that matches nothing 2.
int main(int argc, char** argv)
{
    if (const std::string flag = empty_flag(argc, argv); !flag.empty())
        return usage_error("collision_bench", usage, flag + ": Value is empty");
    benchmark::Initialize(&argc, argv, print_help);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        std::fputs(usage, stderr);
        return usage_error_status;
    }
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ran == 0)
        return usage_error("collision_bench", usage, "--benchmark_filter matches no benchmark");
    return 0;
}
