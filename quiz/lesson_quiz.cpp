#include "quiz/lesson_quiz.hpp"

#include "platform/config_error.hpp"

namespace game {

void LessonQuiz::use_lesson(std::shared_ptr<const LessonBank> lesson) { lesson_ = std::move(lesson); }

void LessonQuiz::refill_pools() {
    pool_.clear();
    if (lesson_ == nullptr || lesson_->questions.size() < kQuestionsPerRound) {
        throw platform::ConfigError(
            "LessonQuiz has no lesson of seven questions or more to draw from: hand it one with "
            "use_lesson before the draw");
    }
    for (const QuizQuestion& q : lesson_->questions) {
        pool_.push_back(&q);
    }
}

QuizBase::Pick LessonQuiz::pick_for(std::size_t question) {
    // As in the one-pool draw: the seventh pick is the round's last and may stay.
    return {&pool_, question < kQuestionsPerRound};
}

} // namespace game
