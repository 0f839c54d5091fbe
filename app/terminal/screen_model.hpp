#pragma once
// The terminal screen as a pure function of the frame's model: the same model, captions and
// screen size always give the same grid, so screens are tested as text without a terminal. It
// reads the model and nothing else of the scene.
//
// Layout, top to bottom: a title bar naming the view; the canvas, where the model's UI is drawn
// at its place in the game's 1000 × 1000 virtual canvas scaled to the terminal (a panel in the
// middle of its animation is where and as large as its scale puts it); in the classroom a stage
// of a few lines on what the camera sees (the teacher, the class, the board, the bubbles, the
// ball), which takes half the screen when the camera is close on what happens (Quillon's
// figure in a reaction, the windows and the ball for the throw); the captions; and a line of
// keys, "q quit" always among them. A picture that fills the canvas (the jump scare's face) is
// drawn over everything but the last two lines; a panel that dims the screen (the pause) is a
// box of its own over what it dims.
//
// The grid also says where the cursor goes, for a screen reader to follow: on the focused button's
// label or the focused bubble's key; with the quit question or the review on top, on it; with
// nothing to press, on the newest caption; else nowhere.

#include "app/model/frame_model.hpp"
#include "app/model/round_review.hpp"
#include "app/model/captions.hpp"
#include "app/terminal/grid.hpp"
#include "platform/handle.hpp"

#include <optional>
#include <string>
#include <vector>

namespace terminal {

/// The smallest terminal the layout fits; below it the screen says so.
inline constexpr int kMinCols = 80;
inline constexpr int kMinRows = 24;
/// Seconds since the jump scare was sprung, or -1 while none is.
double scare_time(const app::FrameModel& model);
/// Whether a terminal of this size holds the game: it shows only that it is too small, no key
/// but quit reaches the game and the game's clock stands still.
inline bool too_small_for_the_game(int cols, int rows) { return cols < kMinCols || rows < kMinRows; }
/// Rows of the classroom's stage, its rule included, in the views that are not close on Quillon
/// or the throw (those take half the screen).
inline constexpr int kStageRows = 6;

/// What the screen shows beside the frame's model: the terminal's own state and what the host
/// keeps. (The hint, whether the review is offered or open, and the scare's moment are the
/// model's.)
struct ScreenState {
    int cols = kMinCols;
    int rows = kMinRows;
    bool color = true;
    std::optional<platform::ObjectId> focus; ///< the control the keyboard is on
    bool asking_to_quit = false;
    /// The round the review shows while the model has it open, or null.
    const app::RoundReview* review = nullptr;
    /// The record, one line per quiz, shown on the main menu.
    const std::vector<std::string>* record = nullptr;
    /// The tune heard, as its caption ("♫ quiz music"), or "".
    std::string music{};
    /// The scene's name, for a view no camera of the classroom names.
    std::string scene{};
};

/// Draws the frame's model as `state` says.
Grid render(const app::FrameModel& model, const app::Captions& captions, const ScreenState& state);

/// Whether `text`, in a UI text box at `rect` of the classroom's canvas, shows whole on a
/// terminal of `cols` × `rows`: not a line or a word of it cut.
bool panel_text_fits(const std::string& text, platform::UiRect rect, int cols = kMinCols,
                     int rows = kMinRows);
/// Whether an answer's bubble, with its key, fits one row of the stage `cols` wide.
bool answer_fits(const std::string& text, int cols = kMinCols);

/// The nearest of the eight terminal colours.
Colour nearest_colour(platform::Color c);

} // namespace terminal
