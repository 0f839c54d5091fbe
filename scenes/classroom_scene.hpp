#pragma once
// Scene 0, the classroom: main menu, quiz-choice menu and the quiz rounds, built in code.

#include "scenes/game_settings.hpp"

namespace platform {
class Engine;
}

namespace scenes {

/// Builds the classroom into `engine` (called by the scene load).
void build_classroom(platform::Engine& engine, const GameSettings& settings);

} // namespace scenes
