#pragma once
// What the three quizzes share: the seven answer fields, the seven answer operations and the
// draw of a round.
//
// A round is always seven picks, one per question in question order, each a uniform position in
// a pool of records that the quiz refills from its whole bank at the start of the draw. The
// quizzes differ only in which pool question n picks from and whether that pick then leaves the
// pool (Math keeps its three tiers in three pools; Capitals and Countries have one). So the draw
// is written once here, over a `Pick` that each quiz answers from a small table of its own.

#include "platform/component.hpp"
#include "quiz/question.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// Questions in a round.
inline constexpr std::size_t kQuestionsPerRound = 7;
/// Answers per question: the right one and four false ones.
inline constexpr std::size_t kAnswersPerQuestion = 5;

/// The six texts of one record as the bank tables spell them, in the record's field order.
struct BankRow {
    std::string_view question;
    std::string_view right_answer;
    std::string_view false_answer1;
    std::string_view false_answer2;
    std::string_view false_answer3;
    std::string_view false_answer4;
};

/// The question texts of `rows`, in row order: what a quiz hands out as `bank_questions()`.
template <std::size_t... N>
std::vector<std::string_view> question_texts(const std::array<BankRow, N>&... rows) {
    std::vector<std::string_view> out;
    out.reserve((N + ...));
    (..., [&](const auto& table) {
        for (const BankRow& row : table) {
            out.push_back(row.question);
        }
    }(rows));
    return out;
}

/// Every row of `rows`, in row order: what a quiz hands out as `bank_rows()`.
template <std::size_t... N>
std::vector<BankRow> rows_of(const std::array<BankRow, N>&... rows) {
    std::vector<BankRow> out;
    (..., out.insert(out.end(), rows.begin(), rows.end()));
    return out;
}

class QuizBase : public platform::Component {
public:
    // The five answers of questions 1 to 7 of the last draw, right answer first. Each draw puts
    // new lists here; null until the first draw.
    TextList Q1_Answers;
    TextList Q2_Answers;
    TextList Q3_Answers;
    TextList Q4_Answers;
    TextList Q5_Answers;
    TextList Q6_Answers;
    TextList Q7_Answers;

    /// Puts the whole bank, in bank order, into new pools. Builds the bank first when the draw
    /// comes before the quiz's first frame, so a pool is never filled from unset records.
    void Fill_lists();

    /// Draws a round from the whole bank: returns a new list of the seven question texts in
    /// question order, and has replaced Q1_Answers … Q7_Answers with new lists for the same
    /// questions. No record is drawn twice in one round. Uses seven integer draws of the
    /// engine's random source, one per question.
    TextList GiveMe_7_Random_Questions();

    /// Replaces Qn_Answers with a new list of the five answers in argument order.
    void GiveMe_The_Answers_Q1(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);
    void GiveMe_The_Answers_Q2(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);
    void GiveMe_The_Answers_Q3(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);
    void GiveMe_The_Answers_Q4(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);
    void GiveMe_The_Answers_Q5(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);
    void GiveMe_The_Answers_Q6(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);
    void GiveMe_The_Answers_Q7(const std::string& answer1, const std::string& answer2,
                               const std::string& answer3, const std::string& answer4,
                               const std::string& answer5);

    /// Scenes may bind `Fill_lists`; the other operations take arguments or give results.
    std::span<const platform::Operation> operations() const override;

protected:
    /// The records still available during a draw; they point into the quiz's own records.
    using Pool = std::vector<const QuizQuestion*>;

    /// Where one question of a round is picked from.
    struct Pick {
        Pool* pool;
        bool leaves_pool; ///< the picked record is removed before the next question
    };

    /// Builds the bank, once, before the classroom's first frame.
    void on_first_frame() override;

    /// Sets each record of `records` from the row at the same position of `rows`.
    template <class Quiz, std::size_t N>
    static void fill_records(Quiz& quiz, const std::array<QuizQuestion Quiz::*, N>& records,
                             const std::array<BankRow, N>& rows);
    /// A new pool holding `records`, in that order.
    template <class Quiz, std::size_t N>
    static Pool pool_of(const Quiz& quiz, const std::array<QuizQuestion Quiz::*, N>& records);

private:
    /// Sets every record of the bank from the quiz's table.
    virtual void build_bank() = 0;
    /// Replaces every pool with a new one that holds its whole share of the bank.
    virtual void refill_pools() = 0;
    /// The pool of question `question` (1 to 7) and whether its pick leaves that pool.
    virtual Pick pick_for(std::size_t question) = 0;

    void ensure_bank();
    /// The one routine behind GiveMe_The_Answers_Q1 … Q7; `question` is 1 to 7.
    void give_answers(std::size_t question, const std::string& answer1, const std::string& answer2,
                      const std::string& answer3, const std::string& answer4,
                      const std::string& answer5);

    bool bank_built_ = false;
};

template <class Quiz, std::size_t N>
void QuizBase::fill_records(Quiz& quiz, const std::array<QuizQuestion Quiz::*, N>& records,
                            const std::array<BankRow, N>& rows) {
    for (std::size_t i = 0; i < N; ++i) {
        QuizQuestion& record = quiz.*records[i];
        const BankRow& row = rows[i];
        record.Question = row.question;
        record.RightAnswer = row.right_answer;
        record.FalseAnswer1 = row.false_answer1;
        record.FalseAnswer2 = row.false_answer2;
        record.FalseAnswer3 = row.false_answer3;
        record.FalseAnswer4 = row.false_answer4;
    }
}

template <class Quiz, std::size_t N>
QuizBase::Pool QuizBase::pool_of(const Quiz& quiz,
                                 const std::array<QuizQuestion Quiz::*, N>& records) {
    Pool pool;
    pool.reserve(N);
    for (QuizQuestion Quiz::*record : records) {
        pool.push_back(&(quiz.*record));
    }
    return pool;
}

} // namespace game
