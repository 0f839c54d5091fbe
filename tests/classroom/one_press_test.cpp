// One press, one action: a second press on a button whose panel has been asked to hide or reset
// (or a second press in the same frame) does nothing, so each effect of the first press shows
// once in the journal. And the UI is in front of the scene: the pause panel holds the player's
// taps on the bubbles behind it while the round goes on.

#include "classroom/gmanager.hpp"
#include "scenes/scenes.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;

// One double press: `setup` brings the scene to the right state, `first` is pressed,
// `frames_between` frames run, then `second` is pressed.
struct Row {
    const char* name;
    // Runs before the journal is marked, so the presses and scene loads it makes are not counted.
    std::function<void(Classroom&)> setup;
    const char* first;
    const char* second;
    int frames_between; ///< 0: both presses land in one frame
    std::vector<std::string> once; ///< journal lines the two presses must make exactly once
    // Journal lines the second press would make if it were taken. Left empty where both presses
    // are on the same button, since a repeat would already break the count of one in `once`.
    std::vector<std::string> never;
};

// Leaves the round with question 1 answered and its skip still to come, 1.5 seconds after the
// answer.
void to_question_1_answered(Classroom& c) {
    c.choose();
    c.answer(1, true);
    c.run_for(1.5);
}

TEST(OnePressOneAction, EachDoublePressMakesItsEffectsOnce) {
    const Row rows[] = {
        {"quiz choice × quiz choice", [](Classroom& c) { c.press("StartButton"); },
         "CapitalsButton", "MathButton", 3,
         {"button-pressed CapitalsButton Capitals", "trigger-set SecondMenuPanel hide"},
         {"button-pressed MathButton Math"}},
        {"quiz choice × quiz choice, one frame", [](Classroom& c) { c.press("StartButton"); },
         "CapitalsButton", "MathButton", 0, {"button-pressed CapitalsButton Capitals"},
         {"button-pressed MathButton Math"}},
        {"quiz choice then Back", [](Classroom& c) { c.press("StartButton"); }, "MathButton",
         "BackButton", 2, {"button-pressed MathButton Math"},
         {"button-pressed BackButton Back", "activated MainMenuPanel"}},
        {"Skip × 2", to_question_1_answered, "SkipButton", "SkipButton", 2,
         {"button-pressed SkipButton Next question", "trigger-set SkipPanel reset",
          "trigger-set Question 2 Panel show"},
         {}},
        {"Skip × 2, one frame", to_question_1_answered, "SkipButton", "SkipButton", 0,
         {"button-pressed SkipButton Next question", "trigger-set Question 2 Panel show"}, {}},
        {"Restart × 2",
         [](Classroom& c) {
             c.choose();
             // The button normally shows from the third mistake on; switching it on directly saves
             // playing three wrong answers.
             c.object("UI_restart").set_active(true);
         },
         "UI_restart", "UI_restart", 0, {"button-pressed UI_restart Restart", "load-requested scenes 0"},
         {}},
        {"GoRewards × 2", [](Classroom& c) { c.choose(); }, "GameOverRewards", "GameOverRewards", 0,
         {"button-pressed GameOverRewards Rewards", "load-requested scenes 1",
          "ad-requested ads interstitial"},
         {}},
        {"a character button × 2",
         [](Classroom& c) {
             // The character buttons belong to another scene, so it is loaded and two frames are
             // run before the loop looks for the first button.
             c.engine.load_scene(scenes::kRewards);
             c.tick(2);
         },
         "Character 2 Button", "Character 2 Button", 0, {"load-requested scenes 2"}, {}},
        {"the jump-scare button × 2",
         [](Classroom& c) {
             c.engine.load_scene(scenes::kJumpScare);
             c.tick(2);
         },
         "JumpscareButton", "JumpscareButton", 5,
         {"activated JumpscarePanel", "sound-played JumpscareSound"}, {}},
    };
    // Each row gets a classroom of its own, so a panel left hiding by one row cannot swallow a
    // press in the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Classroom c;
        c.load();
        row.setup(c);
        const auto m = c.mark();
        c.engine.press(c.component<platform::Button>(row.first));
        if (row.frames_between > 0) {
            c.tick(row.frames_between);
        }
        // The second button is looked up only now, because the first press and the frames after it
        // may have changed what is there. If the object or its Button is missing, the second press
        // is left out and the counts below still apply.
        if (platform::GameObject* o = classroom_test::find_any(c.engine, row.second)) {
            if (auto* b = o->get_component<platform::Button>()) {
                c.engine.press(*b);
            }
        }
        // Gives delayed effects time to reach the journal, so a second action that came late would
        // also be counted.
        c.run_for(1.0);
        for (const std::string& line : row.once) {
            EXPECT_EQ(c.count(line, m), 1u) << line;
        }
        for (const std::string& line : row.never) {
            EXPECT_EQ(c.count(line, m), 0u) << line;
        }
    }
}

// Follows two quiz choices through to the opening of question 1, where a second choice that was
// taken would show as a changed lesson or a second opening.
TEST(OnePressOneAction, TheLessonChosenFirstIsTheLessonPlayed) {
    Classroom c;
    c.load();
    c.press("StartButton");
    c.press("CapitalsButton");
    c.tick(2);
    c.press("MathButton");
    // The half second past the delay matters: a choice taken two frames after the first would open
    // its own question 1 two frames later, still inside this run.
    c.run_for(game::kFirstQuestionDelay + 0.5);
    // The flag is false for Countries too, so this shows only that the Math press did not take
    // hold.
    EXPECT_FALSE(game::Gmanager::math) << "a Capitals round";
    EXPECT_EQ(c.count("trigger-set Question 1 Panel show"), 1u) << "question 1 is shown once";
}

// The other side of the rule: ignoring presses on a hiding panel must end once the panel is shown
// again. Start, Back and Start bring the quiz choice up a second time, and its button has to work.
TEST(OnePressOneAction, AShownPanelTakesPressesAgain) {
    Classroom c;
    c.load();
    c.press("StartButton");
    c.press("BackButton");
    c.run_for(0.5);
    const auto m = c.mark();
    c.press("StartButton");
    c.run_for(0.5);
    c.press("MathButton");
    EXPECT_EQ(c.count("button-pressed MathButton Math", m), 1u);
}

// The bubbles are revealed before the pause, so they are active and could be tapped; only the
// panel in front keeps the taps from them.
TEST(UiInFront, ThePausePanelHoldsBubbleTapsWhileTheRoundGoesOn) {
    Classroom c;
    c.load();
    c.choose();
    c.reveal(1);
    c.press("uiMenuBtn");
    ASSERT_TRUE(c.object("PausePanel").active_self());
    const auto m = c.mark();
    for (bool right : {true, false}) {
        c.tap(c.bubble(1, right));
    }
    c.run_for(1.0);
    EXPECT_EQ(c.count("tapped " + c.bubble(1, true).name(), m), 0u);
    EXPECT_EQ(c.count("tapped " + c.bubble(1, false).name(), m), 0u);
    // A pointer anywhere on the dimmed screen reaches nothing behind it.
    c.engine.tap_screen(640, 360, 1280, 720);
    // The tap above is at the middle of a 1280 by 720 screen; a frame runs before the journal is
    // read.
    c.tick();
    // Filtering by kind catches a tap on any object, where the two counts above look for the
    // question's two bubbles by name.
    EXPECT_EQ(c.since(m, [](const platform::Effect& e) {
                   return e.kind == platform::EffectKind::Tapped;
               }).size(),
              0u);

    c.press("ResumeButton");
    // The same bubble that gave nothing behind the panel is tapped again, which shows that the
    // panel held the tap and not the bubble.
    const auto after = c.mark();
    c.tap(c.bubble(1, true));
    EXPECT_EQ(c.count("tapped " + c.bubble(1, true).name(), after), 1u) << "resumed, the tap lands";
}

} // namespace
