#pragma once
// The classroom's own lists, as the scene assigned them to its controller, read once a scene
// load: the one place the answer bubbles are found (and the panels the frame's moments are read
// from). The game judges the bubbles of these lists, so whatever reads a round (the frame model,
// the round watch) reads these, and never searches the scene by name.
//
// A short list leaves its questions out rather than guessed; outside the classroom the board is
// empty, but for the jump scare's panel in the jump scare's own scene.

#include "platform/engine.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"

#include <array>
#include <memory>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace game {
class Gmanager;
struct LessonBank;
} // namespace game

namespace app {

/// What the record names a teacher's lesson by: "lesson:" and the file it was read from.
inline constexpr std::string_view kLessonQuizPrefix = "lesson:";
inline std::string lesson_quiz_name(std::string_view file) {
    return std::string(kLessonQuizPrefix) + std::string(file);
}
/// The lesson file of a quiz name lesson_quiz_name made, or "" for a built-in quiz's name.
inline std::string_view lesson_file_of(std::string_view quiz) {
    return quiz.starts_with(kLessonQuizPrefix) ? quiz.substr(kLessonQuizPrefix.size())
                                               : std::string_view{};
}

struct ClassroomBoard {
    static constexpr std::size_t kQuestions = 7;
    static constexpr std::size_t kBubbles = 5;
    using Object = platform::Handle<platform::GameObject>;

    platform::Handle<game::Gmanager> gmanager;
    std::array<Object, kQuestions> groups{};          ///< each question's group of bubbles
    std::array<Object, kQuestions> question_panels{}; ///< each question's panel
    std::array<std::array<Object, kBubbles>, kQuestions> bubbles{};
    Object menu_panel, lesson_panel, skip_panel, win_panel, game_over_panel;
    Object score_label, final_score; ///< the running score and the win panel's final score
    Object verdict_badge;            ///< the badge every bubble shows its verdict on
    std::shared_ptr<const platform::Sprite> tick, cross; ///< the badge's two marks
    Object scare_panel; ///< the jump scare's panel, in its own scene
    Object scare_face;  ///< the face on it that lunges at the player
    bool scare_gentle = false; ///< the panel is gentle mode's: its face waves hello instead

    /// The board of the scene on show.
    static ClassroomBoard read(const platform::Engine& engine);

    /// Question and place (both from 0) of the bubble with this id.
    std::optional<std::pair<std::size_t, std::size_t>> find_bubble(platform::ObjectId id) const;
    /// The question (from 0) whose group has this id.
    std::optional<std::size_t> find_group(platform::ObjectId id) const;
    /// The name the record keeps the round's quiz under ("math", "capitals", "countries", or
    /// "lesson:" and the lesson's file), from the quiz the classroom drew its questions from;
    /// "" before one is chosen.
    std::string quiz() const;
    /// The teacher's lesson the round was drawn from, or null for a built-in quiz.
    const game::LessonBank* lesson() const;
};

/// What a bubble shows: the 3D text of its answer (its first child), or "" when it has none.
std::string shown_answer(const platform::GameObject& bubble);

} // namespace app
