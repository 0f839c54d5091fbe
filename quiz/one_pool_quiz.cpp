#include "quiz/one_pool_quiz.hpp"

namespace game {

const std::array<QuizQuestion OnePoolQuiz::*, kOnePoolBankSize> OnePoolQuiz::kRecords = {
    &OnePoolQuiz::q1,  &OnePoolQuiz::q2,  &OnePoolQuiz::q3,  &OnePoolQuiz::q4,
    &OnePoolQuiz::q5,  &OnePoolQuiz::q6,  &OnePoolQuiz::q7,  &OnePoolQuiz::q8,
    &OnePoolQuiz::q9,  &OnePoolQuiz::q10, &OnePoolQuiz::q11, &OnePoolQuiz::q12,
    &OnePoolQuiz::q13, &OnePoolQuiz::q14, &OnePoolQuiz::q15, &OnePoolQuiz::q16,
    &OnePoolQuiz::q17, &OnePoolQuiz::q18, &OnePoolQuiz::q19, &OnePoolQuiz::q20,
};

void OnePoolQuiz::build_bank() { fill_records(*this, kRecords, *bank_); }

void OnePoolQuiz::refill_pools() { _GeographyQuestions = pool_of(*this, kRecords); }

QuizBase::Pick OnePoolQuiz::pick_for(std::size_t question) {
    // The seventh pick is the last of the round, so it may stay in the pool.
    return {&_GeographyQuestions, question < kQuestionsPerRound};
}

} // namespace game
