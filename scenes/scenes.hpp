#pragma once
// The game's three scenes by build index, and the one call that puts them into an engine.

#include "scenes/game_settings.hpp"
#include "scenes/scene_names.hpp"

#include "platform/audio_source.hpp"

#include <memory>
#include <vector>

namespace platform {
class Engine;
}

namespace scenes {

inline constexpr int kClassroom = scene_index::kClassroom;
inline constexpr int kRewards = scene_index::kRewards;
inline constexpr int kJumpScare = scene_index::kJumpScare;

/// Defines the game's tags, binds the class-wide services and registers the three scenes.
void register_all(platform::Engine& engine, const GameSettings& settings = {});

/// Every clip the three scenes can play. Their samples are not made: a front end that plays
/// sound makes them (off its frames) before they are needed.
std::vector<std::shared_ptr<const platform::AudioClip>> every_clip();

} // namespace scenes
