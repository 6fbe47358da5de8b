// pacing_bench.cpp - how closely a loop under the worker loops' rule (sleep
// for the period less the pass) can keep a 1 ms period on this machine, and
// how closely the game's four loops come to it.
//
// First the probe of the platform's limit: a 100 us pass every 1 ms, under
// the rule alone, with the thread's default timer slack and with the
// smallest.  It prints the achieved rate as a fraction of the nominal one
// and how late each sleep woke (median, p90, p99): the rule loses every
// late wake-up, so this rate is the ceiling of the 1 ms loops.  Then the
// four loops with the full scene, idle and beside a busy render thread,
// with the same two slacks (each thread keeps the kernel's slices alike).
//
// Usage: pacing_bench [seconds per run, 0.1 to 600, default 3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>

#include "app/player.h"
#include "app/scene_setup.h"
#include "sim/collision_detection.h"
#include "sim/pacing.h"
#include "sim/player_movement.h"
#include "sim/wake_hints.h"
#include "sim/worker_loops.h"
#include "tools/command_line.h"

namespace {

using std::chrono::microseconds;
using steady = std::chrono::steady_clock;

constexpr microseconds probe_period{1000};
constexpr microseconds probe_pass{100};

// A run shorter than the shortest holds too few passes for a rate or a
// percentile; the longest keeps the whole program (six runs) under an hour.
constexpr double default_seconds = 3.0;
constexpr double shortest_seconds = 0.1;
constexpr double longest_seconds = 600.0;

struct worker_loop {
    const char* name;
    microseconds period;
    void (*pass)();
};

const worker_loop loops[] = {
    {"player", player_movement_period, player_movement_pass},
    {"object", object_movement_period, object_movement_pass},
    {"animation", animation_period, animation_pass},
    {"collision", collision_detection_period, collision_detection_pass},
};

// The slack this process started with: the kernel's default for it.
const long default_slack_ns = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);

void use_slack(bool smallest)
{
    if (smallest)
        request_timer_slack(smallest_timer_slack);
    else
        prctl(PR_SET_TIMERSLACK, default_slack_ns, 0, 0, 0);
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void probe(bool smallest_slack, double seconds)
{
    std::vector<steady::time_point> starts;
    starts.reserve(static_cast<std::size_t>(seconds * 2000.0));
    shutdown_flag = 0;
    std::thread runner([&] {
        use_slack(smallest_slack);
        request_short_slice(worker_slice);
        const steady::time_point stop = steady::now() + std::chrono::duration_cast<steady::duration>(
                                                            std::chrono::duration<double>(seconds));
        run_paced(probe_period, [&] {
            const steady::time_point start = steady::now();
            starts.push_back(start);
            while (steady::now() - start < probe_pass) {
            }
            if (start >= stop)
                shutdown_flag = 1;
        });
    });
    runner.join();
    shutdown_flag = 0;
    std::vector<double> lateness_us;
    for (std::size_t i = 1; i < starts.size(); ++i)
        lateness_us.push_back(
            std::chrono::duration<double, std::micro>(starts[i] - starts[i - 1] - probe_period)
                .count());
    const double elapsed = std::chrono::duration<double>(starts.back() - starts.front()).count();
    std::printf("probe  %-8s rate %.3f  wake-up late: median %.0f us, p90 %.0f us, p99 %.0f us\n",
                smallest_slack ? "smallest" : "default",
                static_cast<double>(starts.size() - 1) / (elapsed * 1e6 / probe_period.count()),
                percentile(lateness_us, 0.5), percentile(lateness_us, 0.9),
                percentile(lateness_us, 0.99));
}

// Keeps one core busy the way rendering does: lock, copy, compute.
void busy_render(const std::atomic<bool>& running)
{
    volatile float sink = 0.0f;
    while (running) {
        for (gameobject* object : scene_objects) {
            const std::lock_guard guard(object->lock);
            for (const glm::vec3& l : object->locations)
                sink = sink + l.x;
        }
        for (int i = 0; i < 200000; ++i)
            sink = sink * 0.5f + 1.0f;
    }
}

void run_loops(bool smallest_slack, bool with_render, double seconds)
{
    shutdown_flag = 0;
    std::vector<std::atomic<std::uint64_t>> counts(std::size(loops));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(loops); ++i) {
        const worker_loop loop = loops[i];
        std::atomic<std::uint64_t>& count = counts[i];
        threads.emplace_back([=, &count] {
            use_slack(smallest_slack);
            request_short_slice(worker_slice);
            run_paced(loop.period, loop.pass, &count);
        });
    }
    std::atomic<bool> rendering{with_render};
    std::thread render(busy_render, std::cref(rendering));

    const steady::time_point start = steady::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    shutdown_flag = 1;
    for (std::thread& t : threads)
        t.join();
    const double elapsed = std::chrono::duration<double>(steady::now() - start).count();
    rendering = false;
    render.join();

    std::printf("loops  %-8s %-12s", smallest_slack ? "smallest" : "default",
                with_render ? "busy render" : "idle");
    for (std::size_t i = 0; i < std::size(loops); ++i) {
        const double nominal = elapsed * 1e6 / static_cast<double>(loops[i].period.count());
        std::printf("  %s %.3f", loops[i].name, static_cast<double>(counts[i]) / nominal);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"How closely a 1 ms loop, and the game's four loops, keep their period.",
                 "pacing_bench"};
    double seconds = default_seconds;
    app.add_option("seconds", seconds, "length of each of the six runs")
        ->capture_default_str()
        ->check(within(shortest_seconds, longest_seconds));
    if (const std::optional<int> status = parse_command_line(app, argc, argv))
        return *status;
    std::printf("passes per second / nominal, %.1f s per run; default slack %ld ns\n", seconds,
                default_slack_ns);
    for (const bool smallest : {false, true})
        probe(smallest, seconds);
    reset_player_state();
    game_scene scene;
    assemble_scene(scene);
    for (const bool with_render : {false, true})
        for (const bool smallest : {false, true})
            run_loops(smallest, with_render, seconds);
    return 0;
}
