#pragma once
// The keyboard player's hands. Every button a player could see and every answer bubble on show
// is a control; arrows and Tab move a focus through them in reading order and Enter uses the
// focused one; a button's own hotkey presses it and 1–5 tap the bubbles. Esc stands for the
// scene's pause button ("p"), q asks before quitting. A control is used the way a pointer
// would use it, through the engine's press and tap queues, delivered in the next frame.
//
// Keys arrive here already translated from the terminal's codes, so the whole mapping is tested
// without a terminal.

#include "app/stage.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"

#include <optional>
#include <string>
#include <vector>

namespace terminal {

struct Control {
    enum class Kind : std::uint8_t { Button, Bubble };
    Kind kind = Kind::Button;
    platform::ObjectId id;
    platform::GameObject* object = nullptr;
    platform::Button* button = nullptr; ///< for a button
    std::string label;
    char hotkey = 0;  ///< a button's hotkey; a bubble's is its number
    int number = 0;   ///< a bubble's number, 1–5
    int layer = 0;    ///< order of drawing: a higher layer is drawn over a lower one
};

/// The controls on show, in reading order: buttons top to bottom and left to right, then the
/// bubbles by number, as `stage` (updated for this frame) has them on show.
std::vector<Control> visible_controls(const platform::Engine& engine, const app::Stage& stage);

struct Key {
    enum class Kind : std::uint8_t {
        Char, Up, Down, Left, Right, Tab, BackTab, Enter, Escape, Resize, Other
    };
    Kind kind = Kind::Other;
    char32_t ch = 0; ///< for Char

    static Key of(char32_t c) { return {Kind::Char, c}; }
    static Key of(Kind k) { return {k, 0}; }
};

/// What a key asks of the front end.
struct Command {
    enum class Kind : std::uint8_t { None, Press, Tap, Quit, Redraw };
    Kind kind = Kind::None;
    /// The control, for Press and Tap; its pointers hold until the next engine frame.
    Control target;
};

/// The keyboard state between frames: the focus and whether the quit question is open.
class KeyboardPlayer {
public:
    /// Handles one key against the controls on show now. While `held` (the terminal is too small
    /// to show the game) no key but the quit question's reaches the game.
    Command handle(Key key, const std::vector<Control>& controls, bool held = false);
    /// Looks at the controls on show after a frame: a control that has just appeared takes the
    /// focus (the Go button of a question, the bubbles, the next-question button), so a player
    /// can mostly just press Enter.
    void observe(const std::vector<Control>& controls);

    /// The focused control, while it is on show.
    std::optional<platform::ObjectId> focus(const std::vector<Control>& controls) const;
    bool asking_to_quit() const { return asking_to_quit_; }

private:
    std::optional<platform::ObjectId> focus_;
    std::vector<platform::ObjectId> seen_; // the controls on show at the last look
    bool asking_to_quit_ = false;
};

/// The round review over the end panel: `v` opens it while the end panel is up with a round to
/// go over, Esc closes it. While it is up it takes every key but q, so the game's buttons behind
/// it take none.
class ReviewScreen {
public:
    /// Whether the key was the review's; a key it does not take goes on to the game.
    bool handle(Key key, bool offered);
    /// Called after each frame: the review closes when there is no longer an end panel.
    void observe(bool offered) { open_ = open_ && offered; }
    bool open() const { return open_; }

private:
    bool open_ = false;
};

/// Carries out a Press or a Tap through the engine's input queues, in the frame the command was
/// made in; false when there is nothing to carry out or the control's object is gone.
bool perform(platform::Engine& engine, const Command& command);

} // namespace terminal
