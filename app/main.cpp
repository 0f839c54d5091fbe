// quillon: the game's one binary. Parses the command line, sets up the engine with the real
// services of this machine, registers the scenes and hands over to a front end.

#include "app/front_ends.hpp"
#include "app/options.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // The version is answered before anything is built: not even the command line's parser.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quillon %s\n", app::kVersion);
        return 0;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::ParseResult parsed = app::parse_options(args);
    if (!parsed.options) {
        std::fputs(parsed.output.c_str(), parsed.output_is_error ? stderr : stdout);
        return parsed.exit_status;
    }
    return app::run(*parsed.options);
}
