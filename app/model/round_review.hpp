#pragma once
// What a player learns from a round, kept by the front ends beside the game: the right answer
// after a miss (the hint), and the seven questions gone over at the end (the review). The game
// itself keeps neither; a `RoundWatch` listens to the journal of effects and, at the moments
// that matter, reads the classroom through the handles its controller was given in the scene.
// It never writes to the scene or the journal, so the round plays and journals exactly as it
// would without it.
//
// The moments, all on the engine's clock:
//
//   scene loaded       the classroom's lists are resolved once; a round in progress is dropped
//   bubbles activated  question N's five bubbles are revealed: its answer time starts
//   bubble tapped      question N is answered: a review row; on a miss the hint goes up
//   skip panel reset   the skip: the hint comes down
//   seventh answer     the round is over: `on_round_end` is told, the round is kept as the last
//
// The moments are matched to the classroom's objects by id, never by name: another object that
// happens to share a bubble's or a panel's name is not that bubble or panel. The round's quiz is
// the one the classroom's controller drew it from.
//
// A bubble is judged the way the game judges it, by its tag at the tap, so the hint is always the
// bubble tagged right (scenes::tags::kRightAnswer), wherever the fill put it.

#include "app/model/classroom_board.hpp"
#include "scenes/player_choices.hpp"
#include "platform/engine.hpp"
#include "platform/handle.hpp"
#include "quiz/quiz_base.hpp"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {
class Gmanager;
}

namespace app {

/// One answered question of a round.
struct ReviewRow {
    int number = 0;        ///< 1 to 7
    std::string question;  ///< as the question panel showed it
    std::string given;     ///< the answer on the tapped bubble
    std::string right;     ///< the answer on the bubble tagged right
    bool correct = false;  ///< the tapped bubble was the one tagged right
    double seconds = 0;    ///< engine time from the bubbles' reveal to the tap
    std::string note{};    ///< a teacher's note on the question, "" for none

    friend bool operator==(const ReviewRow&, const ReviewRow&) = default;
};

/// A whole round, as its review screen and the record see it.
struct RoundReview {
    std::string quiz;            ///< the quiz chosen: "math", "capitals", "countries" or a lesson's
    std::vector<ReviewRow> rows; ///< seven, in question order
    std::string title{};         ///< a teacher's lesson's title, "" for a built-in quiz

    /// Right answers.
    int score() const;
    /// Whether the game counts the round as won (enough right answers).
    bool won() const;
};

/// The bubble to mark after a miss. The game hides the question's bubbles at the tap, so a view
/// that shows the mark draws the row itself: everything it needs is here.
struct Hint {
    int question = 0;   ///< 1 to 7
    int bubble = 0;     ///< 1 to 5: the bubble's place in its question's group
    platform::Handle<platform::GameObject> object; ///< the bubble tagged right
    std::string answer; ///< the right answer, as that bubble shows it
    int tapped = 0;     ///< 1 to 5: the bubble the player tapped
    std::array<std::string, 5> row; ///< what the five bubbles show, in their order
};

struct RoundWatchOptions {
    bool hints = true; ///< false: hinted_bubble() never names a bubble (--no-hints)
    /// The player's choices: when given, their `hints` at each miss decides instead of `hints`,
    /// so turning hints off in the settings panel holds from the next miss on.
    std::shared_ptr<const scenes::ChoicesBox> choices{};
};

class RoundWatch {
public:
    /// Starts listening to `engine`'s journal; stops when destroyed. `engine` must outlive it.
    explicit RoundWatch(platform::Engine& engine, RoundWatchOptions options = {});
    ~RoundWatch();
    RoundWatch(const RoundWatch&) = delete;
    RoundWatch& operator=(const RoundWatch&) = delete;

    /// The bubble that carried the right answer of the question just missed, from the miss to
    /// the skip (after the seventh question, until the classroom is left); nullopt otherwise,
    /// and always with hints off.
    const std::optional<Hint>& hinted_bubble() const { return hint_; }

    /// The answered questions of the round in progress, in the order they were answered.
    const std::vector<ReviewRow>& rows() const { return rows_; }

    /// The last round that was played to its end, in this scene or an earlier one; null before
    /// the first. It stays through restarts, so an end panel can always show its round.
    const RoundReview* last_round() const { return last_ ? &*last_ : nullptr; }

    /// Adds a callback, called once per round at the seventh answer, before the game reacts to
    /// it; callbacks run in the order they were added.
    void on_round_end(std::function<void(const RoundReview&)> callback) {
        on_round_end_.push_back(std::move(callback));
    }

private:
    static constexpr std::size_t kQuestions = game::kQuestionsPerRound;
    static constexpr std::size_t kBubbles = game::kAnswersPerQuestion;

    void heard(const platform::Effect& effect);
    void scene_loaded();
    void bubbles_revealed(platform::ObjectId group, double time);
    void bubble_tapped(platform::ObjectId bubble, double time);
    void round_ended();

    platform::Engine& engine_;
    RoundWatchOptions options_;
    platform::Journal::ListenerId listener_ = 0;

    ClassroomBoard board_; // read once per scene load; empty outside the classroom

    std::array<std::optional<double>, kQuestions> revealed_at_{};
    std::vector<ReviewRow> rows_;
    std::optional<Hint> hint_;
    std::optional<RoundReview> last_;
    std::vector<std::function<void(const RoundReview&)>> on_round_end_;
};

/// What a review calls the round's quiz: a lesson's title, or the quiz's name capitalised
/// ("Capitals"), or "Quiz" when none was chosen.
std::string review_title(const RoundReview& round);

/// One line of `--review`, indented by two spaces:
/// `  question 3: wrong, 1.52 s, "5 - 2 =" answered "4", right answer "3"`
std::string format_review_row(const ReviewRow& row);

} // namespace app
