#pragma once
// The characters of the rewards and jump-scare screens: who they are, how they look and how
// they sound. Each has a picture as rows of characters with a palette (a front end draws it in a
// terminal or a window alike), a background tune that loops while the player works up the
// courage to tap, and the scream of the jump scare. Like the classroom's sounds, the set is
// synthesized once, on the first call of characters(), and shared by every later scene load.
//
// The order is the contract: the rewards screen's buttons pass the index of a character in
// this list, and the jump-scare screen's three lists are filled from it in the same order.

#include "platform/audio_source.hpp"
#include "platform/ui.hpp"

#include <memory>
#include <string>
#include <vector>

namespace scenes {

using ClipPtr = std::shared_ptr<const platform::AudioClip>;
using SpritePtr = std::shared_ptr<const platform::Sprite>;

struct CharacterAssets {
    std::string name;    ///< as the rewards screen shows it: "Inkwell Ida"
    std::string tagline; ///< one line under the name
    SpritePtr picture;   ///< every non-space character of its art has a palette entry
    ClipPtr tune;        ///< "<id>-tune": loops, a whole number of beats
    ClipPtr scream;      ///< "<id>-scream": one shot, a couple of seconds
};

/// Gentle mode's sound in place of every scream: a short rising chime, "gentle-chime", as long
/// as kGentleChimeLength. Made when first heard, shared for the rest of the program.
inline constexpr double kGentleChimeLength = 1.5; // seconds
ClipPtr gentle_chime();

/// Gentle mode's waving hand, raised beside whichever face is on show: "waving-hand".
SpritePtr waving_hand();

/// Synthesizes a fresh set (tens of milliseconds). The game wants characters() instead.
std::vector<CharacterAssets> build_characters();

/// The set, built on the first call and shared for the rest of the program.
const std::vector<CharacterAssets>& characters();

} // namespace scenes
