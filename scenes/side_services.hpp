#pragma once
// The side services the classroom carries beside its round: the advertising (initialised at
// every classroom start, so it is ready before the first interstitial, which the start button
// asks for), the share button on the main menu, and the place of the review-status check. They
// sit on the classroom because every run of the game starts there and the rewards and jump-scare
// screens can only be reached through it; the class-wide interstitial request works from those
// screens without an AdManager of their own.

#include "scenes/game_settings.hpp"

#include <string>

namespace platform {
class Engine;
class GameObject;
} // namespace platform

namespace scenes {

/// Adds AdManager, ShareApp and Show to the classroom's `canvas` and the share button to
/// `main_menu_panel`. Call it while the classroom is being built.
void add_classroom_side_services(platform::Engine& engine, platform::GameObject& canvas,
                                 platform::GameObject& main_menu_panel,
                                 const GameSettings& settings);

} // namespace scenes
