#pragma once
// Headless play: whole rounds played the way a player would, by pressing the scene's own buttons
// and tapping bubbles, and letting the game run between them (the cinematic, the reaction). It
// knows the classroom only by the names of its objects, never by its components, so a round it
// plays is a round a player could have played.

#include "app/model/host.hpp"
#include "platform/engine.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

/// Lesson: the first of the teachers' lessons on the lesson list ("More lessons", its first row).
enum class QuizChoice { Math, Capitals, Countries, Cycle, Lesson };
enum class AnswerChoice { Right, Wrong, Random };

struct AutoplayOptions {
    int rounds = 1;
    QuizChoice quiz = QuizChoice::Cycle;
    AnswerChoice answers = AnswerChoice::Random;
    std::uint64_t seed = 0; ///< for the random answers; the game's draws use the engine's source
    /// After every this many rounds, go to the rewards screen instead of restarting: choose the
    /// next character in turn, spring its jump scare, wait for the way back to the rewards
    /// screen and return to the classroom by its back button. 0: never.
    int rewards_every = 2;
    /// The frames are a screen's, of the time they really take: the player watches and reads
    /// for so many seconds of the clock, not so many frames of 1/60 s.
    bool paced = false;
};

struct RoundSummary {
    int round = 0; ///< from 1
    std::string quiz;
    int score = 0;
    int mistakes = 0;
    bool win = false;
};

/// "round 1: math, score 5/7, mistakes 2, win"
std::string format_summary(const RoundSummary& s);

/// A step that did not come: the scene never showed what the player waits for.
class AutoplayStuck : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The autoplayer as an input source: before each frame it looks at the model and gives the
/// commands a player would (presses and taps, marked as the computer's). poll() throws
/// AutoplayStuck when the scene never shows what it waits for, and says false once every round
/// is played.
class AutoplaySource final : public InputSource {
public:
    AutoplaySource(platform::Engine& engine, AutoplayOptions options,
                   std::function<void(const RoundSummary&)> on_round = {});
    ~AutoplaySource() override;
    bool poll(Host& host) override;
    const std::vector<RoundSummary>& rounds() const { return rounds_; }

private:
    struct Playing;
    AutoplayOptions options_;
    std::function<void(const RoundSummary&)> on_round_;
    std::vector<RoundSummary> rounds_;
    std::unique_ptr<Playing> playing_;
};

/// Plays `options.rounds` rounds from the classroom's main menu in frames of 1/60 s with nobody
/// watching (a headless host), calling `on_round` after each. Between rounds it restarts the classroom, except after every `rewards_every`-th round,
/// when it goes round the rewards screen and its jump scare back to the classroom (that round
/// may be the last).
std::vector<RoundSummary> autoplay(platform::Engine& engine, const AutoplayOptions& options,
                                   const std::function<void(const RoundSummary&)>& on_round = {});

} // namespace app
