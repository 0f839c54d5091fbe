#pragma once
// A teacher's lesson as a quiz: the questions of a lesson file in one pool, drawn as the capitals
// are, seven picks each leaving the pool. The random source is asked for [0, n), [0, n − 1) …
// [0, n − 6) for a lesson of n questions: the same steps as a built-in quiz of n records.
//
// The lesson is handed over whole before its draw (the classroom's lesson list does it) and kept
// by shared ownership: the round's lists point at texts nobody changes afterwards.

#include "quiz/quiz_base.hpp"

#include <memory>
#include <string>
#include <vector>

namespace game {

/// One lesson as the classroom offers it: its title, the file it was read from, its questions
/// in file order and each question's note ("" for none), by the same index.
struct LessonBank {
    std::string title;
    std::string file;
    std::vector<QuizQuestion> questions;
    std::vector<std::string> notes;
};

using LessonBanks = std::shared_ptr<const std::vector<std::shared_ptr<const LessonBank>>>;

class LessonQuiz final : public QuizBase {
public:
    /// Plays `lesson` from the next draw on. It holds at least kQuestionsPerRound questions,
    /// all different (the lesson check sees to that).
    void use_lesson(std::shared_ptr<const LessonBank> lesson);
    /// The lesson of the next or last draw, or null before one is handed over.
    const LessonBank* lesson() const { return lesson_.get(); }

private:
    void build_bank() override {}
    void refill_pools() override;
    Pick pick_for(std::size_t question) override;

    std::shared_ptr<const LessonBank> lesson_;
    Pool pool_;
};

} // namespace game
