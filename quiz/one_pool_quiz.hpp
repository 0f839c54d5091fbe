#pragma once
// The draw that the capitals and countries quizzes share: twenty records in one pool, seven
// picks, each pick leaving the pool except the last. The random source is therefore asked for
// [0, 20), [0, 19) … [0, 14), one range per question.
//
// The two quizzes differ only by their bank table, which each hands to this class when it is
// made; the records, the pool and the draw live here once.

#include "quiz/quiz_base.hpp"

namespace game {

/// Records in a one-pool bank.
inline constexpr std::size_t kOnePoolBankSize = 20;

class OnePoolQuiz : public QuizBase {
public:
    using Bank = std::array<BankRow, kOnePoolBankSize>;

protected:
    /// `bank` is the quiz's table, in record order q1 … q20; it must outlive the quiz.
    explicit OnePoolQuiz(const Bank& bank) : bank_(&bank) {}

private:
    QuizQuestion q1, q2, q3, q4, q5, q6, q7, q8, q9, q10, q11, q12, q13, q14, q15, q16, q17, q18,
        q19, q20;

    Pool _GeographyQuestions;

    // The records q1 … q20 in bank order.
    static const std::array<QuizQuestion OnePoolQuiz::*, kOnePoolBankSize> kRecords;

    void build_bank() override;
    void refill_pools() override;
    Pick pick_for(std::size_t question) override;

    const Bank* bank_;
};

} // namespace game
