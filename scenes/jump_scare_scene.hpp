#pragma once
// Scene 2, the jump-scare screen: the chosen character on show with its tune, a button that
// dares the player, and the jump-scare panel (inactive until the tap) that fills the screen
// with the same picture while the scream plays. Which character is on show is decided when the
// screen starts, by JumpScareManager from the preferences; the scene only gives it every
// character's picture, tune and scream, in the order of characters().
//
// In gentle mode, as the player's choices stand when the screen loads, the screen takes the same
// steps with friendlier things: the chime in place of every scream, a sky behind the face in
// place of the red, and a hello over it (kJumpscareHello), by which the front ends know to draw
// the face waving rather than lunging.

#include "scenes/game_settings.hpp"

namespace platform {
class Engine;
}

namespace scenes {

/// Builds the jump-scare screen into `engine` (called by the scene load).
void build_jump_scare(platform::Engine& engine, const GameSettings& settings);

} // namespace scenes
