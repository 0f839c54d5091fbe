#pragma once
// The game's three scenes by build index, and the one call that puts them into an engine.

#include "scenes/settings.hpp"

namespace platform {
class Engine;
}

namespace scenes {

inline constexpr int kClassroom = 0;
inline constexpr int kRewards = 1;
inline constexpr int kJumpScare = 2;

/// Defines the game's tags, binds the class-wide services and registers the three scenes.
void register_all(platform::Engine& engine, const GameSettings& settings = {});

} // namespace scenes
