#pragma once
// Gmanager, the classroom's controller on the "Canvas" object. It owns the round counters, which
// are class-wide so that the bubbles, the relays and the next classroom load all see them, and
// the references to every panel, camera, sound and list the round uses. A round runs: start
// button → quiz choice (draw, question 1's panel two seconds later) → for each question its
// cinematic, the reveal, a tap, the reaction and the skip → after the seventh answer the win or
// the game over.
//
// Sections: menus and quiz choice · question sequence · bubbles · judging · round end · throw
// gag · laughs. Operations that differ only by question are one line each over one routine and
// a table of the differences (in gmanager.cpp).

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/component.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/ui.hpp"
#include "quiz/question.hpp"
#include "quiz/quiz_base.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace game {

class MathQuiz;
class GeographyQuiz;
class CountriesQuiz;
class QuizBase;
class WindowBall;

/// Delay from the quiz choice to question 1's panel.
inline constexpr double kFirstQuestionDelay = 2.0; // seconds
/// Delay from the hand-back to the classroom camera to the reveal of the bubbles.
inline constexpr double kRevealDelay = 0.8; // seconds
/// Delay from the throw camera to the throw.
inline constexpr double kThrowDelay = 1.0; // seconds
/// Delay from a wrong answer to the classmates' laugh.
inline constexpr double kLaughDelay = 1.0; // seconds
/// Field of view of the classroom camera on phones larger than kLargeScreenInches.
inline constexpr float kLargeScreenFieldOfView = 78.0f; // degrees, vertical
inline constexpr float kLargeScreenInches = 6.5f;       // screen diagonal
/// Right answers needed to win a round of seven.
inline constexpr int kWinningScore = 5;
/// Whether a round of this many right answers is won.
inline constexpr bool wins_round(std::int32_t score) { return score >= kWinningScore; }
/// Wrong answers after which the restart button shows.
inline constexpr int kMistakesBeforeRestart = 2;
inline constexpr const char* kRateLinkPrefix = "market://details?id=";

class Gmanager final : public platform::Component {
public:
    // Class-wide round counters: they outlive scene loads; classroom start resets all but
    // next_question.
    static std::int32_t score;
    static std::int32_t mistakes;
    static std::int32_t question;
    static bool math;
    static std::int32_t next_question;

    // Quizzes.
    platform::Ref<MathQuiz> _MathQuiz{"_MathQuiz"};
    platform::Ref<GeographyQuiz> _GeoQuiz{"_GeoQuiz"};
    platform::Ref<CountriesQuiz> _CountriesQuiz{"_CountriesQuiz"};

    // Menus and on-screen display.
    platform::Ref<platform::GameObject> MainMenuPanel{"MainMenuPanel"};
    platform::Ref<platform::GameObject> SecondMenuPanel{"SecondMenuPanel"};
    platform::Ref<platform::GameObject> MathQuizPanel{"MathQuizPanel"};
    platform::Ref<platform::GameObject> MathCinematicPanel{"MathCinematicPanel"};
    platform::Ref<platform::GameObject> PausePanel{"PausePanel"};
    platform::Ref<platform::GameObject> SkipPanel{"SkipPanel"};
    platform::Ref<platform::GameObject> UI_restart{"UI_restart"};
    platform::Ref<platform::GameObject> _UI_score{"_UI_score"};
    platform::Ref<platform::GameObject> _UI_scoret{"_UI_scoret"};
    platform::Ref<platform::GameObject> _UI_scorefinal{"_UI_scorefinal"};
    platform::Ref<platform::GameObject> uiMenuBtn{"uiMenuBtn"};
    platform::Ref<platform::GameObject> BlackBoardText{"BlackBoardText"};
    platform::Ref<platform::Animator> GameOverPanel{"GameOverPanel"};
    platform::Ref<platform::Animator> WinPanel{"WinPanel"};
    platform::RefList<platform::GameObject> Results{"Results", 0};

    // Cameras.
    platform::Ref<platform::GameObject> SchoolCamera{"SchoolCamera"};
    platform::Ref<platform::GameObject> ClassroomBackCamera{"ClassroomBackCamera"};
    platform::Ref<platform::GameObject> Cinematic1Camera{"Cinematic1Camera"};
    platform::Ref<platform::GameObject> Cinematic2Camera{"Cinematic2Camera"};
    platform::Ref<platform::GameObject> Cinematic3Camera{"Cinematic3Camera"};
    platform::Ref<platform::GameObject> Cinematic4Camera{"Cinematic4Camera"};
    platform::RefList<platform::GameObject> Cameras{"Cameras", 6};

    // Question staging, indexed by question number minus 1.
    platform::RefList<platform::GameObject> Math_Questions_Panels{"Math_Questions_Panels", kQuestionsPerRound};
    platform::RefList<platform::UIText> Math_Questions_Texts{"Math_Questions_Texts", kQuestionsPerRound};
    platform::RefList<platform::GameObject> Bubbles{"Bubbles", kQuestionsPerRound};
    platform::RefList<platform::GameObject> Bubbles1{"Bubbles1", kAnswersPerQuestion};
    platform::RefList<platform::GameObject> Bubbles2{"Bubbles2", kAnswersPerQuestion};
    platform::RefList<platform::GameObject> Bubbles3{"Bubbles3", kAnswersPerQuestion};
    platform::RefList<platform::GameObject> Bubbles4{"Bubbles4", kAnswersPerQuestion};
    platform::RefList<platform::GameObject> Bubbles5{"Bubbles5", kAnswersPerQuestion};
    platform::RefList<platform::GameObject> Bubbles6{"Bubbles6", kAnswersPerQuestion};
    platform::RefList<platform::GameObject> Bubbles7{"Bubbles7", kAnswersPerQuestion};
    platform::RefList<platform::AudioSource> Problems{"Problems", kQuestionsPerRound};

    // Sounds.
    platform::Ref<platform::AudioSource> StartMusic{"StartMusic"};
    platform::Ref<platform::AudioSource> SchoolMusic{"SchoolMusic"};
    platform::Ref<platform::AudioSource> QuizMusic{"QuizMusic"};
    platform::Ref<platform::AudioSource> UI_start{"UI_start"};
    platform::Ref<platform::AudioSource> UI_menu{"UI_menu"};
    platform::Ref<platform::AudioSource> auShowAnswers{"auShowAnswers"};
    platform::Ref<platform::AudioSource> Cinematic1{"Cinematic1"};
    platform::Ref<platform::AudioSource> Cinematic2{"Cinematic2"};
    platform::Ref<platform::AudioSource> Cinematic3{"Cinematic3"};
    platform::Ref<platform::AudioSource> Cinematic4{"Cinematic4"};
    platform::Ref<platform::AudioSource> Cinematic5{"Cinematic5"};
    platform::Ref<platform::AudioSource> Cinematic6{"Cinematic6"};
    platform::Ref<platform::AudioSource> Cinematic7{"Cinematic7"};
    platform::Ref<platform::AudioSource> WrongAnswer{"WrongAnswer"};
    platform::Ref<platform::AudioSource> Laugh1{"Laugh1"};
    platform::Ref<platform::AudioSource> Laugh2{"Laugh2"};
    platform::RefList<platform::AudioSource> DabMusics{"DabMusics", 6};
    platform::RefList<platform::AudioSource> QuillonPraise{"QuillonPraise", 1};
    platform::Ref<platform::AudioSource> finalwin{"finalwin"};

    // Characters and effects.
    platform::Ref<platform::Animator> Quillon{"Quillon"};
    platform::Ref<platform::Animator> PartyLights{"PartyLights"};
    platform::RefList<platform::GameObject> Characters{"Characters", 0};
    platform::RefList<platform::GameObject> WinConfetti{"WinConfetti", 0};
    platform::Ref<WindowBall> winball{"winball"};

    /// The store's identifier of the game, for the rate link (a setting).
    std::string rate_app_id;

    std::span<const platform::Operation> operations() const override;

    // Menus, quiz choice, pause, rate.
    void MainMenu_Start();
    void BacktoMainMenu();
    void Math();
    void Capitals();
    void Countries();
    /// A teacher's lesson, chosen from the lesson list: the same steps as Capitals, drawn from
    /// `quiz`, which holds the lesson.
    void Lesson(QuizBase& quiz);
    void _pause();
    void _resume();
    void RateUs();
    /// Screen diagonal in inches, logged as "Getting device inches: <value>".
    float DeviceDiagonalSizeInInches();

    // Question sequence.
    platform::TimedSequence ShowMath_Q1();
    void Switch_to_Camera2();
    void Question2_GO();
    void Question3_GO();
    void Question4_GO();
    void Question5_GO();
    void Question6_GO();
    void Question7_GO();
    void DisableCameras();
    void ShowAnswers(std::int32_t question_number);
    platform::TimedSequence ShowBubbles(std::int32_t i);
    void ShowSkipPanel();
    void SkipCinematic();

    // Bubbles.
    void RandomQuestions();
    void bubbles1();
    void bubbles2();
    void bubbles3();
    void bubbles4();
    void bubbles5();
    void bubbles6();
    void bubbles7();

    // Judging and progression.
    void Go_Next_Question();
    void Hide_This_Question();
    void UI_Score();
    void HideScore();
    void UI_Mistake();
    void playWrongAnswerSOUND();

    // Round end.
    void GameOver();
    void PLayRandomPraiseSounds();
    void Party();
    void Restart();
    void GoRewards();

    // Throw gag.
    void ManageThrow(platform::GameObject& a);
    void OpenThrowCamera();
    void BrokeWindow();

    // Laughs.
    void ManageLaugh(platform::GameObject& a);
    void Laugh(platform::GameObject& a);

    /// The drawn round, for front ends and tests (null before a quiz is chosen).
    const TextList& drawn_questions() const { return temp_questions; }
    /// The quiz the round was drawn from, for front ends and tests (null before a quiz is
    /// chosen, and once that quiz's object is gone).
    const QuizBase* chosen_quiz() const { return chosen_quiz_.get(); }

protected:
    void on_created() override;
    void on_first_frame() override;

private:
    // What differs from one question to the next: its cinematic camera and sound, the copy of
    // its text for the blackboard, its bubbles and its drawn answers.
    struct QuestionRow {
        platform::Ref<platform::GameObject> Gmanager::*camera;
        platform::Ref<platform::AudioSource> Gmanager::*sound;
        std::string Gmanager::*text;
        platform::RefList<platform::GameObject> Gmanager::*bubbles;
        TextList Gmanager::*answers;
    };
    static const std::array<QuestionRow, kQuestionsPerRound> kQuestionRows;

    void choose_quiz(QuizBase& quiz);
    void start_cinematic(int n);
    void fill_bubbles(int n);
    void play_final_reaction(platform::GameObject& character, std::string_view reaction);
    platform::TimedSequence SLA(platform::Handle<platform::GameObject> a);
    platform::TimedSequence Laughh(platform::Handle<platform::GameObject> a);

    TextList temp_questions;
    TextList temp_answers1, temp_answers2, temp_answers3, temp_answers4, temp_answers5,
        temp_answers6, temp_answers7;
    std::string q1, q2, q3, q4, q5, q6, q7;
    std::int32_t i = 0; // presses of the start button since classroom start
    platform::Handle<QuizBase> chosen_quiz_; // the quiz of the last choice
};

} // namespace game
