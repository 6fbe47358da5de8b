// game.cpp - start-up, render loop and shutdown, in the order:
// Init (buffer, allocator setting, GLFW, window, context, callbacks, scene,
// init pass),
// Update/Draw (poll, clear, camera, draw every object, swap),
// De-init (stop and join the workers, window, GLFW, buffer).
//
// Threads: main starts the four workers only after every init succeeded,
// then makes itself and the renderer's threads nicer than the workers
// (app/render_priority.h), and joins every worker before the window and the
// scene objects go away, on every way out (app/worker_threads.h).
#include "app/game.h"

#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/gtc/matrix_transform.hpp>

#include "app/allocator.h"
#include "app/console.h"
#include "app/display_faults.h"
#include "app/gl_callbacks.h"
#include "app/input.h"
#include "app/player.h"
#include "app/render_priority.h"
#include "app/scene_setup.h"
#include "app/standard_streams.h"
#include "app/stats_line.h"
#include "app/stop_signals.h"
#include "app/worker_threads.h"
#include "render/shader_program.h"

float window_width = start_window_width;
float window_height = start_window_height;

namespace {

// Radians, as perspective takes them: 45 of them, a vertical view of about
// 58 degrees.
constexpr float field_of_view = 45.0f;
constexpr float near_plane = 0.1f;
constexpr float far_plane = 10000.0f;

GLFWwindow* open_window()
{
    if (glfwInit() == 0) {
        print_line(COLOUR_RED, "GLFW init error, terminating\n");
        return nullptr;
    }
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(window_width),
                                          static_cast<int>(window_height), window_title, nullptr,
                                          nullptr);
    if (window == nullptr) {
        print_line(COLOUR_RED, "Window creation failed, terminating\n");
        return nullptr;
    }
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    glfwMakeContextCurrent(window);
    watch_display(window);
    return window;
}

// Without the 4.3 entry points the first draw would call through a null
// pointer; stop here instead.
bool load_gl()
{
    const GLenum status = glewInit();
    if (status != GLEW_OK || !GLEW_VERSION_4_3) {
        print_line(COLOUR_RED, "OpenGL 4.3 is not available, terminating\n");
        return false;
    }
    return true;
}

void install_callbacks(GLFWwindow* window)
{
    glEnable(GL_DEBUG_OUTPUT);
    glDebugMessageCallback(gl_debug_callback, nullptr);
    glfwSetKeyCallback(window, key_callback);
    glfwSetCursorPosCallback(window, cursor_position_callback);
    glfwSetFramebufferSizeCallback(window, framebuffer_size_callback);
    glfwSetMouseButtonCallback(window, mouse_button_callback);
}

bool init_scene()
{
    for (gameobject* object : scene_objects) {
        if (object->init() != 0) {
            print_line(COLOUR_RED, "Compile Failed, giving up!");
            return false;
        }
    }
    return true;
}

// Looking straight up or down keeps the last view (see view_matrix).
void update_view(glm::mat4& view)
{
    view = view_matrix(camera_position.load(), look_direction(yaw.load(), pitch.load()), view);
}

void render_frame(GLFWwindow* window, glm::mat4& view)
{
    glfwPollEvents();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClear(GL_DEPTH_BUFFER_BIT);
    update_view(view);
    // A minimised window reports height 0: no aspect ratio, nothing to draw.
    if (window_height > 0.0f) {
        const glm::mat4 projection =
            glm::perspective(field_of_view, window_width / window_height, near_plane, far_plane);
        const glm::mat4 vp = projection * view;
        for (gameobject* object : scene_objects)
            object->draw(vp);
    }
    glfwSwapBuffers(window);
}

int run_scene(GLFWwindow* window, stats_output stats)
{
    reset_player_state();
    game_scene scene;
    assemble_scene(scene);
    if (!init_scene())
        return 1;

    // Declared after the scene, so that an exception unwinding from the
    // render loop joins the workers before the scene goes away.
    worker_threads workers;
    catch_stop_signals();
    glEnable(GL_DEPTH_TEST);

    glm::mat4 view(1.0f);
    stats_reporter reporter(stats == stats_output::every_second);
    while (glfwWindowShouldClose(window) == 0 && stop_signal_received() == 0) {
        render_frame(window, view);
        reporter.frame_done();
    }
    workers.stop_and_join();
    return 0;
}

// Whatever escapes the game is reported as its end; the workers were
// joined as it unwound.
int run_scene_reporting(GLFWwindow* window, stats_output stats)
{
    try {
        return run_scene(window, stats);
    } catch (const std::exception& error) {
        print_line(COLOUR_RED, (std::string("Unexpected error: ") + error.what() +
                                ", terminating\n").c_str());
    } catch (...) {
        print_line(COLOUR_RED, "Unexpected error, terminating\n");
    }
    return 1;
}

}  // namespace

int run_game(stats_output stats)
{
    // Before anything opens a file: no message may land on a descriptor the
    // game opened itself.
    if (!open_closed_standard_streams()) {
        print_line(COLOUR_RED, "Cannot open /dev/null for a closed standard stream, terminating\n");
        return 1;
    }
    // The shader buffer is reserved first of all and freed last of all; the
    // allocator setting follows, before the renderer behind the context
    // allocates anything.
    if (!allocate_shader_buffer()) {
        print_line(COLOUR_RED, "Out of memory, terminating\n");
        return 1;
    }
    tune_allocator();
    GLFWwindow* window = open_window();
    if (window == nullptr)
        return 1;
    if (!load_gl()) {
        glfwDestroyWindow(window);
        glfwTerminate();
        return 1;
    }
    std::printf("Supported threads:  %u\n", std::thread::hardware_concurrency());
    install_callbacks(window);
    if (run_scene_reporting(window, stats) != 0)
        return 1;
    glfwDestroyWindow(window);
    glfwTerminate();
    free_shader_buffer();
    if (const int signal = stop_signal_received(); signal != 0) {
        std::puts(stop_signal_text(signal).c_str());
        end_by_signal(signal);
    }
    return 0;
}
