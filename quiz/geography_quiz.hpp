#pragma once
// The capitals quiz: twenty capital cities, each asking for its country, with five country
// names as answers. Its draw is the one-pool draw it shares with the countries quiz; only the
// bank is its own. A name that does not fit one line of an answer bubble holds a line break
// ("Czech\nRepublic"), and the break is part of the text handed out.

#include "quiz/one_pool_quiz.hpp"

namespace game {

class GeographyQuiz final : public OnePoolQuiz {
public:
    GeographyQuiz();
    /// Every question text of the bank, in bank order.
    static std::vector<std::string_view> bank_questions();
    /// Every record of the bank, in bank order.
    static std::vector<BankRow> bank_rows();
};

} // namespace game
