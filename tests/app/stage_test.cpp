// The stage every front end reads the scene through: props found once per scene load, handles
// that go dark with their scene and come back after the next update, and the bubbles on show
// with the place and the answer each shows.

#include "app/model/round_review.hpp"
#include "app/model/stage.hpp"
#include "app/terminal/scene_reading.hpp"
#include "classroom/gmanager.hpp"
#include "platform/journal.hpp"
#include "platform/ui.hpp"
#include "scenes/scene_names.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using terminal_test::Played;
namespace names = scenes::names;

// Played has already loaded the classroom and run one frame, so a stage of the test's own needs
// just one update() to find the props. The table holds plain pointers, which stay good because no
// scene is loaded before the test ends.
TEST(Stage, FindsEveryPropOfTheClassroomAndItsHiddenOnesToo) {
    Played p;
    app::Stage stage;
    stage.update(p.engine);
    struct Row {
        const char* name;
        const platform::GameObject* found;
    };
    const Row rows[] = {
        {"teacher", stage.teacher()},           {"teacher's body", stage.teacher_body()},
        {"ruler", stage.ruler()},               {"hit effect", stage.hit_fx()},
        {"classmates", stage.classmates()},     {"party lights", stage.party_lights()},
        {"board text", stage.board_text()},     {"ball", stage.ball()},
        {"pupil 1", stage.pupil(1)},            {"pupil 4's body", stage.pupil_body(4)},
        {"pane 1", stage.pane(1)},              {"pane 4", stage.pane(4)},
    };
    // EXPECT rather than ASSERT lets the loop go on past a missing prop, and the trace says which
    // row it was.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NE(row.found, nullptr);
    }
    EXPECT_TRUE(stage.classroom());
    // Pupils and panes count from 1, so 0 falls before the first pupil and 5 just past the fourth
    // pane. Both give null rather than the nearest prop.
    EXPECT_EQ(stage.pupil(0), nullptr);
    EXPECT_EQ(stage.pane(5), nullptr);
    // Every burst the round's end may set off, in the order the controller holds them.
    const auto& bursts = p.object(names::kCanvas).require_component<game::Gmanager>().WinConfetti;
    std::vector<const platform::GameObject*> made;
    // The controller's own list is the yardstick. Addresses are compared, so the stage must hold
    // the same objects in the same order and not merely as many.
    for (std::size_t k = 0; k < bursts.size(); ++k) {
        made.push_back(&bursts[k]);
    }
    // Checked apart from the comparison below, which two empty lists would also pass.
    EXPECT_EQ(made.size(), 3U);
    EXPECT_EQ(stage.confetti(), made);
    EXPECT_FALSE(stage.party_lights()->active_self()) << "found although it starts switched off";
    // ASSERT because the next line reads through the pointer. Groups go by question number: 7 is
    // the last, and 8 gives null.
    ASSERT_NE(stage.group(7), nullptr);
    EXPECT_EQ(stage.group(7)->bubbles.size(), 5U);
    EXPECT_EQ(stage.group(8), nullptr);
}

// The seventh answer is tapped by hand instead of through play(), so that the journal can be
// marked right before the tap that ends the round.
TEST(Stage, SeesEveryObjectAWonRoundsEndSwitchesOn) {
    Played p;
    p.choose_math();
    p.play(std::vector<bool>(6, true));
    // play() skips between its answers but not after the last one given. With six answers it skips
    // after 1 to 5, so the sixth skip is pressed here to bring up question 7.
    p.press("SkipButton");
    p.reveal(7);
    const std::size_t before = p.journal.effects().size();
    // Just one frame follows the tap. The round's end and what it switches on must both fall in
    // that frame to be seen by the loop below.
    p.engine.tap(p.bubble(7, true));
    p.tick();

    // What the round's end activated, from its "Game Over" line on.
    std::vector<std::string> activated;
    bool ended = false;
    const auto& effects = p.journal.effects();
    for (std::size_t k = before; k < effects.size(); ++k) {
        const platform::Effect& e = effects[k];
        // Once set, the flag stays set. Objects activated after the tap but before the "Game Over"
        // line are therefore left out, and those after it are collected.
        ended = ended || (e.kind == platform::EffectKind::LogLine && e.detail == "Game Over");
        if (ended && e.kind == platform::EffectKind::ObjectActivated) {
            activated.push_back(e.subject);
        }
    }
    ASSERT_TRUE(ended) << "the seventh answer ends the round";
    // Without this an empty list would skip the loop over the names, and no prop would be checked.
    ASSERT_FALSE(activated.empty()) << "a won round switches the confetti and the lights on";

    const app::Stage& stage = p.stage();
    int bursts = 0;
    for (const std::string& name : activated) {
        SCOPED_TRACE(name);
        // The journal keeps names while the stage compares addresses, so each name is turned back
        // into its object first.
        const platform::GameObject& o = p.object(name);
        const bool confetti = stage.is_confetti(&o);
        // The check below also accepts the party lights, so it can't tell whether every burst came
        // on. The count does that: it must reach the full three.
        bursts += confetti ? 1 : 0;
        EXPECT_TRUE(confetti || &o == stage.party_lights()) << "a prop no view can draw";
    }
    EXPECT_EQ(bursts, 3);
    EXPECT_EQ(stage.confetti().size(), 3U);
}

TEST(Stage, GoesDarkWithItsSceneAndReadsTheNextOneAtTheNextUpdate) {
    Played p;
    app::Stage stage;
    stage.update(p.engine);
    // The id is kept by value, because the object it belongs to goes with its scene.
    const platform::ObjectId before = stage.teacher()->id();

    p.engine.load_scene(scenes::kClassroom); // a restart reloads the same scene
    p.tick();
    // These checks stand between the reload and the next update(), when the stage's handles still
    // belong to the old scene. They must read as null, even though a new teacher already exists
    // under the same name.
    EXPECT_EQ(stage.teacher(), nullptr) << "the old teacher is gone and no search finds a new one";
    EXPECT_TRUE(stage.bubbles_on_show().empty());
    stage.update(p.engine);
    ASSERT_NE(stage.teacher(), nullptr);
    // A different id shows that update() searched again and took the new scene's object.
    EXPECT_FALSE(stage.teacher()->id() == before);

    p.engine.load_scene(scenes::kRewards);
    p.tick();
    stage.update(p.engine);
    // The rewards scene has no classroom props, so update() must also clear what it found before,
    // not just replace it.
    EXPECT_FALSE(stage.classroom());
    EXPECT_EQ(stage.ball(), nullptr);
    EXPECT_EQ(stage.group(1), nullptr);
}

TEST(Stage, BubblesOnShowCarryTheirQuestionPlaceAndAnswer) {
    Played p;
    app::Stage stage;
    p.choose_math();
    stage.update(p.engine);
    EXPECT_TRUE(stage.bubbles_on_show().empty()) << "no question is asked yet";

    // reveal() returns once the bubbles are fully shown. This stage is not the one in the frame's
    // model, so it has to be updated by hand afterwards.
    p.reveal(1);
    stage.update(p.engine);
    const std::vector<const app::StageBubble*> on_show = stage.bubbles_on_show();
    ASSERT_EQ(on_show.size(), 5U);
    const platform::GameObject& group = p.object(names::bubbles(1));
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE("bubble " + std::to_string(k));
        // Places count from 1 and the list from 0, so bubble 5 is entry 4. The same shift applies
        // to the group's children below, which ties a bubble's number to its order in the scene.
        const app::StageBubble& b = *on_show[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(b.question, 1);
        EXPECT_EQ(b.number, k);
        const platform::GameObject* object = group.children()[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(b.object.get(), object);
        // The answer is read straight from the scene's 3D text, so answer_text() is held against
        // what the bubble displays and not against the stage's own copy.
        const auto& shown = object->find_descendant(names::kAnswer)
                                ->require_component<platform::Text3D>()
                                .text();
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(b.answer_text(), shown);
        EXPECT_EQ(stage.bubble(1, k), &b) << "a hint names its bubble by question and place";
        // The way back, from an object's id to its bubble, must end at the very same entry, hence
        // the comparison of addresses.
        EXPECT_EQ(stage.bubble_of(object->id()), &b);
    }
    EXPECT_EQ(stage.bubble(1, 6), nullptr);
}

TEST(Stage, NamesTheRoundWatchsHintedBubbleByItsQuestionAndPlace) {
    Played p;
    // The watch is made before the round begins, so that it is there to follow the wrong tap that
    // gives the hint.
    app::RoundWatch watch(p.engine);
    app::Stage stage;
    p.choose_math();
    p.answer(1, false);
    const std::optional<app::Hint>& hint = watch.hinted_bubble();
    ASSERT_TRUE(hint);
    stage.update(p.engine);
    // A hint carries two places within one question: the bubble it points to and the one the
    // player tapped. The stage must resolve both, and to different objects.
    const app::StageBubble* marked = stage.bubble(hint->question, hint->bubble);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->object.get(), hint->object.get());
    EXPECT_EQ(marked->answer_text(), hint->answer);
    const app::StageBubble* tapped = stage.bubble(hint->question, hint->tapped);
    ASSERT_NE(tapped, nullptr);
    EXPECT_NE(tapped->object.get(), hint->object.get());
}

TEST(Stage, TheBallIsOutOfSightFromItsLandingUntilTheNextThrowSetsItBack) {
    Played p;
    p.choose_math();
    p.play({true, true});
    // play() with two answers skips only after the first, so this skip leads on to question 3.
    p.press("SkipButton");
    // Each call reads the scene afresh from the frame on show, so the same lambda serves before,
    // during and after the flight.
    const auto ball_marks = [&] {
        const terminal::SceneReading r = terminal::read_scene(p.model(), 16.0f / 9, "");
        return std::count_if(r.markers.begin(), r.markers.end(),
                             [](const terminal::Marker& m) { return m.glyph == "●"; });
    };
    for (const int q : {3, 6}) { // the two throws of a round
        SCOPED_TRACE("question " + std::to_string(q));
        // A wrong answer to question 3 or 6 sets off a throw. answer() returns one frame after the
        // tap, while the ball still lies on the sill. On the second pass this also shows that the
        // ball is back in sight after the first throw hid it.
        p.answer(q, false);
        EXPECT_TRUE(p.stage().ball_in_sight()) << "on the sill, waiting to be thrown";
        EXPECT_EQ(ball_marks(), 1);
        const platform::GameObject& ball = *p.stage().ball();
        p.run_until([&] { return ball.world_position().z > 7.0f; }, "the ball's flight");
        EXPECT_TRUE(p.stage().ball_in_sight()) << "in flight";
        EXPECT_EQ(ball_marks(), 1);
        // The ball's object returns to its resting place after the flight, so its position alone
        // can't tell a ball waiting to be thrown from one that is gone. That is why
        // ball_in_sight() is asked separately.
        p.run_until([&] { return platform::length(ball.world_position() - app::Stage::ball_rest()) < 1e-3f; },
                    "the ball back on its spot");
        EXPECT_FALSE(p.stage().ball_in_sight()) << "gone out through the window";
        EXPECT_EQ(ball_marks(), 0) << "the terminal draws no ball on the sill";
        const auto lines = terminal::read_scene(p.model(), 16.0f / 9, "").lines;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "the ball is gone through the window"), lines.end())
            << "nor says it is there";
        // Half a second more shows that the ball stays out of sight, and not just for the frame of
        // its return.
        p.run_for(0.5);
        EXPECT_FALSE(p.stage().ball_in_sight());
        // Questions 4 and 5 are answered right, which throws nothing, and each is skipped. The
        // next pass then finds question 6 ready for its Go button. After 6 there is nothing left
        // to prepare.
        if (q == 3) {
            p.press("SkipButton");
            for (const int right : {4, 5}) {
                p.answer(right, true);
                p.run_for(1.5);
                p.press("SkipButton");
            }
        }
    }
}

} // namespace
