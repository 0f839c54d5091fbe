// The pause panel's ways out of a round, played through a host's input router as a player would:
// "Main menu" loads the classroom again, which opens on its main menu; "Restart lesson" does the
// same and then the router presses Start and the same lesson's button itself, each on the first
// frame it is on show. Its journal, from the press on, is the journal of a player who pressed
// "Main menu" and then Start and the lesson's button on those frames: the same effects at the
// same times, so each step is the game's own.

#include "app/model/command.hpp"
#include "app/model/host.hpp"
#include "app/model/round_review.hpp"
#include "reactions/camera_shake.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/scene_names.hpp"
#include "scenes/settings_panel.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace names = scenes::names;
using app::Command;
using classroom_test::Classroom;
using classroom_test::ClassroomSetup;
using ::testing::ElementsAre;

/// A lesson "Lesson k" of seven questions.
std::shared_ptr<const game::LessonBank> lesson(int k) {
    auto bank = std::make_shared<game::LessonBank>();
    bank->title = "Lesson " + std::to_string(k);
    bank->file = "/lessons/L" + std::to_string(k) + ".toml";
    for (int n = 1; n <= 7; ++n) {
        const std::string s = "L" + std::to_string(k) + " " + std::to_string(n);
        bank->questions.push_back({s + "?", s + " right", s + " a", s + " b", s + " c", s + " d"});
        bank->notes.emplace_back();
    }
    return bank;
}

ClassroomSetup with_lessons(int count) {
    auto banks = std::make_shared<std::vector<std::shared_ptr<const game::LessonBank>>>();
    for (int k = 1; k <= count; ++k) {
        banks->push_back(lesson(k));
    }
    ClassroomSetup setup;
    setup.seed = 3;
    setup.settings.lessons = banks;
    return setup;
}

/// Every class-wide field as the program starts with it: two games played in one process must
/// each begin as the first does (the shake's lasting values draw from the shared random source).
void as_at_program_start() {
    game::Gmanager::score = 0;
    game::Gmanager::mistakes = 0;
    game::Gmanager::question = 0;
    game::Gmanager::math = false;
    game::Gmanager::next_question = 0;
    game::Camera3::bubbles_to_show_minus1 = 0;
    game::CameraShake::restore_start_values();
}

/// The classroom with a headless host in front of it: what a player gives goes through the
/// host's router, and each frame is the host's.
struct Played {
    explicit Played(ClassroomSetup setup = {}) : c((as_at_program_start(), std::move(setup))), host(c.engine) {
        c.load();
    }
    Classroom c;
    app::HeadlessHost host;

    void frame() { host.frame(); }
    /// The host's frames until `done` holds; a test failure when it does not within 30 s.
    template <class Done> void frames_until(Done done, std::string_view what) {
        const double deadline = c.engine.time() + 30.0;
        while (!done()) {
            if (c.engine.time() > deadline) {
                ADD_FAILURE() << "gave up waiting for " << what;
                return;
            }
            frame();
        }
    }
    /// Frames until `name` is on show at full size, then a press of it through the router, and
    /// the frame that delivers it.
    void press(std::string_view name) {
        frames_until([&] { return host.model().fully_shown(name); }, name);
        host.event(Command::press(c.object(name)));
        frame();
    }
    /// The lesson chosen through the router and the round played to question `q`'s panel.
    void to_question(int q, std::string_view lesson_button, std::vector<std::string_view> before = {}) {
        press(names::kStartButton);
        for (std::string_view b : before) {
            press(b);
        }
        press(lesson_button);
        c.run_for(game::kFirstQuestionDelay);
        for (int k = 1; k < q; ++k) {
            c.answer(k, k % 2 == 0);
            c.run_for(1.5);
            c.skip();
        }
        c.run_until([&] { return host.model().moments.question == q; }, "the question's panel");
    }
    /// Frames until the router has nothing left to press and the round's first question is up.
    void until_question_1() {
        frames_until(
            [&] { return !host.router().restarting_lesson() && host.model().moments.question == 1; },
            "question 1 again");
    }
    /// The journal from `mark`, each line with its time in frames since `from`, the log left out.
    std::vector<std::string> timed(std::size_t mark, double from) const {
        std::vector<std::string> out;
        const auto& effects = c.journal.effects();
        for (std::size_t k = mark; k < effects.size(); ++k) {
            if (effects[k].kind != platform::EffectKind::LogLine) {
                const long frames = std::lround((effects[k].time - from) / platform::kFrame);
                out.push_back(std::to_string(frames) + " " + classroom_test::line_of(effects[k]));
            }
        }
        return out;
    }
};

std::vector<std::string> first(const std::vector<std::string>& lines, std::size_t n) {
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size()))};
}

struct WayOutCase {
    const char* name;
    int question;             ///< the question whose panel is up when the player pauses
    const char* lesson;       ///< the lesson's button
    std::vector<std::string_view> before; ///< the presses that lead to it after Start
    int lessons = 0;          ///< teachers' lessons offered
};

void PrintTo(const WayOutCase& w, std::ostream* os) { *os << w.name; }

class PauseWayOut : public ::testing::TestWithParam<WayOutCase> {};

TEST_P(PauseWayOut, MainMenuReloadsTheClassroomOntoItsMenuWithTheRestartsOwnSteps) {
    const WayOutCase& w = GetParam();
    Played p(with_lessons(w.lessons));
    p.to_question(w.question, w.lesson, w.before);
    p.press(names::kPauseButton);
    const auto m = p.c.mark();
    p.press(names::kPauseMainMenuButton);
    EXPECT_THAT(first(p.c.since(m), 4),
                ElementsAre("button-pressed PauseMainMenuButton Main menu",
                            "load-requested scenes 0", "haptic haptics selection",
                            "ad-requested ads interstitial"));
    p.frame();
    EXPECT_TRUE(p.host.model().moments.menu);
    EXPECT_EQ(p.host.model().music, nullptr) << "the quiz music went with the old classroom";
    EXPECT_EQ(p.c.g().question, 0);
    // Nothing else is pressed for the player.
    const auto after = p.c.mark();
    p.c.run_for(3.0);
    EXPECT_TRUE(p.c.since(after, [](const platform::Effect& e) {
                        return e.kind == platform::EffectKind::ButtonPressed;
                    }).empty());
    EXPECT_TRUE(p.host.model().moments.menu);
}

TEST_P(PauseWayOut, RestartLessonIsTheMainMenuThenStartAndTheLessonPressedOnTheFramesTheyCome) {
    const WayOutCase& w = GetParam();
    // The router presses for the player...
    Played asked(with_lessons(w.lessons));
    asked.to_question(w.question, w.lesson, w.before);
    asked.press(names::kPauseButton);
    const auto m = asked.c.mark();
    const double t = asked.c.engine.time();
    asked.host.event(Command::press(asked.c.object(names::kRestartLessonButton)));
    asked.frame();
    asked.until_question_1();
    // ...as a player who pressed each button on the first frame it was on show.
    Played by_hand(with_lessons(w.lessons));
    by_hand.to_question(w.question, w.lesson, w.before);
    by_hand.press(names::kPauseButton);
    const auto hm = by_hand.c.mark();
    const double ht = by_hand.c.engine.time();
    by_hand.host.event(Command::press(by_hand.c.object(names::kPauseMainMenuButton)));
    by_hand.frame();
    by_hand.press(names::kStartButton);
    for (std::string_view b : w.before) {
        by_hand.press(b);
    }
    by_hand.press(w.lesson);
    by_hand.frames_until([&] { return by_hand.host.model().moments.question == 1; }, "question 1");

    std::vector<std::string> got = asked.timed(m, t);
    std::vector<std::string> want = by_hand.timed(hm, ht);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "1 button-pressed RestartLessonButton Restart lesson");
    EXPECT_EQ(want.front(), "1 button-pressed PauseMainMenuButton Main menu");
    got.erase(got.begin());
    want.erase(want.begin());
    const auto differ = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    EXPECT_TRUE(differ.first == got.end() && differ.second == want.end())
        << "first difference: "
        << (differ.first != got.end() ? *differ.first : std::string("(ends)")) << " where a player's has "
        << (differ.second != want.end() ? *differ.second : std::string("(ends)"));

    // The presses themselves, in order, and the lesson's round drawn again from its start.
    const auto pressed = asked.c.since(m, [](const platform::Effect& e) {
        return e.kind == platform::EffectKind::ButtonPressed;
    });
    std::vector<std::string> lessons_presses{"button-pressed RestartLessonButton Restart lesson",
                                             "button-pressed StartButton Start"};
    for (std::string_view b : w.before) {
        lessons_presses.push_back("button-pressed " + std::string(b) + " " +
                                  asked.c.component<platform::Button>(b).label());
    }
    lessons_presses.push_back("button-pressed " + std::string(w.lesson) + " " +
                              asked.c.component<platform::Button>(w.lesson).label());
    EXPECT_EQ(pressed, lessons_presses);
    EXPECT_EQ(asked.c.g().question, 0);
    EXPECT_EQ(asked.host.model().quiz, by_hand.host.model().quiz);
    EXPECT_FALSE(asked.host.model().quiz.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PauseWayOut,
    ::testing::Values(WayOutCase{"MathFromQuestion1", 1, "MathButton", {}},
                      WayOutCase{"CountriesFromQuestion4", 4, "CountriesButton", {}},
                      WayOutCase{"ALessonOnItsSecondPageFromQuestion3", 3, "Lesson 6",
                                 {names::kMoreLessonsButton, names::kLessonsLaterButton}, 6}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PauseSettings, HintsTurnedOffOnThePanelMidRoundHoldFromTheNextMiss) {
    ClassroomSetup setup;
    auto box = setup.settings.choices;
    Played p(std::move(setup));
    app::RoundWatch watch(p.c.engine, {.hints = true, .choices = box});
    p.to_question(1, names::kMathButton);
    p.c.answer(1, false);
    EXPECT_TRUE(watch.hinted_bubble().has_value()) << "hints are on by default";
    p.c.run_for(1.5);
    p.c.skip();
    p.press(names::kPauseButton);
    p.press(scenes::names::kPauseSettingsButton);
    p.press(scenes::names::kHintsButton);
    EXPECT_FALSE(box->get().hints);
    p.press(scenes::names::kSettingsBackButton);
    p.press(names::kResumeButton);
    p.c.answer(2, false);
    EXPECT_FALSE(watch.hinted_bubble().has_value()) << "the panel's choice reached the watch";
}

TEST(PauseWayOut, ARestartLessonWhosePressIsDroppedPlansNothingForALaterReload) {
    Played p;
    p.to_question(1, "MathButton");
    p.press(names::kPauseButton);
    // Resume and Restart lesson asked in one frame: the pause panel leaves first, so the second
    // press is the panel's no more and no reload comes of it.
    p.host.event(Command::press(p.c.object(names::kResumeButton)));
    p.host.event(Command::press(p.c.object(names::kRestartLessonButton)));
    p.frame();
    p.frame();
    EXPECT_FALSE(p.host.router().restarting_lesson());
    EXPECT_GT(p.host.model().moments.question, 0) << "still in the round";
}

} // namespace
