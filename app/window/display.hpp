#pragma once
// Whether there is a display to open a window on. Kept apart from the SDL side: the game asks it
// before it knows whether it will load the window front end at all, and SDL, asked to open a
// window where no display answers, quietly carries on with a driver that draws into memory: a
// game nobody can see, playing at full speed. So the game knocks first: something must listen
// on the X server's socket that DISPLAY names, or on the Wayland compositor's that
// WAYLAND_DISPLAY names. A display on another host (DISPLAY=host:0) is not knocked at; SDL
// reaches it or says why.

#include <string>
#include <string_view>

namespace window {

/// Why no display can be reached here, as the end of a line ("DISPLAY and WAYLAND_DISPLAY are
/// unset", "nothing answers at DISPLAY=:7"), or "" when one can.
std::string unreachable_display();

/// True when the player named SDL's video driver (SDL_VIDEODRIVER): the window then opens on
/// that driver whether a display answers or not (SDL_VIDEODRIVER=dummy for tests).
bool video_driver_named();

/// True when the window is the front end to choose unasked: a display answers.
bool window_is_the_default();

/// Whether an X server listens at `display` as DISPLAY gives it (":0", "unix:1.0", a socket's
/// path); a display on another host counts as answering.
bool x_display_answers(std::string_view display);

/// Whether a Wayland compositor listens at `name` as WAYLAND_DISPLAY gives it: a socket's path,
/// or a name in `runtime_dir` (XDG_RUNTIME_DIR; nullptr when unset).
bool wayland_display_answers(std::string_view name, const char* runtime_dir);

} // namespace window
