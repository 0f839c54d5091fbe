// What the terminal front end takes from the environment, and whether it is the natural front
// end here. Kept apart from the curses loop: the main binary asks these before it knows whether
// it will load the terminal front end at all.

#include "app/terminal/terminal_frontend.hpp"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace terminal {

namespace {

bool truthy(const char* value) {
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

} // namespace

TerminalOptions options_from_environment(bool no_color, bool has_log_file) {
    TerminalOptions o;
    const char* no_color_env = std::getenv("NO_COLOR");
    o.color = !no_color && (no_color_env == nullptr || *no_color_env == '\0');
    o.bell = truthy(std::getenv("QUILLON_BELL"));
    o.quiet_log = !has_log_file;
    if (const char* stats = std::getenv("QUILLON_FRAME_STATS"); stats != nullptr) {
        o.stats_file = stats;
    }
    return o;
}

bool terminal_is_the_default() {
    return ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
}

} // namespace terminal
