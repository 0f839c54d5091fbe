/*
 * Runs the draw of a round for the quizzes derived from this class. A draw refills the pools from
 * the whole bank, then for each question asks the quiz which pool to use, picks a random record
 * from it, stores its answers in that question's field and collects its text. The question list is
 * the return value, while the answers stay behind in the seven fields, so both belong to the same
 * draw only until the next one.
 */
#include "quiz/quiz_base.hpp"

#include "platform/engine.hpp"

namespace game {

namespace {

// Question n's answer list, by question number minus 1: the only thing the seven answer
// operations differ in.
constexpr std::array<TextList QuizBase::*, kQuestionsPerRound> kAnswerLists = {
    &QuizBase::Q1_Answers, &QuizBase::Q2_Answers, &QuizBase::Q3_Answers, &QuizBase::Q4_Answers,
    &QuizBase::Q5_Answers, &QuizBase::Q6_Answers, &QuizBase::Q7_Answers,
};

} // namespace

void QuizBase::on_first_frame() { ensure_bank(); }

void QuizBase::ensure_bank() {
    // A draw may come before the first frame (a quiz added mid-frame, a test): the bank is then
    // built on demand rather than drawing from records that are still unset.
    if (!bank_built_) {
        build_bank();
        // Set only after the build returns, so a build that throws is tried again on the next
        // call.
        bank_built_ = true;
    }
}

// Also brings back the records that an earlier draw erased. The answer fields are left alone.
void QuizBase::Fill_lists() {
    ensure_bank();
    refill_pools();
}

namespace {

using GiveAnswers = void (QuizBase::*)(const std::string&, const std::string&, const std::string&,
                                       const std::string&, const std::string&);
/// GiveMe_The_Answers_Q1 … Q7, in question order.
constexpr std::array<GiveAnswers, kQuestionsPerRound> kGiveAnswers = {
    &QuizBase::GiveMe_The_Answers_Q1, &QuizBase::GiveMe_The_Answers_Q2,
    &QuizBase::GiveMe_The_Answers_Q3, &QuizBase::GiveMe_The_Answers_Q4,
    &QuizBase::GiveMe_The_Answers_Q5, &QuizBase::GiveMe_The_Answers_Q6,
    &QuizBase::GiveMe_The_Answers_Q7,
};

} // namespace

TextList QuizBase::GiveMe_7_Random_Questions() {
    Fill_lists();
    std::vector<std::string> questions;
    questions.reserve(kQuestionsPerRound);
    for (std::size_t n = 1; n <= kQuestionsPerRound; ++n) {
        // A reference to the quiz's own pool, so the erase below is seen by the next pick; with a
        // copy, the same record could come up twice in a round.
        const Pick pick = pick_for(n);
        Pool& pool = *pick.pool;
        // The upper bound is exclusive, so every result is a valid position: a pool of 20 gives 0
        // to 19. The size is read anew for each question because earlier picks may have shrunk the
        // pool.
        const int i = engine().random().range(0, static_cast<int>(pool.size()));
        const auto at = pool.begin() + i;
        // The pool holds pointers, so this refers to the quiz's own record and not to a pool slot.
        const QuizQuestion& record = **at;
        questions.push_back(record.Question);
        // Question n's answers go out through GiveMe_The_Answers_Qn.
        (this->*kGiveAnswers[n - 1])(record.RightAnswer, record.FalseAnswer1, record.FalseAnswer2,
                                     record.FalseAnswer3, record.FalseAnswer4);
        if (pick.leaves_pool) {
            // Later entries move down one place: erasing position 4 of 20 puts the former position
            // 5 there and leaves 19 to draw from. The iterator is still valid because nothing has
            // changed the pool since it was taken.
            pool.erase(at);
        }
    }
    return std::make_shared<const std::vector<std::string>>(std::move(questions));
}

// The question number must be 1 to 7, as it picks the field by position: 3 reads entry 2, which is
// Q3_Answers. Answers are stored in argument order, without shuffling.
void QuizBase::give_answers(std::size_t question, const std::string& answer1,
                            const std::string& answer2, const std::string& answer3,
                            const std::string& answer4, const std::string& answer5) {
    // A new list every time: whoever kept the previous one keeps it as it was.
    this->*kAnswerLists[question - 1] = std::make_shared<const std::vector<std::string>>(
        std::vector<std::string>{answer1, answer2, answer3, answer4, answer5});
}

void QuizBase::GiveMe_The_Answers_Q1(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(1, answer1, answer2, answer3, answer4, answer5);
}
void QuizBase::GiveMe_The_Answers_Q2(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(2, answer1, answer2, answer3, answer4, answer5);
}
void QuizBase::GiveMe_The_Answers_Q3(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(3, answer1, answer2, answer3, answer4, answer5);
}
void QuizBase::GiveMe_The_Answers_Q4(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(4, answer1, answer2, answer3, answer4, answer5);
}
void QuizBase::GiveMe_The_Answers_Q5(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(5, answer1, answer2, answer3, answer4, answer5);
}
void QuizBase::GiveMe_The_Answers_Q6(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(6, answer1, answer2, answer3, answer4, answer5);
}
void QuizBase::GiveMe_The_Answers_Q7(const std::string& answer1, const std::string& answer2,
                                     const std::string& answer3, const std::string& answer4,
                                     const std::string& answer5) {
    give_answers(7, answer1, answer2, answer3, answer4, answer5);
}

std::span<const platform::Operation> QuizBase::operations() const {
    // Static, because the returned span only points at the table and must stay valid after the
    // call.
    static constexpr platform::Operation kOperations[] = {
        platform::op<&QuizBase::Fill_lists>("Fill_lists"),
    };
    return kOperations;
}

} // namespace game
