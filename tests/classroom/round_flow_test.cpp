// A classroom round against the journal: the start button, the quiz choice, question 1's panel,
// a cinematic through its hand-overs, the reveal, right and wrong taps, the skips and their
// interstitials, the seventh answer and the two round ends. Each step is checked for the order
// of its effects, since that order is what the player sees and hears.

#include "tests/quiz/quiz_banks.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using classroom_test::kFrame;
using classroom_test::kTimeSlack;
using game::Gmanager;
using platform::Effect;
using platform::EffectKind;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

/// The first `n` effects of a frame: a step's own effects come first, the animators' after.
std::vector<std::string> first(const std::vector<std::string> &lines, std::size_t n) {
    // `n` is cut to the number of lines, so a short journal comes back whole and fails the
    // comparison instead of being read past its end.
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size()))};
}

// A filter for `since`: it takes both halves of a camera switch, the one turned on and the one
// turned off.
bool is_camera(const Effect &e) {
    return e.kind == EffectKind::CameraEnabled || e.kind == EffectKind::CameraDisabled;
}

// --- main menu -------------------------------------------------------------------------------

TEST(MainMenuStart, FirstPressPlaysMusicWavesAndRequestsAnInterstitial) {
    Classroom c;
    c.load();
    // Marked after loading, so the effects of the scene's own start stay out of the list.
    const auto m = c.mark();
    c.press("StartButton");
    // The review-status check of classroom start may log its answer in this frame as well.
    const auto pressed = c.since(m, [](const Effect &e) { return e.kind != EffectKind::LogLine; });
    EXPECT_THAT(pressed,
                ElementsAre("button-pressed StartButton Start", "sound-played StartMusic",
                            "trigger-set Quillon wave", "ad-requested ads interstitial",
                            "haptic haptics selection", "deactivated MainMenuPanel",
                            "activated SecondMenuPanel", "trigger-set SecondMenuPanel show",
                            "camera-enabled ClassroomBackCamera", "camera-disabled SchoolCamera",
                            "trigger-set ClassroomBackCamera go"));
}

// The music, the wave and the interstitial belong to the first press in a loaded classroom. After
// Back, the start button plays UI_start in their place, while the panel and camera changes are the
// same as before.
TEST(MainMenuStart, AfterGoingBackASecondPressOnlyClicks) {
    Classroom c;
    c.load();
    c.press("StartButton");
    auto m = c.mark();
    c.press("BackButton");
    // Going back sets no trigger and stops no music.
    EXPECT_THAT(c.since(m),
                ElementsAre("button-pressed BackButton Back", "haptic haptics selection",
                            "sound-played UI_menu", "activated MainMenuPanel",
                            "deactivated SecondMenuPanel", "camera-disabled ClassroomBackCamera",
                            "camera-enabled SchoolCamera"));
    // A new mark, so the second press is compared without the effects of going back.
    m = c.mark();
    c.press("StartButton");
    EXPECT_THAT(c.since(m),
                ElementsAre("button-pressed StartButton Start", "sound-played UI_start",
                            "haptic haptics selection", "deactivated MainMenuPanel",
                            "activated SecondMenuPanel", "trigger-set SecondMenuPanel show",
                            "camera-enabled ClassroomBackCamera", "camera-disabled SchoolCamera",
                            "trigger-set ClassroomBackCamera go"));
}

// --- quiz choice -----------------------------------------------------------------------------

TEST(QuizChoice, EachQuizStartsTheMusicShowsThePanelAndDrawsAtOnce) {
    struct Row {
        const char *name;
        const char *button;
        const char *label;
        // False for both Capitals and Countries, so the flag alone cannot tell those two apart;
        // `bank` does that.
        bool math;
        std::span<const quiz_test::BankEntry> bank; // where every drawn question must come from
    };
    const Row rows[] = {
        {"math", "MathButton", "Math", true, quiz_test::kMathBank},
        {"capitals", "CapitalsButton", "Capitals", false, quiz_test::kCapitalsBank},
        {"countries", "CountriesButton", "Countries", false, quiz_test::kCountriesBank},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new classroom per row, since the choice can be made once before its panel hides.
        Classroom c;
        c.load();
        c.press("StartButton");
        const auto m = c.mark();
        c.press(row.button);
        // The draw writes nothing to the world: the frame holds only the choice's own effects.
        EXPECT_THAT(c.since(m),
                    ElementsAre(std::string("button-pressed ") + row.button + " " + row.label,
                                "haptic haptics selection", "sound-stopped StartMusic",
                                "sound-played QuizMusic", "trigger-set MathQuizPanel show",
                                "trigger-set ClassroomBackCamera turn",
                                "trigger-set SecondMenuPanel hide"));
        EXPECT_EQ(Gmanager::math, row.math);
        // An ASSERT, because the lines below dereference the drawn questions, which may be absent.
        // They must exist already, in the frame of the press, two seconds before question 1 opens.
        ASSERT_TRUE(c.g().drawn_questions());
        EXPECT_EQ(c.g().drawn_questions()->size(), 7u);
        // The draw differs from run to run or may do so, so the test asks only that each question
        // is found in the chosen quiz's bank, not which ones were drawn.
        for (const std::string &question : *c.g().drawn_questions()) {
            EXPECT_TRUE(std::any_of(row.bank.begin(), row.bank.end(),
                                    [&](const quiz_test::BankEntry &e) { return e.question == question; }))
                << "\"" << question << "\" is not from the " << row.name << " quiz";
        }
    }
}

TEST(MainMenuRate, TheRateButtonOpensTheStorePageOfTheGamesId) {
    Classroom c;
    c.load();
    const auto m = c.mark();
    c.press("RateButton");
    // Looks for the link alone and leaves the button's other effects open.
    EXPECT_THAT(c.since(m), Contains("link-opened links market://details?id=com.example.quillon"));
}

TEST(QuizChoice, QuestionOnesPanelOpensTwoSecondsLaterWithTheFill) {
    Classroom c;
    c.load();
    c.press("StartButton");
    c.press("MathButton");
    // The delay is measured from the journal's own time for the press, so frames run by the
    // helpers do not shift it.
    const double chosen = c.time_of("button-pressed MathButton Math");
    const auto m = c.mark();
    // Stops one frame short of the delay. With the single tick after the count, this holds the
    // opening to one frame: not before it and not after it.
    c.run_for(game::kFirstQuestionDelay - kFrame);
    EXPECT_EQ(c.count("trigger-set Question 1 Panel show", m), 0u) << "a frame early";
    c.tick();

    // The 2.0 is written out and not taken from the constant, so changing the constant makes this
    // check fail.
    EXPECT_NEAR(c.time_of("trigger-set Question 1 Panel show", m) - chosen, 2.0, kTimeSlack);
    // Keeps the effects whose time lies within the slack of the opening, then the first two are
    // compared, as animator effects may follow in the same frame.
    const auto opened =
        c.since(m, [&](const Effect &e) { return std::abs(e.time - (chosen + 2.0)) < kTimeSlack; });
    ASSERT_GE(opened.size(), 2u);
    EXPECT_THAT(first(opened, 2),
                ElementsAre("trigger-set Question 1 Panel show", "sound-played Problem1"));
    const auto logs = c.since(m, [](const Effect &e) { return e.kind == EffectKind::LogLine; });
    // 35 lines over the seven drawn questions come to five answers a question. The draw logged
    // nothing in the frame of the press, so lines after the mark belong to the fill.
    EXPECT_EQ(logs.size(), 35u) << "one log line per answer placed";
}

// --- cinematic, reveal -----------------------------------------------------------------------

TEST(Cinematic, QuestionOneHandsOverFromCamera2ToCamera3ToTheMainCamera) {
    Classroom c;
    c.load();
    c.choose();
    // Question 1 is entry 0 of the draw; its text is what the blackboard must show once the flight
    // starts.
    const std::string q1 = (*c.g().drawn_questions())[0];
    auto m = c.mark();
    c.press("Go 1");
    EXPECT_THAT(c.since(m),
                ElementsAre("button-pressed Go 1 Go!", "trigger-set MathCinematicPanel show",
                            "trigger-set Question 1 Panel minimize", "trigger-set Clock go",
                            "deactivated Go 1", "camera-enabled Cinematic1Camera",
                            "camera-disabled ClassroomBackCamera",
                            "trigger-set Cinematic1Camera go", "sound-played Cinematic1",
                            "text-set BlackBoardText " + q1));
    // Question 1 uses the index Camera3 set at scene start, not one of its own.
    EXPECT_EQ(game::Camera3::bubbles_to_show_minus1, 0);

    m = c.mark();
    // Waits for the state and not for a fixed time, so the length of the clips is free to change.
    // The full list below then fixes the order of both hand-overs, the panel's hiding and the
    // reveal.
    c.run_until([&] { return c.group(1).active_self(); }, "the bubbles of question 1");
    EXPECT_THAT(c.since(m),
                ElementsAre("camera-enabled CloseUp1Camera", "camera-disabled Cinematic1Camera",
                            "trigger-set CloseUp1Camera go", "camera-enabled ClassroomBackCamera",
                            "camera-disabled CloseUp1Camera", "trigger-set MathCinematicPanel hide",
                            "activated Bubbles 1", "sound-played auShowAnswers",
                            "haptic haptics light impact"));
    // The reveal delay is taken between two journal lines: the cinematic panel hides as the main
    // camera returns, and the bubbles come 0.8 s later.
    EXPECT_NEAR(c.time_of("activated Bubbles 1", m) -
                    c.time_of("trigger-set MathCinematicPanel hide", m),
                0.8, kTimeSlack);
    EXPECT_TRUE(c.camera_on("ClassroomBackCamera"));
    EXPECT_FALSE(c.camera_on("CloseUp1Camera"));
}

/// Takes the closing event off the clip of `camera`: the cinematic then has no end.
void drop_closing_event(Classroom &c, const char *camera) {
    auto &animator = c.component<platform::Animator>(camera);
    // The animator holds its controller through a shared pointer, so the change is made on a copy
    // and other holders keep their events. The controller must be set, as it is dereferenced here.
    auto controller = std::make_shared<platform::AnimatorController>(*animator.controller());
    for (platform::AnimatorState &state : controller->states) {
        if (state.clip) {
            // Copying the controller copies its states but leaves them pointing at the same clips,
            // so each clip is copied as well before it is changed.
            auto clip = std::make_shared<platform::AnimationClip>(*state.clip);
            // Clears every event of the clip, not just the closing one.
            clip->events.clear();
            state.clip = clip;
        }
    }
    animator.set_controller(controller);
}

TEST(Cinematic, EndsOnlyByItsClipsEventNotByATimer) {
    Classroom c;
    c.load();
    // Done before the cinematic starts, so the close-up camera plays the clip without events from
    // its first frame.
    drop_closing_event(c, "CloseUp1Camera");
    c.choose();
    c.press("Go 1");
    // Far longer than the flight needs, so a timer that ended the cinematic would have fired by
    // now. The close-up camera still being on shows that the flight did get as far as its last
    // camera.
    c.run_for(20.0);
    EXPECT_FALSE(c.group(1).active_self()) << "answers stay hidden without the closing event";
    EXPECT_TRUE(c.camera_on("CloseUp1Camera"));
    EXPECT_FALSE(c.camera_on("ClassroomBackCamera"));

    // The event, whenever it comes, ends the cinematic; the reveal follows 0.8 s later.
    const auto m = c.mark();
    // Calls by name the method that ends the cinematic. The cameras are checked with no frame in
    // between, so the switch has to happen within the call itself.
    c.engine.invoke(c.object("CloseUp1Camera"), "Switch_to_MainCamera");
    EXPECT_TRUE(c.camera_on("ClassroomBackCamera"));
    EXPECT_FALSE(c.camera_on("CloseUp1Camera"));
    // One frame short of the delay, then one tick: the reveal must fall in exactly that frame.
    c.run_for(game::kRevealDelay - kFrame);
    EXPECT_FALSE(c.group(1).active_self()) << "revealed a frame early";
    c.tick();
    EXPECT_TRUE(c.group(1).active_self());
    // One sound and one haptic since the mark, so the reveal happened once.
    EXPECT_EQ(c.count("sound-played auShowAnswers", m), 1u);
    EXPECT_EQ(c.count("haptic haptics light impact", m), 1u);
}

// Starts at question 2, as question 1 has its own test above. One classroom plays all the rows, so
// they must stay in question order, each answer opening the way to the next.
TEST(Cinematic, EachQuestionFlysItsOwnCameraWithItsOwnSound) {
    // The two cameras are the same where one camera flies the whole way, and differ where a
    // close-up camera takes over before the end.
    struct Row {
        int q;
        const char *first_camera;
        const char *last_camera;
    };
    // Questions 5 to 7 reuse the flights of 1 to 3, each with its own sound.
    const Row rows[] = {
        {2, "Cinematic2Camera", "Cinematic2Camera"}, {3, "Cinematic3Camera", "CloseUp3Camera"},
        {4, "Cinematic4Camera", "Cinematic4Camera"}, {5, "Cinematic1Camera", "CloseUp1Camera"},
        {6, "Cinematic2Camera", "Cinematic2Camera"}, {7, "Cinematic3Camera", "CloseUp3Camera"}};
    Classroom c;
    c.load();
    c.choose();
    c.answer(1, true);
    c.skip();
    for (const Row &row : rows) {
        SCOPED_TRACE("question " + std::to_string(row.q));
        const std::string n = std::to_string(row.q);
        const auto m = c.mark();
        c.press("Go " + n);
        // The index is zero-based: question 2 sets 1, question 7 sets 6.
        EXPECT_EQ(game::Camera3::bubbles_to_show_minus1, row.q - 1);
        EXPECT_EQ(c.count(std::string("camera-enabled ") + row.first_camera, m), 1u);
        EXPECT_EQ(c.count("sound-played Cinematic" + n, m), 1u);
        c.run_until([&] { return c.group(row.q).active_self(); }, "the bubbles");
        // The last camera goes off when the view returns to the classroom, which has to come
        // before the bubbles.
        EXPECT_EQ(c.count(std::string("camera-disabled ") + row.last_camera, m), 1u);
        // Only this question's group is revealed.
        for (int other = 1; other <= 7; ++other) {
            EXPECT_EQ(c.group(other).active_self(), other == row.q) << "group " << other;
        }
        c.tap(c.bubble(row.q, true));
        // The seventh answer ends the round and opens no skip panel, so there is nothing to skip.
        if (row.q < 7) {
            c.skip();
        }
    }
}

TEST(Cinematic, TheBlackboardIsWrittenOnlyInMathRounds) {
    for (const char *button : {"MathButton", "CapitalsButton", "CountriesButton"}) {
        SCOPED_TRACE(button);
        Classroom c;
        c.load();
        // The text the board holds before the quiz is chosen; in the other two quizzes it must
        // still be there at question 2.
        const std::string before = c.component<platform::Text3D>("BlackBoardText").text();
        c.choose(button);
        c.answer(1, true);
        c.skip();
        // Checked at question 2, so in a math round the board must have been rewritten since
        // question 1 and show entry 1 of the draw.
        c.reveal(2);
        // Made into a string so that the characters are compared and not the two pointers.
        const bool math = std::string(button) == "MathButton";
        EXPECT_EQ(c.component<platform::Text3D>("BlackBoardText").text(),
                  math ? (*c.g().drawn_questions())[1] : before);
    }
}

// Calls the reveal directly for each valid index: 0 shows group 1 and 6 shows group 7. The inner
// loop checks all seven groups, so a neighbour shown by mistake fails too.
TEST(Cinematic, ShowAnswersRevealsTheGroupAfterTheGivenIndex) {
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE("index " + std::to_string(n));
        Classroom c;
        c.load();
        c.choose();
        c.g().ShowAnswers(n);
        // Exactly the delay with no margin, so a reveal that came later would fail.
        c.run_for(game::kRevealDelay);
        for (int q = 1; q <= 7; ++q) {
            EXPECT_EQ(c.group(q).active_self(), q == n + 1) << "group " << q;
        }
    }
}

// Pausing covers the screen but does not stop time: the flight, the closing event and the reveal
// delay all run on while the panel is up.
TEST(Cinematic, RunsOnBehindThePausePanel) {
    Classroom c;
    c.load();
    c.choose();
    c.press("Go 1");
    c.press("uiMenuBtn");
    EXPECT_TRUE(c.object("PausePanel").active_self());
    c.run_until([&] { return c.group(1).active_self(); }, "the bubbles behind the pause panel");
    c.press("ResumeButton");
    EXPECT_FALSE(c.object("PausePanel").active_self());
}

// --- taps ------------------------------------------------------------------------------------

TEST(Tap, ARightAnswerScoresShowsTheTickAndStartsTheDance) {
    Classroom c;
    c.load();
    c.choose();
    c.reveal(1);
    platform::GameObject &b = c.bubble(1, true);
    const auto m = c.mark();
    c.tap(b);
    // Only the first 19 lines are compared, because animator effects follow in the same frame.
    // They cover the whole answer, from the tap through score, mark and dance to the hidden
    // question and the switch to the reaction camera.
    EXPECT_THAT(first(c.since(m), 19),
                ElementsAre("tapped " + b.name(), "log log TrueAnswer", "haptic haptics selection",
                            "text-set _UI_score 1/7", "text-set _UI_scorefinal Score: 1/7",
                            "activated Question_Result", "color-set Question_Result 34,250,0,255",
                            "sprite-set Mark tick", "activated PartyLights",
                            "trigger-set PartyLights party", "sound-played DabMusic1",
                            "trigger-cleared Quillon backtoidle",
                            "trigger-cleared QuillonBody backtoidle", "trigger-set Quillon dab",
                            "deactivated Bubbles 1", "deactivated Question 1 Panel",
                            "trigger-set SkipPanel go", "camera-enabled ReactionCamera1",
                            "camera-disabled ClassroomBackCamera"));
    // `question` counts the answers given, while `next_question` names the question that the
    // coming skip will open.
    EXPECT_EQ(Gmanager::question, 1);
    EXPECT_EQ(Gmanager::score, 1);
    EXPECT_EQ(Gmanager::mistakes, 0);
    EXPECT_EQ(Gmanager::next_question, 2);
}

// Compared with a right answer, no score text is written and the idle triggers are cleared before
// the mark shows. From the hiding of the bubbles on, the last five steps are the same.
TEST(Tap, AWrongAnswerCountsAMistakeShowsTheCrossAndStartsTheReaction) {
    Classroom c;
    c.load();
    c.choose();
    c.reveal(1);
    platform::GameObject &b = c.bubble(1, false);
    const auto m = c.mark();
    c.tap(b);
    EXPECT_THAT(first(c.since(m), 15),
                ElementsAre("tapped " + b.name(), "log log FalseAnswer",
                            "haptic haptics medium impact", "trigger-cleared Quillon backtoidle",
                            "trigger-cleared QuillonBody backtoidle", "activated Question_Result",
                            "color-set Question_Result 255,23,0,255", "sprite-set Mark cross",
                            "sound-played WrongAnswer", "trigger-set Quillon ruler_slap",
                            "deactivated Bubbles 1", "deactivated Question 1 Panel",
                            "trigger-set SkipPanel go", "camera-enabled ReactionCamera1",
                            "camera-disabled ClassroomBackCamera"));
    EXPECT_EQ(Gmanager::score, 0);
    EXPECT_EQ(Gmanager::mistakes, 1);
    // The running score is not rewritten after a wrong answer.
    EXPECT_EQ(c.component<platform::UIText>("_UI_score").text(), "0/7");
}

TEST(Tap, ABubbleWithoutAVerdictTagCountsOnlyAsAnswered) {
    Classroom c;
    c.load();
    c.choose();
    c.reveal(1);
    platform::GameObject &b = c.bubble(1, false);
    // The tag decides between right and wrong, so without either one neither branch is taken. The
    // answer is still counted, the bubbles hide and the skip panel opens, so the round can go on.
    b.set_tag("Untagged");
    const auto m = c.mark();
    c.tap(b);
    EXPECT_EQ(Gmanager::question, 1);
    EXPECT_EQ(Gmanager::score, 0);
    EXPECT_EQ(Gmanager::mistakes, 0);
    EXPECT_EQ(c.count("activated Question_Result", m), 0u);
    EXPECT_EQ(c.count("deactivated Bubbles 1", m), 1u);
    EXPECT_EQ(c.count("trigger-set SkipPanel go", m), 1u);
}

TEST(Tap, TheRestartButtonShowsFromTheThirdMistakeOn) {
    Classroom c;
    c.load();
    c.choose();
    std::vector<std::size_t> shown_after;
    for (int q = 1; q <= 5; ++q) {
        // Marked before each answer, so every entry counts the activations caused by that one
        // answer.
        const auto m = c.mark();
        c.answer(q, false);
        shown_after.push_back(c.count("activated UI_restart", m));
        c.skip();
    }
    // The third mistake brings the button up. The zeros after it mean that it is not activated
    // again while showing, and the check below confirms that it is still there.
    EXPECT_THAT(shown_after, ElementsAre(0u, 0u, 1u, 0u, 0u));
    EXPECT_TRUE(c.object("UI_restart").active_self());
}

// After an answer the question to open lies between 2 and 7. The value 1 is just below that range,
// 8 just above it, and -1 stands for the negatives.
TEST(Tap, AnswerNextQuestionOutsideTheRoundHidesAndOpensNothing) {
    for (const int value : {1, 8, -1}) {
        SCOPED_TRACE("next_question " + std::to_string(value));
        Classroom c;
        c.load();
        c.choose();
        c.reveal(1);
        platform::GameObject &b = c.bubble(1, true);
        // The bubble carries the number of the question that follows it, so overwriting it here
        // changes what this one tap asks for.
        b.require_component<game::MyCharacter>().next_question = value;
        const auto m = c.mark();
        c.tap(b);
        EXPECT_EQ(c.count("deactivated Bubbles 1", m), 0u);
        EXPECT_EQ(c.count("deactivated Question 1 Panel", m), 0u);
        const auto m2 = c.mark();
        c.skip();
        // Matches a "show" trigger on any object, so a wrong question's panel opening would be
        // caught as well.
        EXPECT_THAT(c.since(m2,
                            [](const Effect &e) {
                                return e.kind == EffectKind::TriggerSet && e.detail == "show";
                            }),
                    IsEmpty());
    }
}

// --- skips -----------------------------------------------------------------------------------

TEST(Skip, ReturnsToRestAndOpensTheNextQuestion) {
    Classroom c;
    c.load();
    c.choose();
    c.answer(1, true);
    // Lets the answer's own effects pass before the mark, so the skip's effects start the list.
    c.run_for(1.0);
    const auto m = c.mark();
    c.skip();
    // The journal names the object that got the trigger, so the four pupils' bodies all appear as
    // plain "Body" lines. The party lights go off last, after the next question has opened.
    EXPECT_THAT(first(c.since(m), 18),
                ElementsAre("button-pressed SkipButton Next question",
                            "camera-enabled ClassroomBackCamera", "camera-disabled ReactionCamera1",
                            "trigger-set SkipPanel reset", "trigger-set Quillon backtoidle",
                            "trigger-set QuillonBody backtoidle", "trigger-set Pupil1 backtoidle",
                            "trigger-set Body backtoidle", "trigger-set Pupil2 backtoidle",
                            "trigger-set Body backtoidle", "trigger-set Pupil3 backtoidle",
                            "trigger-set Body backtoidle", "trigger-set Pupil4 backtoidle",
                            "trigger-set Body backtoidle", "sound-stopped DabMusic1",
                            "trigger-set Question 2 Panel show", "sound-played Problem2",
                            "deactivated PartyLights"));
}

TEST(Skip, StopsTheLaughThatIsStillPlaying) {
    Classroom c;
    c.load();
    c.choose();
    c.answer(1, false);
    c.run_for(1.1); // the laugh starts a second after the answer
    // Without a laugh in progress there would be nothing to stop, and the check below would say
    // little.
    ASSERT_TRUE(c.component<platform::AudioSource>("Laugh1").is_playing());
    const auto m = c.mark();
    c.skip();
    const auto lines = c.since(m);
    // The laugh is stopped last, after the next question has opened.
    const auto it = std::find(lines.begin(), lines.end(), "sound-played Problem2");
    // An ASSERT, because the next line steps past `it`, which is not allowed at the end of the
    // list.
    ASSERT_NE(it, lines.end()) << ::testing::PrintToString(lines);
    // The whole tail is compared, so the stopped laugh must be the only effect after the
    // question's sound.
    EXPECT_EQ(std::vector<std::string>(it + 1, lines.end()),
              std::vector<std::string>{"sound-stopped Laugh1"});
}

TEST(Skip, RequestsAnInterstitialOnlyAfterAnswersTwoFourAndSix) {
    Classroom c;
    c.load();
    c.choose();
    std::vector<std::size_t> ads;
    for (int q = 1; q <= 6; ++q) {
        // Odd questions are answered wrong and even ones right, so the round holds both kinds of
        // answer.
        c.answer(q, q % 2 == 0);
        // Marked between the answer and the skip, so only the skip's own request is counted and
        // the interstitial asked for by the start button stays out.
        const auto m = c.mark();
        c.skip();
        ads.push_back(c.count("ad-requested ads interstitial", m));
    }
    EXPECT_THAT(ads, ElementsAre(0u, 1u, 0u, 1u, 0u, 1u));
}

// --- the seventh answer and the round end ----------------------------------------------------

TEST(SeventhAnswer, EndsTheRoundWithoutSkipPanelOrCameraSwitch) {
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "wrong");
        Classroom c;
        c.load();
        c.choose();
        // Six right answers already reach the five needed to win, so both rows take the win ending
        // and differ only in the last tap.
        for (int q = 1; q <= 6; ++q) {
            c.answer(q, true);
            c.skip();
        }
        c.reveal(7);
        const auto m = c.mark();
        c.tap(c.bubble(7, right));
        EXPECT_EQ(c.count("trigger-set SkipPanel go", m), 0u);
        // Not even the usual switch to the reaction camera may happen, so the view stays on the
        // classroom.
        EXPECT_THAT(c.since(m, is_camera), IsEmpty());
        EXPECT_EQ(c.count("trigger-set Quillon dab", m), 0u) << "no dance after the seventh";
        EXPECT_EQ(c.count("sound-played DabMusic1", m), 0u);
        EXPECT_EQ(c.count("sound-played WrongAnswer", m), 0u);
        EXPECT_EQ(c.count("log log Game Over", m), 1u);
        EXPECT_EQ(Gmanager::question, 7);
        EXPECT_TRUE(c.camera_on("ClassroomBackCamera"));
    }
}

// One full round: `right[0]` is the answer to question 1, and all seven entries must be given,
// since the test reads up to index 6. `win` is the ending expected.
struct RoundEndRow {
    const char *name;
    std::vector<bool> right;
    bool win;
};

// The limit is five right answers wherever they fall: the first two rows put the two wrong answers
// at the end and at the start. Four right answers lose even when the last one is right.
TEST(RoundEnd, FiveRightAnswersWinAndFourLose) {
    const RoundEndRow rows[] = {
        {"five right, the last two wrong", {true, true, true, true, true, false, false}, true},
        {"five right, the first two wrong", {false, false, true, true, true, true, true}, true},
        {"all seven right", {true, true, true, true, true, true, true}, true},
        {"four right", {true, false, true, false, true, false, true}, false},
        {"none right", {false, false, false, false, false, false, false}, false},
    };
    for (const RoundEndRow &row : rows) {
        SCOPED_TRACE(row.name);
        Classroom c;
        c.load();
        c.choose();
        for (int q = 1; q <= 6; ++q) {
            c.answer(q, row.right[static_cast<std::size_t>(q - 1)]);
            c.run_for(1.5);
            c.skip();
        }
        c.reveal(7);
        const auto m = c.mark();
        c.tap(c.bubble(7, row.right[6]));
        // The lines up to and including "Game Over" are the answer's own; the ending is what comes
        // after them.
        const auto lines = c.since(m);
        const auto end = std::find(lines.begin(), lines.end(), "log log Game Over");
        // An ASSERT, because `end + 1` below must not go past the end of the list.
        ASSERT_NE(end, lines.end());
        std::vector<std::string> rest(end + 1, lines.end());
        // HideScore comes last in both endings.
        const std::vector<std::string> hide{"deactivated _UI_score", "deactivated _UI_scoret",
                                            "deactivated UI_restart", "deactivated uiMenuBtn",
                                            "deactivated MathQuizPanel"};
        // Built in a lambda that is called at once, so the list can be const. Each of the five
        // characters gives three lines: its body's idle trigger is cleared, the body gets the
        // final reaction, and the character itself goes to idle. That makes 15 lines in this exact
        // order.
        const std::vector<std::string> finals = [&] {
            std::vector<std::string> out;
            const char *reaction = row.win ? "final_win" : "final_fail";
            for (const char *who : {"Quillon", "Pupil1", "Pupil2", "Pupil3", "Pupil4"}) {
                const std::string sub = std::string(who) == "Quillon" ? "QuillonBody" : "Body";
                out.push_back("trigger-cleared " + sub + " backtoidle");
                out.push_back("trigger-set " + sub + " " + reaction);
                out.push_back(std::string("trigger-set ") + who + " backtoidle");
            }
            return out;
        }();
        std::vector<std::string> expected;
        if (row.win) {
            // Which praise line plays is left open, so the line found is checked for its prefix
            // and then used as the expected one. If nothing followed "Game Over", the empty string
            // fails the prefix check.
            const std::string praise = rest.empty() ? "" : rest.front();
            EXPECT_EQ(praise.rfind("sound-played QuillonPraise", 0), 0u) << praise;
            expected.push_back(praise);
            expected.push_back("trigger-set WinPanel go");
            for (const char *confetti : {"WinConfetti1", "WinConfetti2", "WinConfetti3"}) {
                expected.push_back(std::string("activated ") + confetti);
                expected.push_back(std::string("particles-played ") + confetti);
            }
            // In a win the characters react after the panel and the confetti, and before the party
            // lights and the final sound.
            expected.insert(expected.end(), finals.begin(), finals.end());
            expected.push_back("activated PartyLights");
            expected.push_back("trigger-set PartyLights go");
            expected.push_back("sound-played finalwin");
        } else {
            // A loss starts with the panel and has no praise, confetti, lights or final sound.
            expected.push_back("trigger-set GameOverPanel go");
            expected.insert(expected.end(), finals.begin(), finals.end());
        }
        // The deactivation of UI_restart is journaled only when it was showing.
        const bool restart_shown = std::count(row.right.begin(), row.right.end(), false) >= 3;
        // The winning rows have at most two wrong answers and so drop the restart line, while both
        // losing rows have three or more and keep it. That gives 30 lines for a win and 21 for a
        // loss.
        for (const std::string &h : hide) {
            if (h != "deactivated UI_restart" || restart_shown) {
                expected.push_back(h);
            }
        }
        EXPECT_THAT(first(rest, expected.size()), ElementsAreArray(expected));
    }
}

TEST(RoundEnd, RestartReloadsTheClassroomWithFreshCounters) {
    Classroom c;
    c.load();
    // Three right and four wrong answers lose, which brings up the panel that holds this restart
    // button.
    c.play_round({true, false, false, false, true, true, false});
    c.run_for(1.0);
    auto m = c.mark();
    c.press("GameOverRestart");
    EXPECT_THAT(c.since(m),
                ElementsAre("button-pressed GameOverRestart Restart", "load-requested scenes 0",
                            "haptic haptics selection", "ad-requested ads interstitial"));
    // The press only requests the load; after one frame the classroom is new. The counters are
    // static and outlive the old scene's objects, so they read zero only if something resets them.
    c.tick();
    EXPECT_EQ(Gmanager::score, 0);
    EXPECT_EQ(Gmanager::mistakes, 0);
    EXPECT_EQ(Gmanager::question, 0);
    EXPECT_FALSE(Gmanager::math);
    // A fresh classroom: the start button waves again.
    m = c.mark();
    c.press("StartButton");
    // The wave comes only with the first start press in a classroom, so seeing it again shows that
    // this memory was reset too.
    EXPECT_EQ(c.count("trigger-set Quillon wave", m), 1u);
}

TEST(RoundEnd, GoRewardsClicksThenLoadsTheRewardsScreen) {
    Classroom c;
    c.load();
    // Seven right answers win, so the rewards button pressed below is the one of the win ending.
    c.play_round({true, true, true, true, true, true, true});
    c.run_for(1.0);
    const auto m = c.mark();
    c.press("WinRewards");
    EXPECT_THAT(c.since(m), ElementsAre("button-pressed WinRewards Rewards", "sound-played UI_menu",
                                        "haptic haptics selection", "load-requested scenes 1",
                                        "ad-requested ads interstitial"));
    // The load is a request until the next frame, so the current scene is read only after this
    // tick.
    c.tick();
    EXPECT_EQ(c.engine.current_scene(), scenes::kRewards);
}

} // namespace
