#pragma once
// The math quiz: 45 arithmetic questions in three tiers, twenty easy (sums and differences),
// twenty medium (products and quotients) and five hard (four numbers with a product in the
// middle). A round asks three easy, then three medium, then one hard question.
//
// Each tier has its own pool, and a pick leaves its pool only when that pool is drawn from again
// in the round: after questions 1, 2, 4 and 5, never after 3, 6 or 7. The random source is
// therefore asked for [0, 20), [0, 19), [0, 18) twice over and then [0, 5).

#include "quiz/quiz_base.hpp"

namespace game {

class MathQuiz final : public QuizBase {
public:
    /// Every question text of the bank, easy then medium then hard, in bank order.
    static std::vector<std::string_view> bank_questions();
    /// Every record of the bank, easy then medium then hard, in bank order.
    static std::vector<BankRow> bank_rows();

private:
    MathQuestion q1, q2, q3, q4, q5, q6, q7, q8, q9, q10, q11, q12, q13, q14, q15, q16, q17, q18,
        q19, q20;
    MathQuestion mq1, mq2, mq3, mq4, mq5, mq6, mq7, mq8, mq9, mq10, mq11, mq12, mq13, mq14, mq15,
        mq16, mq17, mq18, mq19, mq20;
    MathQuestion hq1, hq2, hq3, hq4, hq5;

    Pool _MathQuestions_Easy;
    Pool _MathQuestions_Medium;
    Pool _MathQuestions_Hard;

    // The records of each tier in bank order (defined beside the bank tables).
    static const std::array<MathQuestion MathQuiz::*, 20> kEasyRecords;
    static const std::array<MathQuestion MathQuiz::*, 20> kMediumRecords;
    static const std::array<MathQuestion MathQuiz::*, 5> kHardRecords;

    void build_bank() override;
    void refill_pools() override;
    Pick pick_for(std::size_t question) override;
};

} // namespace game
