#pragma once
// The keyboard player's hands. Every button on show and every answer bubble on show is a
// control, as the frame's model has them; arrows and Tab move a focus through them in reading
// order and Enter uses the focused one; a button's own hotkey presses it and the number keys
// answer with the bubbles. Esc is the game's Back, v opens the round review, q asks before
// quitting. The focus and the quit question are the terminal's own: they are how a keyboard
// reaches a control. What a key does to the game is a command for the input router, which
// decides what is on top (the review over the end panel, the game behind it).
//
// Keys arrive here already translated from the terminal's codes, so the whole mapping is tested
// without a terminal.

#include "app/model/command.hpp"
#include "app/model/frame_model.hpp"
#include "platform/handle.hpp"

#include <optional>
#include <string>
#include <vector>

namespace terminal {

struct Control {
    enum class Kind : std::uint8_t { Button, Bubble };
    Kind kind = Kind::Button;
    platform::Handle<platform::GameObject> object;
    platform::ObjectId id;
    std::string label;
    char hotkey = 0; ///< a button's hotkey
    int key = 0;     ///< a bubble's number key, 1–5
    int layer = 0;   ///< order of drawing: a higher layer is drawn over a lower one
};

/// The controls on show in `model`, in reading order: buttons top to bottom and left to right
/// where they stand on the canvas, then the bubbles as the model orders them. None while the
/// round review covers the screen.
std::vector<Control> visible_controls(const app::FrameModel& model);

struct Key {
    enum class Kind : std::uint8_t {
        Char, Up, Down, Left, Right, Tab, BackTab, Enter, Escape, Resize, Other
    };
    Kind kind = Kind::Other;
    char32_t ch = 0; ///< for Char

    static Key of(char32_t c) { return {Kind::Char, c}; }
    static Key of(Kind k) { return {k, 0}; }
};

/// What a key asks: a command for the input router, a new picture (the focus moved, the quit
/// question opened or closed, the terminal was resized), or nothing.
struct KeyAction {
    std::optional<app::Command> command;
    bool redraw = false;
};

/// The keyboard state between frames: the focus and whether the quit question is open.
class KeyboardPlayer {
public:
    /// Handles one key against the controls on show now. While `held` (the terminal is too small
    /// to show the game) no key but the quit question's reaches the game.
    KeyAction handle(Key key, const std::vector<Control>& controls, bool held = false);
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

} // namespace terminal
