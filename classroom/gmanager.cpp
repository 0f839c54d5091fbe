/*
 * Runs a quiz round in the classroom, from the menus through the questions to the win or game-over
 * screen. Choosing a quiz stores its questions and answers in the temp fields and starts a timed
 * sequence that later writes them onto the panels and bubbles, so a quiz must be chosen before
 * those texts are filled. Each question then goes through a cinematic, the reveal of its bubbles,
 * hiding, and the opening of the next. The static counters carry progress between these steps;
 * apart from the reset at scene start the methods here only read them, so callers must update them
 * before asking for the next step.
 */
#include "classroom/gmanager.hpp"

#include "classroom/camera_handover.hpp"
#include "classroom/question_plan.hpp"
#include "classroom/wiring.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "reactions/character.hpp"
#include "reactions/window_ball.hpp"
#include "screens/ad_manager.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace game {

using platform::GameObject;
using platform::HapticKind;

// Statics outlive the scene's objects, so a reload alone would keep the old round's values.
// on_first_frame sets score, mistakes, question and math back by hand.
std::int32_t Gmanager::score = 0;
std::int32_t Gmanager::mistakes = 0;
std::int32_t Gmanager::question = 0;
bool Gmanager::math = false;
std::int32_t Gmanager::next_question = 0;

namespace {

constexpr int kQuestions = kQuestionCount;
/// The score out of a round: "3/7".
std::string out_of_round(std::int32_t score) {
    return std::to_string(score) + "/" + std::to_string(kQuestionsPerRound);
}
// Cameras needs at least six entries for this index to exist, and reordering that list changes
// which camera the throw opens.
constexpr std::size_t kThrowCameraIndex = 5; // in Cameras

/// Shortest text that reads back as the same float ("6.51", "inf").
std::string float_text(float value) {
    // The shortest form of a float takes far fewer than 32 characters, so the buffer has room to
    // spare. No terminator is written, hence the string is built from the two pointers.
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string("nan");
}

} // namespace

// Questions 5 to 7 reuse the cinematic cameras of questions 1 to 3, each with its own sound.
const std::array<Gmanager::QuestionRow, kQuestionsPerRound> Gmanager::kQuestionRows{{
    {&Gmanager::Cinematic1Camera, &Gmanager::Cinematic1, &Gmanager::q1, &Gmanager::Bubbles1,
     &Gmanager::temp_answers1},
    {&Gmanager::Cinematic2Camera, &Gmanager::Cinematic2, &Gmanager::q2, &Gmanager::Bubbles2,
     &Gmanager::temp_answers2},
    {&Gmanager::Cinematic3Camera, &Gmanager::Cinematic3, &Gmanager::q3, &Gmanager::Bubbles3,
     &Gmanager::temp_answers3},
    {&Gmanager::Cinematic4Camera, &Gmanager::Cinematic4, &Gmanager::q4, &Gmanager::Bubbles4,
     &Gmanager::temp_answers4},
    {&Gmanager::Cinematic1Camera, &Gmanager::Cinematic5, &Gmanager::q5, &Gmanager::Bubbles5,
     &Gmanager::temp_answers5},
    {&Gmanager::Cinematic2Camera, &Gmanager::Cinematic6, &Gmanager::q6, &Gmanager::Bubbles6,
     &Gmanager::temp_answers6},
    {&Gmanager::Cinematic3Camera, &Gmanager::Cinematic7, &Gmanager::q7, &Gmanager::Bubbles7,
     &Gmanager::temp_answers7},
}};

// Operations are found by these texts, the way a clip event names the method it fires. Renaming a
// method is harmless as long as its text stays; changing a text breaks whatever still uses the old
// one.
std::span<const platform::Operation> Gmanager::operations() const {
    using platform::op;
    // Static, because the returned span only points at the table and would dangle if the table
    // were a local.
    static constexpr platform::Operation kOps[] = {
        op<&Gmanager::MainMenu_Start>("MainMenu_Start"),
        op<&Gmanager::BacktoMainMenu>("BacktoMainMenu"),
        op<&Gmanager::Math>("Math"),
        op<&Gmanager::Capitals>("Capitals"),
        op<&Gmanager::Countries>("Countries"),
        op<&Gmanager::_pause>("_pause"),
        op<&Gmanager::_resume>("_resume"),
        op<&Gmanager::RateUs>("RateUs"),
        op<&Gmanager::Switch_to_Camera2>("Switch_to_Camera2"),
        op<&Gmanager::Question2_GO>("Question2_GO"),
        op<&Gmanager::Question3_GO>("Question3_GO"),
        op<&Gmanager::Question4_GO>("Question4_GO"),
        op<&Gmanager::Question5_GO>("Question5_GO"),
        op<&Gmanager::Question6_GO>("Question6_GO"),
        op<&Gmanager::Question7_GO>("Question7_GO"),
        op<&Gmanager::DisableCameras>("DisableCameras"),
        op<&Gmanager::ShowAnswers>("ShowAnswers"),
        op<&Gmanager::ShowSkipPanel>("ShowSkipPanel"),
        op<&Gmanager::SkipCinematic>("SkipCinematic"),
        op<&Gmanager::RandomQuestions>("RandomQuestions"),
        op<&Gmanager::Go_Next_Question>("Go_Next_Question"),
        op<&Gmanager::Hide_This_Question>("Hide_This_Question"),
        op<&Gmanager::UI_Score>("UI_Score"),
        op<&Gmanager::HideScore>("HideScore"),
        op<&Gmanager::UI_Mistake>("UI_Mistake"),
        op<&Gmanager::playWrongAnswerSOUND>("playWrongAnswerSOUND"),
        op<&Gmanager::GameOver>("GameOver"),
        op<&Gmanager::PLayRandomPraiseSounds>("PLayRandomPraiseSounds"),
        op<&Gmanager::Party>("Party"),
        op<&Gmanager::Restart>("Restart"),
        op<&Gmanager::GoRewards>("GoRewards"),
        op<&Gmanager::OpenThrowCamera>("OpenThrowCamera"),
        op<&Gmanager::BrokeWindow>("BrokeWindow"),
    };
    return kOps;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] start-up, menus and quiz choice
// ---------------------------------------------------------------------------------------------

void Gmanager::on_created() {
    // Screen adaptation: large phones get a wider classroom view.
    if (engine().device().platform != platform::DevicePlatform::Android) {
        return;
    }
    // Strictly greater, so a screen of exactly the limit keeps the normal view. An infinite
    // diagonal, from a dpi of 0, passes any finite limit and gets the wide view.
    if (DeviceDiagonalSizeInInches() > kLargeScreenInches) {
        ClassroomBackCamera->require_component<platform::Camera>().set_field_of_view(
            kLargeScreenFieldOfView);
    }
}

// Converts each side from pixels to inches and takes the diagonal by Pythagoras: 1200 by 1600
// pixels at 400 dpi is 3 by 4 inches, so the result is 5.
float Gmanager::DeviceDiagonalSizeInInches() {
    const platform::DeviceInfo& d = engine().device();
    const auto width = static_cast<float>(d.screen_width) / d.dpi;
    const auto height = static_cast<float>(d.screen_height) / d.dpi;
    const float inches = std::sqrt(width * width + height * height); // dpi 0 gives infinity
    engine().log("Getting device inches: " + float_text(inches));
    return inches;
}

void Gmanager::on_first_frame() {
    // Classroom start.
    if (GameObject* music = engine().find_with_tag("Music")) {
        music->require_component<platform::AudioSource>().set_volume(0.0f);
    }
    // Written only when the key is missing, so rewards saved by an earlier run survive the start
    // of the scene.
    if (!engine().prefs().has_key("Rewards")) {
        engine().prefs().set_int("Rewards", 0);
        engine().save_prefs();
    }
    score = 0;
    question = 0;
    mistakes = 0;
    math = false;
    // Makes the next MainMenu_Start count as the first one in this scene.
    i = 0;
}

void Gmanager::MainMenu_Start() {
    // i counts the starts since the scene began. The first plays the start music, the wave and the
    // ad; coming back through BacktoMainMenu leaves i above 0, so later starts only play the
    // button sound.
    if (i == 0) {
        StartMusic->play();
        Quillon->set_trigger("wave");
        AdManager::ShowInter();
    } else {
        UI_start->play();
    }
    engine().haptic(HapticKind::Selection);
    MainMenuPanel->set_active(false);
    SecondMenuPanel->set_active(true);
    set_trigger(*SecondMenuPanel, "show");
    enable_camera(*ClassroomBackCamera, true);
    enable_camera(*SchoolCamera, false);
    set_trigger(*ClassroomBackCamera, "go");
    ++i;
}

void Gmanager::BacktoMainMenu() {
    engine().haptic(HapticKind::Selection);
    UI_menu->play();
    MainMenuPanel->set_active(true);
    SecondMenuPanel->set_active(false);
    enable_camera(*ClassroomBackCamera, false);
    enable_camera(*SchoolCamera, true);
}

void Gmanager::Math() {
    // Set before the shared path because start_cinematic reads it to decide whether the blackboard
    // shows the question. The other quizzes do not touch it; on_first_frame is what puts it back
    // to false.
    math = true;
    choose_quiz(*_MathQuiz);
}
void Gmanager::Capitals() { choose_quiz(*_GeoQuiz); }
void Gmanager::Countries() { choose_quiz(*_CountriesQuiz); }
void Gmanager::Lesson(QuizBase& quiz) { choose_quiz(quiz); }

// Common path of all the quiz choices. The panel is called MathQuizPanel but is shown for
// whichever quiz is passed in.
void Gmanager::choose_quiz(QuizBase& chosen) {
    engine().haptic(HapticKind::Selection);
    stop_if_playing(*SchoolMusic);
    stop_if_playing(*StartMusic);
    QuizMusic->play();
    set_trigger(*MathQuizPanel, "show");
    set_trigger(*ClassroomBackCamera, "turn");
    set_trigger(*SecondMenuPanel, "hide");
    // Runs only to its first wait: the draw below is done before question 1 shows.
    start(ShowMath_Q1());
    // The draw comes before the answer lists are read, so the lists taken below are the ones in
    // place once it has returned. Question k and answer list k must belong together, as
    // RandomQuestions and fill_bubbles pair them by position.
    temp_questions = chosen.GiveMe_7_Random_Questions();
    chosen_quiz_ = chosen;
    temp_answers1 = chosen.Q1_Answers;
    temp_answers2 = chosen.Q2_Answers;
    temp_answers3 = chosen.Q3_Answers;
    temp_answers4 = chosen.Q4_Answers;
    temp_answers5 = chosen.Q5_Answers;
    temp_answers6 = chosen.Q6_Answers;
    temp_answers7 = chosen.Q7_Answers;
}

void Gmanager::_pause() { PausePanel->set_active(true); }
void Gmanager::_resume() { PausePanel->set_active(false); }

void Gmanager::RateUs() { engine().open_link(kRateLinkPrefix + rate_app_id); }

// ---------------------------------------------------------------------------------------------
// [SECTION] question sequence
// ---------------------------------------------------------------------------------------------

platform::TimedSequence Gmanager::ShowMath_Q1() {
    // This wait is what lets choose_quiz finish storing the round. After it, the panel, the sound
    // and the texts all follow in one resume, with no further wait between them.
    co_await platform::wait_seconds(kFirstQuestionDelay);
    set_trigger(Math_Questions_Panels[0], "show");
    Problems[0].play();
    RandomQuestions();
}

void Gmanager::Switch_to_Camera2() { start_cinematic(1); }
void Gmanager::Question2_GO() { start_cinematic(2); }
void Gmanager::Question3_GO() { start_cinematic(3); }
void Gmanager::Question4_GO() { start_cinematic(4); }
void Gmanager::Question5_GO() { start_cinematic(5); }
void Gmanager::Question6_GO() { start_cinematic(6); }
void Gmanager::Question7_GO() { start_cinematic(7); }

// Takes the question number counted from 1, while the rows, panels and bubbles count from 0. For n
// = 5 it reads row 4, which pairs the first cinematic camera with the fifth sound.
void Gmanager::start_cinematic(int n) {
    const QuestionRow& row = kQuestionRows[static_cast<std::size_t>(n - 1)];
    if (n >= 2) {
        // Question 1 uses the 0 that Camera3 set at scene start.
        DisableCameras();
        // Stores a zero-based index: question 5 leaves 4, the fifth group of bubbles, for the
        // camera that ends the cinematic.
        Camera3::bubbles_to_show_minus1 = n - 1;
    }
    set_trigger(*MathCinematicPanel, "show");
    GameObject& panel = Math_Questions_Panels[static_cast<std::size_t>(n - 1)];
    set_trigger(panel, "minimize");
    // The panel's children are picked by position, so reordering them in the scene changes what is
    // triggered here and what is hidden on the next line.
    set_trigger(panel.child(4), "go");
    panel.child(3).set_active(false);
    GameObject& camera = *(this->*row.camera);
    // Has to come after DisableCameras, which would otherwise switch this camera off again if it
    // is in the Cameras list.
    enable_camera(camera, true);
    enable_camera(*ClassroomBackCamera, false);
    set_trigger(camera, "go");
    (this->*row.sound)->play();
    if (math) {
        BlackBoardText->require_component<platform::Text3D>().set_text(this->*row.text);
    }
}

void Gmanager::DisableCameras() {
    // The list includes the throw camera, so one left open by OpenThrowCamera is closed here too.
    for (std::size_t k = 0; k < Cameras.size(); ++k) {
        enable_camera(Cameras[k], false);
    }
}

// Despite its name, question_number is used as a zero-based index into Bubbles: 0 reveals the
// group of question 1.
void Gmanager::ShowAnswers(std::int32_t question_number) {
    set_trigger(*MathCinematicPanel, "hide");
    start(ShowBubbles(question_number));
}

// The index is taken by value, so the sequence keeps its own copy across the wait.
platform::TimedSequence Gmanager::ShowBubbles(std::int32_t index) {
    co_await platform::wait_seconds(kRevealDelay);
    entry(Bubbles, index).set_active(true);
    auShowAnswers->play();
    engine().haptic(HapticKind::LightImpact);
}

void Gmanager::ShowSkipPanel() { set_trigger(*SkipPanel, "go"); }

// Brings the classroom back to rest after a cinematic: cameras, characters, dance music, party
// lights and laughs are all reset around the opening of the next question. It undoes what Party
// and Laugh started.
void Gmanager::SkipCinematic() {
    // Depends on question, the current one, whereas Go_Next_Question below depends on
    // next_question. Both must be up to date before this is called.
    if (question_plan(question).interstitial) {
        AdManager::ShowInter();
    }
    enable_camera(*ClassroomBackCamera, true);
    DisableCameras();
    set_trigger(*SkipPanel, "reset");
    for (std::size_t k = 0; k < Characters.size(); ++k) {
        // One character wired wrong must not keep the next question from opening.
        carry_on(*this, [&] {
            GameObject& c = Characters[k];
            set_trigger(c, "backtoidle");
            c.require_component<character>().BacktoIdle();
        });
    }
    for (std::size_t k = 0; k < DabMusics.size(); ++k) {
        stop_if_playing(DabMusics[k]);
    }
    Go_Next_Question();
    PartyLights->game_object().set_active(false);
    stop_if_playing(*Laugh1);
    stop_if_playing(*Laugh2);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] bubbles
// ---------------------------------------------------------------------------------------------

void Gmanager::RandomQuestions() {
    // Checked before anything is written, so a failed call leaves the old texts as they were.
    if (!temp_questions || temp_questions->size() < kQuestionsPerRound) {
        throw platform::ConfigError("no round has been drawn: choose a quiz first");
    }
    for (int k = 0; k < kQuestions; ++k) {
        const auto index = static_cast<std::size_t>(k);
        // Kept besides the panel text because start_cinematic later puts it on the blackboard in a
        // math round. The order of the questions was settled by the draw; only the answers are
        // shuffled from here on.
        this->*kQuestionRows[index].text = (*temp_questions)[index];
        Math_Questions_Texts[index].set_text((*temp_questions)[index]);
    }
    bubbles1();
    bubbles2();
    bubbles3();
    bubbles4();
    bubbles5();
    bubbles6();
    bubbles7();
}

void Gmanager::bubbles1() { fill_bubbles(1); }
void Gmanager::bubbles2() { fill_bubbles(2); }
void Gmanager::bubbles3() { fill_bubbles(3); }
void Gmanager::bubbles4() { fill_bubbles(4); }
void Gmanager::bubbles5() { fill_bubbles(5); }
void Gmanager::bubbles6() { fill_bubbles(6); }
void Gmanager::bubbles7() { fill_bubbles(7); }

// Deals the answers into random bubbles by drawing from the slots still free. Draws of 2, 2, 0, 1,
// 0 take slots 2, 3, 0, 4 and 1: after the first, the list is 0, 1, 3, 4, so the second draw of 2
// means slot 3.
void Gmanager::fill_bubbles(int n) {
    const QuestionRow& row = kQuestionRows[static_cast<std::size_t>(n - 1)];
    const platform::RefList<GameObject>& bubbles = this->*row.bubbles;
    const TextList& answers = this->*row.answers;
    if (!answers || answers->size() < kAnswersPerQuestion) {
        throw platform::ConfigError("the answers of question " + std::to_string(n) +
                                    " are missing: choose a quiz first");
    }
    // Every one of the 120 arrangements is equally likely; the fifth draw always gives 0.
    std::vector<std::size_t> free_slots{0, 1, 2, 3, 4};
    for (std::size_t a = 0; a < kAnswersPerQuestion; ++a) {
        // The upper bound is exclusive, so r is a valid position in what is left of the list.
        const auto r = static_cast<std::size_t>(
            engine().random().range(0, static_cast<int>(free_slots.size())));
        engine().log(std::to_string(free_slots.size()));
        GameObject& bubble = bubbles[free_slots[r]];
        bubble.child(0).require_component<platform::Text3D>().set_text((*answers)[a]);
        // Answer 0 of each list is the right one. The tag moves with it to its random bubble, and
        // writing both tags replaces any left from an earlier fill.
        bubble.set_tag(a == 0 ? "TrueAnswer" : "FalseAnswer");
        if (a < kAnswersPerQuestion - 1) {
            free_slots.erase(free_slots.begin() + static_cast<std::ptrdiff_t>(r));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] judging and progression
// ---------------------------------------------------------------------------------------------

void Gmanager::Hide_This_Question() {
    // A next_question of 0 means the round is over, so the last question is the one to hide.
    if (next_question == 0) {
        Bubbles[kQuestionsPerRound - 1].set_active(false);
        Math_Questions_Panels[kQuestionsPerRound - 1].set_active(false);
        engine().log("Game Over");
    } else if (next_question >= 2 && next_question <= kQuestions) {
        // Two less, because the answered question is one before the next and the lists count from
        // 0: with next_question 3, question 2 was answered and sits at index 1. A value of 1 has
        // no question before it and hides nothing.
        const auto answered = static_cast<std::size_t>(next_question - 2);
        Bubbles[answered].set_active(false);
        Math_Questions_Panels[answered].set_active(false);
    }
}

void Gmanager::Go_Next_Question() {
    if (next_question == 0) {
        engine().log("Game Over");
    } else if (next_question >= 2 && next_question <= kQuestions) {
        // One less here, against two in Hide_This_Question: next_question 3 opens the panel at
        // index 2.
        const auto next = static_cast<std::size_t>(next_question - 1);
        set_trigger(Math_Questions_Panels[next], "show");
        Problems[next].play();
    }
}

void Gmanager::UI_Score() {
    _UI_score->require_component<platform::UIText>().set_text(out_of_round(score));
    // GameOver writes no score itself, so the final text shows whatever the last call here left in
    // it.
    _UI_scorefinal->require_component<platform::UIText>().set_text(
        "Score: " + out_of_round(score));
}

void Gmanager::HideScore() {
    _UI_score->set_active(false);
    _UI_scoret->set_active(false);
    UI_restart->set_active(false);
    uiMenuBtn->set_active(false);
    MathQuizPanel->set_active(false);
}

void Gmanager::UI_Mistake() {
    // The button appears on the first mistake past the limit, not on the limit itself. Once it is
    // showing, further mistakes leave it alone.
    if (mistakes > kMistakesBeforeRestart && !UI_restart->active_self()) {
        UI_restart->set_active(true);
    }
}

void Gmanager::playWrongAnswerSOUND() { WrongAnswer->play(); }

// ---------------------------------------------------------------------------------------------
// [SECTION] round end
// ---------------------------------------------------------------------------------------------

void Gmanager::play_final_reaction(GameObject& c, std::string_view reaction) {
    platform::Animator& sub = *c.require_component<character>().subcharacter;
    // A trigger still pending from an earlier return to idle could otherwise pull the sub-animator
    // out of the reaction. The outer character gets that same trigger below while the inner one
    // plays the reaction.
    sub.clear_trigger("backtoidle");
    sub.set_trigger(reaction);
    set_trigger(c, "backtoidle");
}

void Gmanager::GameOver() {
    if (!wins_round(score)) {
        GameOverPanel->set_trigger("go");
        for (std::size_t k = 0; k < Characters.size(); ++k) {
            // Each character is guarded separately, so one that fails does not stop the others or
            // the HideScore that follows.
            carry_on(*this, [&] { play_final_reaction(Characters[k], "final_fail"); });
        }
        HideScore();
        return;
    }
    carry_on(*this, [&] { PLayRandomPraiseSounds(); }); // the win shows, praised or not
    WinPanel->set_trigger("go");
    for (std::size_t k = 0; k < WinConfetti.size(); ++k) {
        WinConfetti[k].set_active(true);
    }
    for (std::size_t k = 0; k < Characters.size(); ++k) {
        carry_on(*this, [&] { play_final_reaction(Characters[k], "final_win"); });
    }
    // SkipCinematic leaves the lights' object inactive, so it is switched on before its animator
    // gets the trigger.
    PartyLights->game_object().set_active(true);
    PartyLights->set_trigger("go");
    finalwin->play();
    HideScore();
}

void Gmanager::PLayRandomPraiseSounds() {
    // The upper bound is exclusive: with four sounds the pick is 0 to 3. The list needs at least
    // one entry for the pick to name a sound.
    const int pick = engine().random().range(0, static_cast<int>(QuillonPraise.size()));
    QuillonPraise[static_cast<std::size_t>(pick)].play();
}

void Gmanager::Party() {
    PartyLights->game_object().set_active(true);
    PartyLights->set_trigger("party");
    // question counts from 1, so question 3 plays the entry at index 2. It must have moved on from
    // the 0 set at scene start, which would give -1.
    entry(DabMusics, question - 1).play();
}

void Gmanager::Restart() {
    // The load is a request that takes effect at a later tick, so the calls after it still run in
    // the present scene.
    engine().load_scene(0);
    engine().haptic(HapticKind::Selection);
    AdManager::ShowInter();
}

void Gmanager::GoRewards() {
    UI_menu->play();
    engine().haptic(HapticKind::Selection);
    engine().load_scene(1);
    AdManager::ShowInter();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] throw gag
// ---------------------------------------------------------------------------------------------

void Gmanager::ManageThrow(GameObject& a) {
    OpenThrowCamera();
    // The ball is reset before the sequence starts, since BrokeWindow sets it going at the end of
    // the wait.
    winball->Reset();
    start(SLA(platform::Handle<GameObject>(a)));
}

void Gmanager::OpenThrowCamera() { enable_camera(Cameras[kThrowCameraIndex], true); }

// Holds a handle, not a reference, because the teacher may be destroyed during the wait. The
// handle then gives null, where a reference would dangle.
platform::TimedSequence Gmanager::SLA(platform::Handle<GameObject> a) {
    co_await platform::wait_seconds(kThrowDelay);
    GameObject* teacher = a.get();
    if (teacher == nullptr) {
        throw platform::ConfigError("the teacher thrown for is gone");
    }
    set_trigger(*teacher, "throw");
    BrokeWindow();
}

void Gmanager::BrokeWindow() { winball->Go = true; }

// ---------------------------------------------------------------------------------------------
// [SECTION] laughs
// ---------------------------------------------------------------------------------------------

void Gmanager::ManageLaugh(GameObject& a) { start(Laughh(platform::Handle<GameObject>(a))); }

// Waits with a handle for the same reason as SLA, and looks the character up only once the wait is
// over.
platform::TimedSequence Gmanager::Laughh(platform::Handle<GameObject> a) {
    co_await platform::wait_seconds(kLaughDelay);
    GameObject* who = a.get();
    if (who == nullptr) {
        throw platform::ConfigError("the character who was to laugh is gone");
    }
    Laugh(*who);
}

void Gmanager::Laugh(GameObject& a) {
    character& relay = a.require_component<character>();
    platform::Animator* laugher = relay.Laugher.try_get();
    if (laugher == nullptr) {
        return; // classmates who were never wired up, or are gone, do not laugh
    }
    // Clears a pending return to idle, as play_final_reaction does, so that it cannot cut the
    // laugh short.
    laugher->clear_trigger("backtoidle");
    // The question is read now, a second after the wrong answer.
    switch (question_plan(question).laugh) {
    case ClassLaugh::Laugh:
        laugher->set_trigger("laugh");
        relay.Laugh->play();
        break;
    case ClassLaugh::Laugh2:
        laugher->set_trigger("laugh2");
        relay.Laugh2->play();
        break;
    // With no laugh planned for the question, neither a trigger nor a sound follows.
    case ClassLaugh::None: break;
    }
}

} // namespace game
