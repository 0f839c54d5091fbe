// quillon.so: the game proper, loaded by the `quillon` launcher (app/launcher/main.cpp). Parses the
// command line, sets up the engine with the real services of this machine, registers the scenes
// and hands over to a front end.

#include "app/game/game_entry.hpp"

#include "app/game/front_ends.hpp"
#include "app/launcher/modules.hpp"
#include "app/game/options.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::string_view(app::kVersion) == QUILLON_VERSION,
              "app::kVersion differs from the project's version in CMakeLists.txt: make them one");

extern "C" const char* quillon_module_version() { return app::kVersion; }

extern "C" int quillon_game_main(int argc, char** argv, const char* module_folder) {
    if (module_folder != nullptr) {
        app::use_module_folder(module_folder);
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::parse_options(args);
    if (!parsed.options) {
        std::fputs(parsed.output.c_str(), parsed.output_is_error ? stderr : stdout);
        return parsed.exit_status;
    }
    return app::run(*parsed.options);
}
