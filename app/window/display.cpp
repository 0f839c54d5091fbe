// Whether there is a display to open a window on. Kept apart from the SDL side: the main binary
// asks it before it knows whether it will load the window front end at all.

#include "app/window/window_frontend.hpp"

#include <cstdlib>

namespace window {

namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

} // namespace

bool window_is_the_default() { return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"); }

} // namespace window
