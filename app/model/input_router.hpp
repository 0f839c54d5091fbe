#pragma once
// The one way in: every command, whoever gave it, is decided here against the model of the last
// frame, with one rule of precedence. What is on top takes it:
//
//   1. Quit always goes through.
//   2. The host's share sheet, while it shows: a tap anywhere, Back or DismissShare puts it
//      away; nothing else reaches what is under it.
//   3. The round review, while open: Back or CloseReview closes it; nothing else reaches the end
//      panel behind it.
//   4. The host's hold (the window's moment after an interstitial): the player's commands are
//      dropped. The computer's (autoplay, a class's votes) are never held.
//   5. The game: OpenReview opens the review where the end panel offers it; Press presses a
//      button, Tap and AnswerKey tap a bubble (the engine's UI rule still drops a tap the UI
//      covers), TapScreen is the engine's pick, Back presses the game's pause key or a panel's
//      Back button, whichever is drawn on top. A teacher's control of a class (ClassEndWait,
//      ClassEnd) is Taken for the class's round, which the host hands it to. No pupil can give
//      one: a class's network only joins and answers.
//
// Presses and taps go through the engine's input queues, delivered in the next frame's input
// phase, exactly as the engine's own press and tap would.
//
// The pause panel's "Restart lesson" is the classroom loaded again and then the presses a player
// would make to play the same lesson: Start, and the lesson's button (for a teacher's lesson,
// "More lessons", the pages up to its row, and the row). The router makes them itself, each on the
// first frame its button is on show at full size and nothing of the host's is on top, so the game
// journals the same steps as when a player presses them.

#include "app/model/command.hpp"
#include "app/model/frame_model.hpp"
#include "platform/engine.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace app {

/// What the host has over the game now.
struct HostLayers {
    bool share_showing = false; ///< its share sheet is up
    bool holding = false;       ///< it holds its player's hands for a moment
};

class InputRouter {
public:
    enum class Result : std::uint8_t {
        Taken,          ///< it did what it asks
        Dropped,        ///< something on top took it, or there was nothing to do
        ShareDismissed, ///< the host puts its share sheet away
        Quit,           ///< the host ends the run
    };

    explicit InputRouter(platform::Engine& engine) : engine_(engine) {}

    Result give(const Command& command, const FrameModel& model, HostLayers host = {});

    /// The router's own presses, once before each tick, against the model of the last frame:
    /// the next step of a "Restart lesson" where its button has come.
    void frame(const FrameModel& model, HostLayers host = {});

    /// Whether a "Restart lesson" still has presses to make.
    bool restarting_lesson() const { return !replay_.empty(); }

    /// Whether the round review is open. It closes by itself once the model no longer offers it
    /// (the end panel has gone).
    bool review_open() const { return review_open_; }
    /// Where the frame model reads whether the review is open.
    const bool* review_state() const { return &review_open_; }

private:
    Result to_game(const Command& command, const FrameModel& model);
    /// After a press of "Restart lesson": the buttons to press, by name, once the reload is in.
    void plan_replay(const FrameModel& model);

    platform::Engine& engine_;
    bool review_open_ = false;
    std::vector<std::string> replay_; ///< the buttons still to press, in order
    std::uint64_t replay_after_ = 0;  ///< the scene loads counted when it was asked for
    std::uint64_t replay_asked_ = 0;  ///< the engine's frame it was asked for in
};

/// The game's pause key and a panel's back key: Back presses the topmost visible button that
/// answers to either (the pause button in a round, its Resume on the pause panel, the lesson
/// panel's and the rewards screen's Back).
inline constexpr char kPauseKey = 'p';
inline constexpr char kBackKey = 'b';

} // namespace app
