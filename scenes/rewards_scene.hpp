#pragma once
// Scene 1, the rewards screen: a card and a button per character, the way back to the
// classroom, and the music keeper. The keeper is a root object tagged "Music" whose
// MusicManager comes before its looping AudioSource; the first load keeps it for the rest of
// the program, later loads build a copy that removes itself (see screens/music_manager.hpp), so
// the tune runs on across the jump-scare screen and back.

#include "scenes/characters.hpp"

namespace platform {
class Engine;
}

namespace scenes {

/// Name of the music keeper's object.
inline constexpr const char* kMusicKeeperName = "Music";

/// Builds the rewards screen into `engine` (called by the scene load).
void build_rewards(platform::Engine& engine);

/// The rewards screen's music, "rewards-music": loops; built on the first call.
const ClipPtr& rewards_music();

} // namespace scenes
