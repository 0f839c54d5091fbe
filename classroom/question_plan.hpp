#pragma once
// What changes from one question of a round to the next, in one place: the teacher's reaction
// to a wrong answer, the classmates' laugh a second later, whether a right answer starts a
// party, and whether skipping on from the question asks for an interstitial. The tap handler,
// the wrong-answer reaction, the laugh and the skip all read this table by question number.

#include "quiz/quiz_base.hpp"

#include <array>
#include <cstdint>

namespace game {

/// How the teacher answers a wrong answer.
enum class WrongReaction {
    None,      ///< the last question: the round ends instead
    RulerSlap, ///< the ruler on the desk
    Broom,     ///< the broom sweep
    Throw,     ///< the ball through the window panes
};

/// Which laugh the classmates give, a second after a wrong answer.
enum class ClassLaugh {
    None,
    Laugh,  ///< trigger "laugh" and the relay's `Laugh`
    Laugh2, ///< trigger "laugh2" and the relay's `Laugh2`
};

struct QuestionPlan {
    WrongReaction wrong;
    ClassLaugh laugh;
    /// A right answer starts a party, a wrong one plays the wrong-answer sound; false on the
    /// last question, whose answer goes straight to the round end.
    bool reacts;
    /// Skipping on from this question asks for an interstitial.
    bool interstitial;
};

inline constexpr int kQuestionCount = static_cast<int>(kQuestionsPerRound);

/// Questions 1 to 7, at index question − 1. The reactions come round twice (ruler, broom,
/// throw) before the last question. The laughs do not follow the reactions: 1 and 5 give the
/// first laugh, 2 and 4 the second, and a throw has none. The interstitials fall on the skips
/// after 2, 4 and 6.
inline constexpr std::array<QuestionPlan, kQuestionsPerRound> kQuestionPlans{{
    {WrongReaction::RulerSlap, ClassLaugh::Laugh, true, false},
    {WrongReaction::Broom, ClassLaugh::Laugh2, true, true},
    {WrongReaction::Throw, ClassLaugh::None, true, false},
    {WrongReaction::RulerSlap, ClassLaugh::Laugh2, true, true},
    {WrongReaction::Broom, ClassLaugh::Laugh, true, false},
    {WrongReaction::Throw, ClassLaugh::None, true, true},
    {WrongReaction::None, ClassLaugh::None, false, false},
}};

/// The plan of question `question` (1 to 7); outside the round, a question that does nothing.
constexpr QuestionPlan question_plan(std::int32_t question) {
    if (question < 1 || question > kQuestionCount) {
        return {WrongReaction::None, ClassLaugh::None, false, false};
    }
    return kQuestionPlans[static_cast<std::size_t>(question - 1)];
}

/// True once `question` answers have been given: the round ends instead of a skip.
constexpr bool last_question_answered(std::int32_t question) { return question >= kQuestionCount; }

} // namespace game
