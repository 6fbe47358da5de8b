// frame_bench.cpp - frame time of the real scene in the game's window,
// with 0, 5000 and 20000 shots in view: in a fresh process (its first
// second of frames) and warmed up, plus each draw's share of a frame.
//
// Every case runs in a process of its own, started by this program, so
// each one really is fresh; with --allocator both (the default) every case
// runs once with the game's allocator setting and once without it.
//
// Usage (needs DISPLAY; bench/run_frame_bench.sh starts a private Xvfb):
//   frame_bench [--shots 0,5000,20000] [--debris] [--allocator both|tuned|default]
//               [--warm-seconds 4] [--cpu-time] [--run-dir DIR]
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include "app/allocator.h"
#include "app/game.h"
#include "app/gl_callbacks.h"
#include "app/player.h"
#include "app/scene_setup.h"
#include "game/fragment.h"
#include "game/projectile.h"
#include "render/shader_program.h"
#include "tools/command_line.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr double fresh_seconds = 1.0;
constexpr std::size_t min_fresh_frames = 3;
constexpr std::size_t min_warm_frames = 5;
constexpr double warm_measure_seconds = 2.0;
constexpr int breakdown_frames = 10;

// The view of a player who has just landed: eye 2 units above the ground,
// looking along -z past the wall toward the row of targets.
constexpr glm::vec3 bench_eye{53.0f, player_height, 50.0f};

// Shots fill a box in front of the eye, 20 to 100 units away, inside the
// view: dots a few pixels wide, as shots in flight mostly are.
constexpr float shot_near = 20.0f;
constexpr float shot_far = 100.0f;
constexpr float shot_half_width = 0.6f;   // of the distance, left and right
constexpr float shot_half_height = 0.3f;  // of the distance, up and down
constexpr float resting_lifetime = 1.0e9f;

// The debris of all 53 targets, scattered on the ground in view.
constexpr int debris_bursts = 53;
constexpr float debris_per_burst = 100.0f;
constexpr float debris_spread = 0.01f;
constexpr float debris_scatter = 3.0f;
constexpr float debris_y = -9.0f;

const std::array<const char*, 9> object_names{
    "projectiles", "floor", "targets", "fragments", "wallblock",
    "target_spawning", "monster_box", "bwb", "turret"};

// Same numbers as the render loop's projection.
constexpr float field_of_view = 45.0f;
constexpr float near_plane = 0.1f;
constexpr float far_plane = 10000.0f;

struct options {
    std::vector<int> shot_counts{0, 5000, 20000};
    bool debris = false;
    std::string allocator = "both";
    double warm_seconds = 4.0;
    std::string run_dir = FPS_RUN_DIR;
    bool child = false;
    bool tuned = true;
};

double ms_since(steady::time_point start)
{
    return std::chrono::duration<double, std::milli>(steady::now() - start).count();
}

// Frames and steps are timed on the wall clock, or with --cpu-time on the
// CPU time of the whole process (every renderer thread included), which a
// busy machine disturbs less.
bool use_cpu_time = false;

double clock_ms()
{
    if (!use_cpu_time)
        return std::chrono::duration<double, std::milli>(steady::now().time_since_epoch()).count();
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 == 1 ? v[mid] : 0.5 * (v[mid - 1] + v[mid]);
}

// Records how long each step of one frame took when split is on: the GPU
// work of a step is finished before the next one starts.
struct step_clock {
    bool split = false;
    double last = clock_ms();
    std::vector<std::pair<std::string, double>> steps;

    void mark(const std::string& name)
    {
        if (!split)
            return;
        glFinish();
        const double now = clock_ms();
        steps.emplace_back(name, now - last);
        last = now;
    }
};

// The render loop's frame, step by step, ending with glFinish so the frame
// is really drawn when the clock stops.
void run_frame(GLFWwindow* window, step_clock& clock)
{
    clock.last = clock_ms();
    glfwPollEvents();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    clock.mark("clear colour");
    glClear(GL_DEPTH_BUFFER_BIT);
    clock.mark("clear depth");
    const glm::vec3 eye = camera_position.load();
    const glm::mat4 view =
        glm::lookAt(eye, eye + look_direction(yaw.load(), pitch.load()), glm::vec3(0, 1, 0));
    const glm::mat4 projection =
        glm::perspective(field_of_view, window_width / window_height, near_plane, far_plane);
    const glm::mat4 vp = projection * view;
    for (std::size_t i = 0; i < scene_objects.size(); ++i) {
        scene_objects[i]->draw(vp);
        clock.mark(i < object_names.size() ? object_names[i] : "object " + std::to_string(i));
    }
    glfwSwapBuffers(window);
    glFinish();
    clock.mark("swap");
}

// Page faults that fetched no data: memory handed back to the system and
// touched again.  Counted per frame, they show the allocator's effect
// whatever else the machine is doing.
long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double timed_frame(GLFWwindow* window)
{
    step_clock clock;
    const double start = clock_ms();
    run_frame(window, clock);
    return clock_ms() - start;
}

void add_shots_in_view(int count)
{
    std::minstd_rand random(1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
        const float distance = shot_near + (shot_far - shot_near) * unit(random);
        const float x = (2.0f * unit(random) - 1.0f) * shot_half_width * distance;
        const float y = (2.0f * unit(random) - 1.0f) * shot_half_height * distance;
        projectiles.add_shot(bench_eye + glm::vec3(x, y, -distance), glm::vec3(0.0f),
                             resting_lifetime, false);
    }
}

void add_debris_in_view()
{
    std::minstd_rand random(2);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int b = 0; b < debris_bursts; ++b) {
        const float distance = shot_near + (shot_far - shot_near) * (0.5f + 0.5f * unit(random));
        const float x = unit(random) * shot_half_width * distance;
        fragments.burst(debris_per_burst, bench_eye + glm::vec3(x, debris_y - bench_eye.y,
                                                                -distance),
                        debris_spread);
    }
    const std::lock_guard guard(fragments.lock);
    for (glm::vec3& l : fragments.locations)
        l += glm::vec3(unit(random), 0.0f, unit(random)) * debris_scatter;
}

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

GLFWwindow* open_bench_window()
{
    if (glfwInit() == 0) {
        std::fprintf(stderr, "frame_bench: glfwInit failed (is DISPLAY set?)\n");
        return nullptr;
    }
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(start_window_width),
                                          static_cast<int>(start_window_height), window_title,
                                          nullptr, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "frame_bench: no window\n");
        return nullptr;
    }
    glfwMakeContextCurrent(window);
    if (glewInit() != GLEW_OK || !GLEW_VERSION_4_3) {
        std::fprintf(stderr, "frame_bench: OpenGL 4.3 is not available\n");
        return nullptr;
    }
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(gl_debug_callback, nullptr);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    return window;
}

// Frames drawn back to back until `seconds` have passed since `since` and
// at least `min_frames` were drawn.
struct frame_run {
    std::vector<double> times;
    double faults_per_frame = 0.0;
};

frame_run run_frames(GLFWwindow* window, steady::time_point since, double seconds,
                     std::size_t min_frames)
{
    frame_run run;
    const long faults_before = minor_faults();
    while (ms_since(since) < seconds * 1000.0 || run.times.size() < min_frames)
        run.times.push_back(timed_frame(window));
    run.faults_per_frame = static_cast<double>(minor_faults() - faults_before) /
                           static_cast<double>(run.times.size());
    return run;
}

// The median time of each step over a few frames, in frame order.
std::vector<std::pair<std::string, double>> run_split_frames(GLFWwindow* window)
{
    std::map<std::string, std::vector<double>> step_times;
    std::vector<std::string> step_order;
    for (int f = 0; f < breakdown_frames; ++f) {
        step_clock clock;
        clock.split = true;
        run_frame(window, clock);
        for (const auto& [name, ms] : clock.steps) {
            if (step_times.find(name) == step_times.end())
                step_order.push_back(name);
            step_times[name].push_back(ms);
        }
    }
    std::vector<std::pair<std::string, double>> medians;
    for (const std::string& name : step_order)
        medians.emplace_back(name, median(step_times[name]));
    return medians;
}

bool init_scene(game_scene& scene, int shots, bool debris)
{
    reset_player_state();
    camera_position.store(bench_eye);
    assemble_scene(scene);
    for (gameobject* object : scene_objects) {
        if (object->init() != 0) {
            std::fprintf(stderr, "frame_bench: an object failed to init\n");
            return false;
        }
    }
    add_shots_in_view(shots);
    if (debris)
        add_debris_in_view();
    glEnable(GL_DEPTH_TEST);
    return true;
}

// One case: prints "@" lines for the parent to collect.
int run_child(const options& opt, int shots)
{
    if (chdir(opt.run_dir.c_str()) != 0) {
        std::fprintf(stderr, "frame_bench: cannot enter %s\n", opt.run_dir.c_str());
        return 1;
    }
    // The game's own start-up order: the shader buffer, then the allocator.
    if (!allocate_shader_buffer())
        return 1;
    if (opt.tuned)
        tune_allocator();
    GLFWwindow* window = open_bench_window();
    game_scene scene;
    if (window == nullptr || !init_scene(scene, shots, opt.debris))
        return 1;

    const auto start = steady::now();
    const frame_run fresh = run_frames(window, start, fresh_seconds, min_fresh_frames);
    run_frames(window, start, opt.warm_seconds, min_warm_frames);
    const frame_run warm = run_frames(window, steady::now(), warm_measure_seconds, min_warm_frames);
    const auto steps = run_split_frames(window);

    std::printf("@renderer %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("@result %.1f %.1f %zu %.0f %.1f %zu %.0f %.0fx%.0f %ld\n", fresh.times.front(),
                median(fresh.times), fresh.times.size(), fresh.faults_per_frame,
                median(warm.times), warm.times.size(), warm.faults_per_frame, window_width,
                window_height, resident_kib());
    for (const auto& [name, ms] : steps)
        std::printf("@step %s=%.2f\n", name.c_str(), ms);
    glfwDestroyWindow(window);
    glfwTerminate();
    free_shader_buffer();
    return 0;
}

struct case_result {
    std::string label;
    bool ok = false;
    double first = 0, fresh = 0, warm = 0;
    std::size_t fresh_frames = 0, warm_frames = 0;
    double fresh_faults = 0, warm_faults = 0;
    long resident = 0;
    std::string size;
    std::vector<std::pair<std::string, double>> steps;
};

std::string self_path()
{
    std::array<char, 4096> buffer{};
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : "frame_bench";
}

std::string renderer_name;

case_result run_case(const options& opt, int shots, bool tuned)
{
    case_result r;
    r.label = std::string(tuned ? "tuned" : "default") + " " + std::to_string(shots);
    std::ostringstream cmd;
    cmd << "'" << self_path() << "' --child --shots " << shots << " --warm-seconds "
        << opt.warm_seconds << " --run-dir '" << opt.run_dir << "'"
        << (opt.debris ? " --debris" : "") << (use_cpu_time ? " --cpu-time" : "")
        << (tuned ? "" : " --allocator default");
    FILE* pipe = popen(cmd.str().c_str(), "r");
    if (pipe == nullptr)
        return r;
    std::array<char, 1024> line{};
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        std::string text(line.data());
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (text.rfind("@renderer ", 0) == 0) {
            renderer_name = text.substr(10);
        } else if (text.rfind("@result ", 0) == 0) {
            std::istringstream in(text.substr(8));
            in >> r.first >> r.fresh >> r.fresh_frames >> r.fresh_faults >> r.warm >>
                r.warm_frames >> r.warm_faults >> r.size >> r.resident;
            r.ok = !in.fail();
        } else if (text.rfind("@step ", 0) == 0) {
            const std::size_t eq = text.rfind('=');
            r.steps.emplace_back(text.substr(6, eq - 6), std::atof(text.c_str() + eq + 1));
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }
    r.ok = pclose(pipe) == 0 && r.ok;
    return r;
}

std::string cpu_model()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0)
            return line.substr(line.find(':') + 2);
    }
    return "unknown CPU";
}

void print_tables(const std::vector<case_result>& results, const options& opt)
{
    std::printf("\nmachine: %s, %ld cores online; renderer: %s\n", cpu_model().c_str(),
                sysconf(_SC_NPROCESSORS_ONLN), renderer_name.c_str());
    std::printf("debris in view: %s\n\n", opt.debris ? "5300 pieces" : "none");
    std::string framebuffer = "none";
    const char* clock_name = use_cpu_time ? "process CPU time" : "wall clock";
    std::printf("Whole frame, ms of %s (median; events, clears, every draw, swap, glFinish)\n",
                clock_name);
    std::printf("%-9s %6s %11s %13s %8s %9s %9s %12s %12s  %s\n", "allocator", "shots",
                "first frame", "first second", "(frames)", "warmed up", "(frames)",
                "faults/frame", "faults/frame", "resident MiB");
    std::printf("%-9s %6s %11s %13s %8s %9s %9s %12s %12s\n", "", "", "", "", "", "", "",
                "first second", "warmed up");
    for (const case_result& r : results) {
        std::istringstream label(r.label);
        std::string allocator, shots;
        label >> allocator >> shots;
        if (!r.ok) {
            std::printf("%-9s %6s   failed (see the messages above)\n", allocator.c_str(),
                        shots.c_str());
            continue;
        }
        std::printf("%-9s %6s %11.1f %13.1f %8zu %9.1f %9zu %12.0f %12.0f  %.0f\n",
                    allocator.c_str(), shots.c_str(), r.first, r.fresh, r.fresh_frames, r.warm,
                    r.warm_frames, r.fresh_faults, r.warm_faults,
                    static_cast<double>(r.resident) / 1024.0);
        framebuffer = r.size;
    }
    std::printf("framebuffer: %s (resident MiB: the process at the end of its run)\n",
                framebuffer.c_str());
    std::printf("\nPer step of a warmed-up frame, ms of %s (median of %d; glFinish after each "
                "step)\n",
                clock_name, breakdown_frames);
    std::printf("%-16s", "step");
    for (const case_result& r : results)
        std::printf(" %13s", r.label.c_str());
    std::printf("\n");
    const case_result* widest = nullptr;
    for (const case_result& r : results) {
        if (r.ok && (widest == nullptr || r.steps.size() > widest->steps.size()))
            widest = &r;
    }
    if (widest == nullptr)
        return;
    for (std::size_t s = 0; s < widest->steps.size(); ++s) {
        std::printf("%-16s", widest->steps[s].first.c_str());
        for (const case_result& r : results) {
            if (s < r.steps.size())
                std::printf(" %13.2f", r.steps[s].second);
            else
                std::printf(" %13s", "-");
        }
        std::printf("\n");
    }
}

constexpr int max_shots = 100000;
constexpr double max_warm_seconds = 60.0;

// The options a person gives, plus --child, which carries one case to its
// child process (listed: CLI11 leaves a hidden option's name out of errors).
void add_options(CLI::App& app, options& opt)
{
    app.add_option("--shots", opt.shot_counts, "shots in view, one case each")
        ->delimiter(',')
        ->check(within(0, max_shots))
        ->capture_default_str();
    app.add_flag("--debris", opt.debris, "add the 5300 pieces of debris of all 53 targets");
    app.add_option("--allocator", opt.allocator, "with the game's allocator setting or without")
        ->check(CLI::IsMember({"both", "tuned", "default"}))
        ->capture_default_str();
    app.add_option("--warm-seconds", opt.warm_seconds, "seconds before the warmed-up frames")
        ->check(within(fresh_seconds, max_warm_seconds))
        ->capture_default_str();
    app.add_flag("--cpu-time", use_cpu_time, "time on the process's CPU time, not the wall clock");
    app.add_option("--run-dir", opt.run_dir, "the game's run directory, with its assets")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    app.add_flag("--child", opt.child, "run one case, as this program's child does")
        ->group("Run by the benchmark in each child");
}

// Without a display no case could open its window: say so once, before
// any case runs, instead of tables of failed cases.
bool display_available()
{
    glfwSetErrorCallback([](int, const char* description) {
        std::fprintf(stderr, "frame_bench: no display to draw on: %s\n", description);
    });
    if (glfwInit() == 0)
        return false;
    glfwTerminate();
    glfwSetErrorCallback(nullptr);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Frame time of the real scene in the game's window (needs DISPLAY).",
                 "frame_bench"};
    options opt;
    add_options(app, opt);
    if (const std::optional<int> status = parse_command_line(app, argc, argv))
        return *status;
    if (opt.child) {
        opt.tuned = opt.allocator != "default";
        return run_child(opt, opt.shot_counts.front());
    }
    if (!display_available())
        return 1;
    std::vector<bool> modes;
    if (opt.allocator != "default")
        modes.push_back(true);
    if (opt.allocator != "tuned")
        modes.push_back(false);
    std::vector<case_result> results;
    for (const bool tuned : modes) {
        for (const int shots : opt.shot_counts) {
            std::fprintf(stderr, "running: allocator %s, %d shots\n",
                         tuned ? "tuned" : "default", shots);
            results.push_back(run_case(opt, shots, tuned));
        }
    }
    print_tables(results, opt);
    return std::all_of(results.begin(), results.end(), [](const case_result& r) { return r.ok; })
               ? 0
               : 1;
}
