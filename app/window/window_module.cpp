// quillon-window.so: the window front end as a module the game (quillon.so) loads for window runs.

#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" int quillon_window_run(platform::Engine& engine, const window::WindowOptions& options) {
    return window::run(engine, options);
}
