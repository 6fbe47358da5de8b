// gl_test_main.cpp - runs the GL tests inside one shared hidden window,
// each under a watchdog that fails it if it hangs.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "test_watchdog.h"

namespace {

// Each GL test takes well under a second, under the sanitizers a few: one
// still running after this long has hung.
constexpr std::chrono::seconds test_time_limit{60};

// Mesa unloads its driver when the context goes at exit, and LeakSanitizer
// then reports the driver's still-reachable allocations as leaks because it
// can no longer see them.  Loading the driver first with RTLD_NODELETE keeps
// it mapped; GLX's own dlopen later gets the same handle.  Other drivers are
// not found here and need nothing.
void pin_mesa_driver()
{
    constexpr const char* driver = "swrast_dri.so";
    if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH")) {
        std::istringstream dirs(paths);
        std::string dir;
        while (std::getline(dirs, dir, ':'))
            if (!dir.empty() && dlopen((dir + "/" + driver).c_str(), RTLD_NOW | RTLD_NODELETE))
                return;
    }
    dlopen((std::string(FPS_DRI_DRIVER_DIR) + "/" + driver).c_str(), RTLD_NOW | RTLD_NODELETE);
}

}  // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // A compile that hits Mesa's shader cache skips the compiler and so its
    // warnings: the log the loader echoes would depend on earlier runs.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    pin_mesa_driver();
    testing::AddGlobalTestEnvironment(new gl_environment);
    test_watchdog watchdog(test_time_limit);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(&watchdog);
    const int result = RUN_ALL_TESTS();
    listeners.Release(&watchdog);
    return result;
}
