#pragma once
// The countries quiz: twenty general geography questions, each answered by one of five country
// names. Its draw is the one-pool draw it shares with the capitals quiz; only the bank is its
// own. Two-word names are spelled record by record: "Burkina Faso", "South Korea" and
// "Côte d'Ivoire" are one line, while "South\nKorea" and "North\nKorea" break, so one country
// can reach a bubble in two shapes; every text goes out exactly as written.

#include "quiz/one_pool_quiz.hpp"

namespace game {

class CountriesQuiz final : public OnePoolQuiz {
public:
    CountriesQuiz();
    /// Every question text of the bank, in bank order.
    static std::vector<std::string_view> bank_questions();
    /// Every record of the bank, in bank order.
    static std::vector<BankRow> bank_rows();
};

} // namespace game
