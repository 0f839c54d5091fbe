#pragma once
// The window front end: the game in a window on SDL2, the default wherever there is a display.
// Each frame it runs any input script, hands the player's clicks, touches and keys to the
// engine, advances the engine by the real time since the last frame (or by a fixed 1/60 s in
// --fast runs), draws the classroom through the top camera with the UI and the phone's overlays
// over it, and presents: 60 frames a second, waiting on vsync where the renderer has it and on
// the steady clock otherwise. Sound goes to one SDL audio device through the mixer; with no
// device the game runs silent and says so in one log line.

#include "app/window/window_options.hpp"
#include "platform/engine.hpp"

namespace window {

/// True when a graphical display is there to open a window on (DISPLAY or WAYLAND_DISPLAY).
bool window_is_the_default();

/// Plays in a window until the player closes it (or the script or the frame count ends);
/// saves the preferences on the way out. `engine` is set up with the first scene requested.
/// Returns the exit status: 0, 1 when an input script gave up, 2 when no window could be opened.
int run(platform::Engine& engine, const WindowOptions& options);

} // namespace window
