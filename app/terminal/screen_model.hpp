#pragma once
// The terminal screen as a pure function of the world: the same engine state, captions and
// screen size always give the same grid, so screens are tested as text without a terminal.
//
// Layout, top to bottom: a title bar naming the view; the canvas, where the UI is drawn at its
// place in the game's 1000 × 1000 virtual canvas scaled to the terminal (panels that are scaled
// away are not drawn, a panel in the middle of its animation is drawn at its scale); in the
// classroom a stage of a few lines on what the camera sees (the teacher, the class, the board,
// the bubbles, the ball); the captions; and a line of keys. A picture that fills the canvas, or
// the jump-scare panel's picture, is drawn over everything but the last two lines.

#include "app/terminal/captions.hpp"
#include "app/terminal/grid.hpp"
#include "app/round_review.hpp"
#include "app/stage.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"

#include <optional>
#include <string>
#include <vector>

namespace terminal {

/// The smallest terminal the layout fits; below it the screen says so.
inline constexpr int kMinCols = 80;
inline constexpr int kMinRows = 24;
/// The jump scare on the terminal: seconds its face takes to grow to the whole screen, and how
/// long the screen flashes in inverse from the scream's start.
inline constexpr double kScareLunge = 0.15;
inline constexpr double kScareFlash = 0.2;
/// Seconds since the jump scare was sprung, or -1 while it is not on screen.
double scare_time(const platform::Engine& engine);
/// Whether a terminal of this size holds the game: it shows only that it is too small, no key
/// but quit reaches the game and the game's clock stands still.
inline bool too_small_for_the_game(int cols, int rows) { return cols < kMinCols || rows < kMinRows; }
/// Rows of the classroom's stage, its rule included.
inline constexpr int kStageRows = 6;

struct ScreenState {
    int cols = kMinCols;
    int rows = kMinRows;
    bool color = true;
    std::optional<platform::ObjectId> focus; ///< the control the keyboard is on
    bool asking_to_quit = false;
    /// After a miss, the bubble that carried the right answer: the bubble row shows the
    /// question's five answers again with that one marked ✓ (and the tapped one ✗).
    const app::Hint* hint = nullptr;
    /// The round review on show over the end panel, or null.
    const app::RoundReview* review = nullptr;
    /// The end panel is up with a round to go over: the keys line offers "v review".
    bool review_offered = false;
    /// The record, one line per quiz, shown on the main menu.
    const std::vector<std::string>* record = nullptr;
};

/// Draws the world as `state` says. Reads only; the engine is not changed.
/// `stage` is the scene as the player sees it, updated for this frame.
Grid render(const platform::Engine& engine, const app::Stage& stage, const Captions& captions,
            const ScreenState& state);

/// The nearest of the eight terminal colours.
Colour nearest_colour(platform::Color c);

} // namespace terminal
