#pragma once
// The record a quiz question is stored in, and the list type the quizzes hand out.
//
// A drawn round is handed over by reference: the classroom keeps the question list and the seven
// answer lists just as the quiz gave them, for the whole round. So a list is frozen once made
// (`TextList` points to a const vector) and every draw makes new ones. A caller that kept the
// lists of an earlier draw still reads them unchanged, while the quiz's fields move on.

#include <memory>
#include <string>
#include <vector>

namespace game {

/// A question and its five answers, right one first in field order. The bank build sets each
/// field once; nothing changes them afterwards.
struct QuizQuestion {
    std::string Question;
    std::string RightAnswer;
    std::string FalseAnswer1;
    std::string FalseAnswer2;
    std::string FalseAnswer3;
    std::string FalseAnswer4;
};

// Each quiz names its own record type, but nothing treats them differently beyond the bank that
// holds them, so they are one type under three names.
using MathQuestion = QuizQuestion;
using GeographyQuestion = QuizQuestion;
using CountriesQuestion = QuizQuestion;

/// A list of texts that nobody changes after it is made, shared with whoever keeps it.
using TextList = std::shared_ptr<const std::vector<std::string>>;

} // namespace game
