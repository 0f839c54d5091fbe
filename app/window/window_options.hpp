#pragma once
// What the window front end is started with: the command line's choices, and the sound levels
// the start-up worked out for the session (--mute, --music-volume and --effects-volume, else the
// settings file's `mute`, `music_volume` and `effects_volume`, else full; in the browser, the
// page's query). The window only reads them; nothing it does writes them back. The player's
// choices change them live: the box the settings panel sets is read every frame.

#include "app/class_mode/class_view.hpp"
#include "app/model/host.hpp"
#include "app/model/record.hpp"
#include "app/model/round_review.hpp"
#include "platform/audio_source.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {
class ChoicesKeeper;
}
namespace scenes {
class ChoicesBox;
}

namespace window {

/// The player's sound levels.
struct AudioLevels {
    bool mute = false;
    float music = 1.0f;   ///< 0…1
    float effects = 1.0f; ///< 0…1
};

struct WindowOptions {
    bool fullscreen = false;
    int width = 1280; ///< pixels; the picture keeps this shape when the window is resized
    int height = 720; ///< pixels
    AudioLevels audio;
    std::string screenshot_dir; ///< where `screenshot` (script) and F12 write; "" for none
    std::string input_script;   ///< a file of timed input (input_script.hpp); "" for none
    /// Fixed steps of 1/60 s as fast as the machine draws them, without vsync or waiting:
    /// for scripted runs.
    bool fast = false;
    std::optional<long long> frames; ///< stop after this many frames
    std::string stats_file;          ///< frame figures written at the end; "" for none
    /// What plays instead of the person at the controls (autoplay): asked before each frame, it
    /// gives its commands to the window's input router; the run ends when it has played. With a
    /// screenshot folder, every camera change and scene load is saved there.
    app::InputSource* source = nullptr;
    /// Every clip the game can play: a worker synthesizes them once sound is on, the scene's
    /// own first.
    std::vector<std::shared_ptr<const platform::AudioClip>> sounds;
    /// The round watch the hint and the review are read from; without one neither is shown.
    const app::RoundWatch* watch = nullptr;
    /// The record the main menu shows; without one every quiz reads as not played yet.
    const app::RecordStore* record = nullptr;
    /// A class's big screen: the view to draw over the picture this frame, or null while no
    /// class runs (asked once a frame; the class round updates the view between frames). Unset
    /// for a game of one player.
    std::function<const class_mode::ClassView*()> class_view;
    /// "Teach a class" on the main menu: starts a class in this run (its big screen then comes
    /// from class_view) and gives "", or gives why it cannot, in words for the teacher ("No
    /// private network address..."). Unset: the main menu has no such button.
    std::function<std::string()> teach_class;
    /// The class's round, asked before each frame ahead of `source` once a class runs (it gives
    /// the class's taps to the same router); null without class mode. Not owned.
    app::InputSource* class_source = nullptr;
    /// The teacher's controls of a running class (ClassEndWait on w, ClassEnd on x), once the
    /// input router took them. Unset: no such keys.
    std::function<void(const app::Command&)> class_control;
    /// The player's choices in force: each frame's model shows them, and the mixer follows
    /// their sound levels once they move from the start's (`audio`). Null: the defaults.
    const scenes::ChoicesBox* choices = nullptr;
    /// Told the engine's time each frame, so that what the player changes is saved at a calm
    /// moment. Null: nothing is kept.
    app::ChoicesKeeper* keeper = nullptr;
};

} // namespace window

#include <charconv>
#include <string_view>
#include <utility>

namespace window {

/// Smallest and largest window side --geometry takes.
inline constexpr int kMinWindowSide = 64;    // pixels
inline constexpr int kMaxWindowSide = 16384; // pixels

/// "1280x720" as a width and a height, or nullopt for anything else.
inline std::optional<std::pair<int, int>> parse_geometry(std::string_view text) {
    const std::size_t x = text.find('x');
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    int w = 0, h = 0;
    const char* end = text.data() + text.size();
    const auto a = std::from_chars(text.data(), text.data() + x, w);
    const auto b = std::from_chars(text.data() + x + 1, end, h);
    if (a.ec != std::errc() || a.ptr != text.data() + x || b.ec != std::errc() || b.ptr != end ||
        x == 0 || w < kMinWindowSide || h < kMinWindowSide || w > kMaxWindowSide ||
        h > kMaxWindowSide) {
        return std::nullopt;
    }
    return std::pair{w, h};
}

} // namespace window
