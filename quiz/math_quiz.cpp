#include "quiz/math_quiz.hpp"

namespace game {

namespace {

// The bank, in the order the records are built and pooled. "12 / 3 = " and "9 / 3 = " end with a
// space as shown on the board; the hard answers take the product before the sum and difference.

constexpr std::array<BankRow, 20> kEasyBank = {{
    /* q1   */ {"1 + 2 =", "3", "2", "-1", "4", "1"},
    /* q2   */ {"2 + 4 =", "6", "5", "8", "7", "0"},
    /* q3   */ {"6 + 7 =", "13", "12", "11", "14", "10"},
    /* q4   */ {"5 + 3 =", "8", "9", "13", "7", "12"},
    /* q5   */ {"4 + 8 =", "12", "14", "13", "18", "20"},
    /* q6   */ {"3 + 2 =", "5", "7", "4", "6", "9"},
    /* q7   */ {"7 - 2 =", "5", "9", "12", "10", "6"},
    /* q8   */ {"9 - 5 =", "4", "3", "5", "6", "12"},
    /* q9   */ {"12 - 4 =", "8", "10", "7", "16", "9"},
    /* q10  */ {"8 + 8 =", "16", "14", "36", "12", "13"},
    /* q11  */ {"10 - 5 =", "5", "15", "10", "25", "20"},
    /* q12  */ {"8 - 6 =", "2", "4", "6", "7", "5"},
    /* q13  */ {"9 - 8 =", "1", "-1", "18", "19", "98"},
    /* q14  */ {"9 - 4 =", "5", "6", "7", "3", "1"},
    /* q15  */ {"5 - 2 =", "3", "2", "4", "5", "7"},
    /* q16  */ {"6 - 4 =", "2", "4", "3", "1", "6"},
    /* q17  */ {"4 - 1 =", "3", "4", "2", "1", "5"},
    /* q18  */ {"8 + 7 =", "15", "14", "13", "12", "16"},
    /* q19  */ {"9 + 9 =", "18", "19", "20", "17", "99"},
    /* q20  */ {"5 + 6 =", "11", "56", "12", "13", "14"},
}};

constexpr std::array<BankRow, 20> kMediumBank = {{
    /* mq1  */ {"6 x 7 =", "42", "41", "43", "35", "36"},
    /* mq2  */ {"5 x 8 =", "40", "45", "35", "30", "46"},
    /* mq3  */ {"9 x 2 =", "18", "36", "20", "19", "32"},
    /* mq4  */ {"3 x 3 =", "9", "18", "7", "6", "33"},
    /* mq5  */ {"4 x 9 =", "36", "34", "44", "14", "56"},
    /* mq6  */ {"4 x 4 =", "16", "8", "64", "18", "20"},
    /* mq7  */ {"7 x 5 =", "35", "30", "45", "50", "55"},
    /* mq8  */ {"8 x 6 =", "48", "50", "52", "14", "18"},
    /* mq9  */ {"7 x 7 =", "49", "59", "69", "79", "39"},
    /* mq10 */ {"5 x 5 =", "25", "15", "30", "20", "35"},
    /* mq11 */ {"4 / 2 =", "2", "4", "12", "3", "5"},
    /* mq12 */ {"3 / 3 =", "1", "3", "33", "13", "2"},
    /* mq13 */ {"12 / 3 = ", "4", "5", "6", "7", "8"},
    /* mq14 */ {"25 / 5 =", "5", "15", "20", "25", "4"},
    /* mq15 */ {"21 / 7 =", "3", "7", "14", "4", "6"},
    /* mq16 */ {"14 / 2 =", "7", "2", "8", "14", "1"},
    /* mq17 */ {"18 / 3 =", "6", "7", "9", "8", "12"},
    /* mq18 */ {"9 / 3 = ", "3", "4", "21", "12", "2"},
    /* mq19 */ {"20 / 2 =", "10", "5", "22", "8", "7"},
    /* mq20 */ {"36 / 6 =", "6", "12", "24", "8", "9"},
}};

constexpr std::array<BankRow, 5> kHardBank = {{
    /* hq1  */ {"1 + 5 x 6 - 2 =", "29", "34", "21", "28", "33"},
    /* hq2  */ {"2 + 7 x 4 - 3 =", "27", "53", "35", "9", "10"},
    /* hq3  */ {"3 + 4 x 2 - 6 =", "5", "8", "-13", "13", "-8"},
    /* hq4  */ {"5 + 3 x 3 - 1 =", "13", "23", "32", "11", "12"},
    /* hq5  */ {"1 + 8 x 3 - 7 =", "18", "20", "10", "-31", "24"},
}};

} // namespace

const std::array<MathQuestion MathQuiz::*, 20> MathQuiz::kEasyRecords = {
    &MathQuiz::q1, &MathQuiz::q2, &MathQuiz::q3, &MathQuiz::q4, &MathQuiz::q5, &MathQuiz::q6,
    &MathQuiz::q7, &MathQuiz::q8, &MathQuiz::q9, &MathQuiz::q10, &MathQuiz::q11, &MathQuiz::q12,
    &MathQuiz::q13, &MathQuiz::q14, &MathQuiz::q15, &MathQuiz::q16, &MathQuiz::q17,
    &MathQuiz::q18, &MathQuiz::q19, &MathQuiz::q20,
};
const std::array<MathQuestion MathQuiz::*, 20> MathQuiz::kMediumRecords = {
    &MathQuiz::mq1, &MathQuiz::mq2, &MathQuiz::mq3, &MathQuiz::mq4, &MathQuiz::mq5,
    &MathQuiz::mq6, &MathQuiz::mq7, &MathQuiz::mq8, &MathQuiz::mq9, &MathQuiz::mq10,
    &MathQuiz::mq11, &MathQuiz::mq12, &MathQuiz::mq13, &MathQuiz::mq14, &MathQuiz::mq15,
    &MathQuiz::mq16, &MathQuiz::mq17, &MathQuiz::mq18, &MathQuiz::mq19, &MathQuiz::mq20,
};
const std::array<MathQuestion MathQuiz::*, 5> MathQuiz::kHardRecords = {
    &MathQuiz::hq1, &MathQuiz::hq2, &MathQuiz::hq3, &MathQuiz::hq4, &MathQuiz::hq5,
};

std::vector<std::string_view> MathQuiz::bank_questions() {
    return question_texts(kEasyBank, kMediumBank, kHardBank);
}

void MathQuiz::build_bank() {
    fill_records(*this, kEasyRecords, kEasyBank);
    fill_records(*this, kMediumRecords, kMediumBank);
    fill_records(*this, kHardRecords, kHardBank);
}

void MathQuiz::refill_pools() {
    _MathQuestions_Easy = pool_of(*this, kEasyRecords);
    _MathQuestions_Medium = pool_of(*this, kMediumRecords);
    _MathQuestions_Hard = pool_of(*this, kHardRecords);
}

QuizBase::Pick MathQuiz::pick_for(std::size_t question) {
    // Three easy, three medium, one hard. The last pick from a pool stays in it: that pool is not
    // drawn from again in this round.
    struct Step {
        Pool MathQuiz::*pool;
        bool leaves_pool;
    };
    static constexpr std::array<Step, kQuestionsPerRound> kRound = {{
        {&MathQuiz::_MathQuestions_Easy, true},
        {&MathQuiz::_MathQuestions_Easy, true},
        {&MathQuiz::_MathQuestions_Easy, false},
        {&MathQuiz::_MathQuestions_Medium, true},
        {&MathQuiz::_MathQuestions_Medium, true},
        {&MathQuiz::_MathQuestions_Medium, false},
        {&MathQuiz::_MathQuestions_Hard, false},
    }};
    const Step& step = kRound[question - 1];
    return {&(this->*step.pool), step.leaves_pool};
}

std::vector<BankRow> MathQuiz::bank_rows() { return rows_of(kEasyBank, kMediumBank, kHardBank); }

} // namespace game
