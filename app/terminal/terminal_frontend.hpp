#pragma once
// The terminal front end: the game full screen on ncurses (the wide-character build, in UTF-8),
// for a player with only a terminal. It is a host: start() takes the terminal, each frame()
// reads the keys waiting (never waits for one) and gives what they ask to the input router, runs
// one engine frame, draws the frame's model and sleeps to the next 1/60 s deadline, so a menu
// left alone costs little; stop() gives the terminal back. An input source (autoplay) plays
// through the same router, asked before each frame.
//
// The terminal is given back however the program ends: quitting, Ctrl-C or SIGTERM end the loop
// and restore it the ordinary way; a crash signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL)
// writes the terminal's reset sequence, computed before the game starts, and the saved terminal
// modes straight to the terminal with async-signal-safe calls, then dies of the signal as it
// would have. An ended-by-signal run re-raises its signal after restoring, so the shell sees it.

#include "app/class_mode/class_view.hpp"
#include "app/model/host.hpp"
#include "app/model/record.hpp"
#include "app/model/round_review.hpp"
#include "platform/engine.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace terminal {

/// The time the terminal's loop reads and waits on: the steady clock and a real sleep, unless a
/// test gives a made-up one that moves only when the loop waits.
class LoopClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~LoopClock() = default;
    virtual Clock::time_point now() = 0;
    /// Returns at `deadline` (the next frame's), or at once when it has passed.
    virtual void wait_until(Clock::time_point deadline) = 0;
};

} // namespace terminal

namespace app {
class ChoicesKeeper;
}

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
    /// The player's choices in force, shown in each frame's model; null: the defaults.
    const scenes::ChoicesBox* choices = nullptr;
    /// Told the engine's time each frame, so that what the player changes is saved at a calm
    /// moment; null: nothing is kept.
    app::ChoicesKeeper* keeper = nullptr;
    /// Something that plays for the player (autoplay): asked before each frame, it gives its
    /// commands to the host's router beside the keyboard's. What it throws comes out of run()
    /// once the terminal is given back. Not owned.
    app::InputSource* source = nullptr;
    /// The terminal to play in, a device path; "" for standard input and output, or /dev/tty
    /// when either is redirected.
    std::string device;
    /// The loop's clock; the steady clock when null. Not owned.
    LoopClock* clock = nullptr;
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
};

/// The options from the command line's `no_color` and `has_log_file` and the environment.
TerminalOptions options_from_environment(bool no_color, bool has_log_file);

/// Whether the terminal front end can be the natural one here: standard input and output are
/// terminals. (A display that answers comes first: the game asks this only without one.)
bool terminal_is_the_default();

/// The terminal as a host of the game. Between start() and stop() the terminal is the game's:
/// curses has it, Ctrl-C, SIGTERM and SIGHUP end the run at the next frame, and a crash signal
/// gives the terminal back before the process dies of it.
class TerminalHost final : public app::Host {
public:
    /// `engine` is set up, with the first scene requested; it and the options' watch, record and
    /// clock outlive the host.
    TerminalHost(platform::Engine& engine, TerminalOptions options);
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    /// The locale, the signal handlers, the curses session and the first screen; false when
    /// there is no terminal to play in (stop() then says why and gives 2).
    bool start() override;
    /// A command for the host's input router (an input source's), decided against the model of
    /// the frame on show as the keyboard's are.
    void event(const app::Command& command) override;
    /// The keys waiting (as commands for the router), the engine's tick (held while the terminal
    /// is too small), the bell, the screen and the wait for the next frame; false once the
    /// player has quit, a stop signal came or the game failed.
    bool frame() override;
    /// The terminal given back, the preferences saved, the figures written; a run ended by a
    /// stop signal then dies of it. The exit status: 2 when the terminal could not be used or
    /// the game failed, else 0.
    int stop() override;
    const app::FrameModel& model() const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

/// Plays in the terminal until the player quits (or the options' input source has played);
/// saves the preferences on the way out. `engine` is set up, with the first scene requested. Returns the
/// exit status.
int run(platform::Engine& engine, const TerminalOptions& options);

} // namespace terminal
