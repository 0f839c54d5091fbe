// quillon-terminal.so: the terminal front end as a module the game (quillon.so) loads for terminal
// runs: its screen model, the text widths it lays out with, and the ncurses loop.

#include "app/launcher/module_entries.hpp"
#include "app/game/options.hpp"

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" int quillon_terminal_run(platform::Engine& engine,
                                    const terminal::TerminalOptions& options) {
    return terminal::run(engine, options);
}
