#pragma once
// The terminal front end: the game full screen on ncurses (the wide-character build, in UTF-8),
// for a player with only a terminal. Its loop reads the steady clock, never waits for a key,
// feeds keys to the controls, runs one engine frame, draws the screen model and sleeps to the
// next 1/60 s deadline, so a menu left alone costs little.
//
// The terminal is given back however the program ends: quitting, Ctrl-C or SIGTERM end the loop
// and restore it the ordinary way; a crash signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// writes the terminal's reset sequence, computed before the game starts, and the saved terminal
// modes straight to the terminal with async-signal-safe calls, then dies of the signal as it
// would have. An ended-by-signal run re-raises its signal after restoring, so the shell sees it.

#include "app/record.hpp"
#include "app/round_review.hpp"
#include "platform/engine.hpp"

#include <functional>
#include <string>

namespace terminal {

struct TerminalOptions {
    bool color = true;      ///< false with --no-color or a non-empty NO_COLOR
    bool bell = false;      ///< ring the terminal bell with each sound (QUILLON_BELL=1)
    bool quiet_log = true;  ///< keep log lines off the screen (they still reach the journal)
    std::string stats_file; ///< where to write frame figures at the end (QUILLON_FRAME_STATS)
    /// The round watch the hint and the review are read from; without one neither is shown.
    const app::RoundWatch* watch = nullptr;
    /// The record the main menu shows; without one every quiz reads as not played yet.
    const app::RecordStore* record = nullptr;
    /// A player that drives the session instead of the keyboard (autoplay): it calls `frame`
    /// once per frame (keys, tick, screen, pacing; false once the player quits) and returns the
    /// exit status.
    std::function<int(const std::function<bool()>& frame)> driver = nullptr;
};

/// The options from the command line's `no_color` and `has_log_file` and the environment.
TerminalOptions options_from_environment(bool no_color, bool has_log_file);

/// Whether the terminal front end can be the natural one here: standard input and output are
/// terminals. (A display that answers comes first: the game asks this only without one.)
bool terminal_is_the_default();

/// Plays in the terminal until the player quits; saves the preferences on the way out.
/// `engine` is set up, with the first scene requested. Returns the exit status.
int run(platform::Engine& engine, const TerminalOptions& options);

} // namespace terminal
