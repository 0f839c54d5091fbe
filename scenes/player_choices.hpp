#pragma once
// The player's own choices, made in the game's settings panel: the sound's levels, hints after a
// miss, gentle mode, reduced motion, the text's size and captions. One box of them lives for the
// whole run, across scene loads: the settings panel changes it, the hosts read it every frame
// (the mixer's levels, the type scale, the camera's shake, captions), and the start-up fills it
// from the choices file and the command line and saves it when the player changed something.

#include <cstdint>

namespace scenes {

struct PlayerChoices {
    enum class Captions : std::uint8_t {
        Auto, ///< on where no sound is running (the terminal, a muted run), else off
        On,
        Off,
    };

    bool mute = false;
    int music = 100;   ///< percent, 0 to 100 in steps of 10
    int effects = 100; ///< percent, 0 to 100 in steps of 10
    bool hints = true; ///< a miss marks the right answer
    /// For young children: the jump scare waves and chimes instead of lunging and screaming.
    bool gentle = false;
    /// No shake drawn, no flashes, no lunge, no pulses or bumps.
    bool reduced_motion = false;
    int text_size = 100; ///< percent of the type scale: 100, 125 or 150
    Captions captions = Captions::Auto;

    bool operator==(const PlayerChoices&) const = default;
};

/// The text sizes the panel offers, in the order it steps through them.
inline constexpr int kTextSizes[] = {100, 125, 150};

/// The choices in force, and a count of the changes made to them so a reader can tell cheaply
/// whether anything moved since it last looked.
class ChoicesBox {
public:
    ChoicesBox() = default;
    explicit ChoicesBox(const PlayerChoices& choices) : choices_(choices) {}

    const PlayerChoices& get() const { return choices_; }
    /// Puts `choices` in force; the revision moves only when something changed.
    void set(const PlayerChoices& choices) {
        if (!(choices == choices_)) {
            choices_ = choices;
            ++revision_;
        }
    }
    std::uint64_t revision() const { return revision_; }

private:
    PlayerChoices choices_;
    std::uint64_t revision_ = 0;
};

} // namespace scenes
