// A front end written against the frame's model and the input router alone: it plays a whole
// round the way a player at a screen would, pressing the buttons it sees and tapping each
// bubble at the centre of the target the model gives it (a tap on the picture that the engine
// picks through its camera), and checks the model against the journal after every frame.

#include "app/model/autoplay.hpp"
#include "app/model/frame_model.hpp"
#include "app/model/host.hpp"
#include "app/model/input_router.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "platform/ui.hpp"
#include "reactions/camera_shake.hpp"
#include "scenes/scene_names.hpp"
#include "scenes/scenes.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#if QUILLON_HAS_BULLET_WORLD
#include "platform/bullet_world.hpp"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace names = scenes::names;
using app::Command;
using platform::EffectKind;

// An engine with the classroom already loaded and no window or player behind it. The random source
// has a fixed seed and the preferences live in memory, so each run starts from the same state and
// leaves nothing behind for the next. The services are set before the scenes are registered and
// loaded, so a scene finds them in place from its first moment.
struct Game {
    platform::Engine engine;
    explicit Game(const scenes::GameSettings& settings = {}) {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_random(std::make_unique<platform::SeededRandom>(7));
        engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
#if QUILLON_HAS_BULLET_WORLD
        engine.set_physics(std::make_unique<platform::BulletWorld>());
#endif
        scenes::register_all(engine, settings);
        engine.load_scene(scenes::kClassroom);
    }
};

/// The moments a player goes through, as words, in the order the model first shows them.
std::vector<std::string> moments_of(const app::Moments& m) {
    // Several moments can hold in one frame, so the order of these pushes decides which comes
    // first in a test's list when two appear together. The round's end is pushed last on purpose
    // of use: the round test looks at the last entry of its list to see whether the round is over.
    std::vector<std::string> out;
    if (m.menu) {
        out.push_back("menu");
    }
    if (m.lesson) {
        out.push_back("lesson");
    }
    if (m.question != 0) {
        out.push_back("question " + std::to_string(m.question));
    }
    if (m.bubbles_up != 0) {
        out.push_back("bubbles " + std::to_string(m.bubbles_up));
    }
    if (m.reaction != 0) {
        out.push_back("reaction " + std::to_string(m.reaction));
    }
    if (m.round_end) {
        out.push_back(m.round_end->won ? "won" : "lost");
    }
    return out;
}

/// The part of a picture of `aspect` a canvas point falls on, in pixels of a 1000-high picture.
struct Picture {
    // The canvas is square and is stretched to the picture, so each axis scales by its own side.
    // At 16:9 the picture is about 1778 by 1000: a target centred at a quarter of the canvas
    // across and half of it down gives a tap at about (444, 500). The picture's size travels with
    // the tap, so the receiver can relate the pixels to its view.
    float width, height;
    explicit Picture(float aspect) : width(1000.0f * aspect), height(1000.0f) {}
    Command tap_at(const platform::UiRect& canvas) const {
        const float cx = canvas.x + canvas.width / 2;
        const float cy = canvas.y + canvas.height / 2;
        return Command::tap_screen(cx / platform::kCanvasSize * width,
                                   cy / platform::kCanvasSize * height, width, height);
    }
};

// The parameter is the picture's aspect, width over height. It moves the camera's view and so the
// targets, which is why the same round is played at several shapes.
class FrameModelRound : public ::testing::TestWithParam<float> {};

// Each turn of the loop runs one frame, holds the journal's new effects against the model, notes
// any new moments, then chooses the next input from the model alone. That input is delivered in
// the following frame, so what the player aimed at has to be carried over one turn.
TEST_P(FrameModelRound, APlayerWithOnlyTheModelAndTheRouterPlaysARoundTheJournalAgreesWith) {
    Game game;
    const float aspect = GetParam();
    game.engine.set_picture_aspect(aspect);
    const Picture picture(aspect);
    platform::JournalRecorder journal(game.engine.journal());
    app::HeadlessHost host(game.engine);
    ASSERT_TRUE(host.start());

    std::vector<std::string> seen;  // moments, each the first frame the model shows it
    std::size_t heard = 0;          // effects of the journal already looked at
    int answered = 0;
    std::string pressed_last;
    // Negative means that no bubbles are being read: it is so at the start and again after each
    // tap, which makes the wait begin afresh for the next question.
    double read_from = -1;                      // when the bubbles on show were first seen
    const platform::GameObject* aimed = nullptr; // the bubble tapped at before this frame
    const platform::GameObject* aimed_next = nullptr;
    // A copy, not a pointer: the frame that delivers the tap also rebuilds what the model shows,
    // and the answer is compared with what the player saw before it.
    app::ModelBubble aimed_seen; // the bubble aimed at, as the model showed it then
    int right_so_far = 0;
    const platform::Camera* camera_before = nullptr; // the view of the frame before
    const auto ended = [&] { return !seen.empty() && (seen.back() == "won" || seen.back() == "lost"); };
    for (int frame = 0; !ended(); ++frame) {
        // 14,400 frames, which is four minutes at sixty frames a second. It turns a round that
        // gets stuck, for example on a button that never reaches full size, into a failure instead
        // of an endless loop.
        ASSERT_LT(frame, 60 * 240) << "the round never ended; moments seen: " << seen.size();
        // The bubble tapped at the end of the last turn becomes the one expected to be hit in this
        // frame, and the slot for the next is emptied. A tap therefore has exactly one frame in
        // which to land.
        aimed = std::exchange(aimed_next, nullptr);
        ASSERT_TRUE(host.frame());
        const app::FrameModel& model = host.model();
        const std::vector<platform::Effect>& effects = journal.effects();

        // The journal's effects of this frame against what the model shows after it.
        bool ended_now = false;
        // The index is kept between frames, so each effect is looked at once, in the frame that
        // recorded it.
        for (; heard < effects.size(); ++heard) {
            const platform::Effect& e = effects[heard];
            if (e.kind == EffectKind::TriggerSet && e.detail == scenes::triggers::kGo &&
                (e.subject == names::kWinPanel || e.subject == names::kGameOverPanel)) {
                // Marks the one frame in which the model may show the round's end while the list
                // of seen moments does not have it yet. The check further down is skipped for that
                // frame.
                ended_now = true;
                ASSERT_TRUE(model.moments.round_end) << "the game ended the round at " << e.time;
                EXPECT_EQ(model.moments.round_end->won, e.subject == names::kWinPanel);
                EXPECT_DOUBLE_EQ(model.moments.round_end->at, e.time);
            }
            if (e.kind == EffectKind::Tapped) {
                // The engine's own pick, from the centre of the model's target, hit the bubble.
                ASSERT_NE(aimed, nullptr) << "a tap on " << e.subject << " that nobody aimed";
                EXPECT_EQ(e.subject, aimed->name()) << "at aspect " << aspect;
                const app::ModelBubble* tapped = model.bubble_of(aimed->id());
                ASSERT_NE(tapped, nullptr);
                EXPECT_EQ(model.moments.reaction, tapped->question) << "in the frame of the tap";
                // The answer just given, as the player saw it, from the frame of the tap: over
                // the reaction's view, which has already cut away from the bubbles.
                ASSERT_TRUE(model.moments.answered) << "in the frame of the tap at " << e.time;
                const app::Answered& given = *model.moments.answered;
                EXPECT_EQ(given.question, aimed_seen.question);
                EXPECT_EQ(given.place, aimed_seen.place);
                EXPECT_EQ(given.key, aimed_seen.key) << "the number it stood under";
                EXPECT_EQ(given.answer, aimed_seen.answer);
                EXPECT_FALSE(given.answer.empty());
                EXPECT_EQ(given.right, aimed_seen.right);
                // Places count from 1 and colours from 0, so the bubble in place 3 has colour 2.
                EXPECT_EQ(given.colour, aimed_seen.place - 1);
                EXPECT_DOUBLE_EQ(given.at, e.time);
                ASSERT_TRUE(given.where && aimed_seen.target);
                EXPECT_FLOAT_EQ(given.where->x, aimed_seen.target->x);
                EXPECT_FLOAT_EQ(given.where->y, aimed_seen.target->y);
                // The test's own tally, kept apart from the model's score. It is what the score is
                // held to here and what the final label must read at the end.
                right_so_far += given.right ? 1 : 0;
                EXPECT_EQ(model.moments.score, right_so_far) << "the score counts in the tap's frame";
                // The seventh question is the last and is left out of these two checks. For the
                // six before it, the bubbles must be gone and the view changed in the very frame
                // of the tap.
                if (tapped->question < 7) {
                    EXPECT_EQ(model.moments.bubbles_up, 0);
                    EXPECT_NE(model.camera, camera_before) << "the reaction's view, in the same frame";
                }
                // Records that the tap landed. If no effect of this frame clears it, the assertion
                // after this loop stops the test and names the bubble that was missed.
                aimed = nullptr;
                ++answered;
            }
        }
        // Looks at the frames between one answer and the next set of bubbles, with no tap under
        // way. The question number is 0 until the first tap, which keeps the check from running
        // before there is an answer to compare.
        if (aimed == nullptr && model.moments.answered && aimed_seen.question != 0 &&
            model.moments.bubbles_up == 0) {
            EXPECT_EQ(model.moments.answered->question, aimed_seen.question)
                << "the answer stays until the next is given";
        }
        camera_before = model.camera;
        // A tap given before a frame is delivered in that frame's input phase.
        ASSERT_EQ(aimed, nullptr) << "the tap at the target of " << aimed->name()
                                  << " reached no bubble at aspect " << aspect;
        // The seen list has not taken in this frame yet, and the loop stops once it holds an end,
        // so here the right side is false. In effect this demands that no frame before the game's
        // own end shows one.
        if (!ended_now) {
            EXPECT_EQ(model.moments.round_end.has_value(), ended())
                << "the round's end shows only from the frame the game ends it";
        }
        for (const std::string& m : moments_of(model.moments)) {
            if (std::find(seen.begin(), seen.end(), m) == seen.end()) {
                seen.push_back(m);
            }
        }

        // Play as the screen shows it.
        const auto press = [&](std::string_view name) {
            // A button still growing or shrinking is left alone until it is at least 99 percent of
            // full size. The last name pressed is remembered so that a button which stays up for
            // many frames is pressed once. The skip button can still serve every question, because
            // a go button with another name is pressed in between.
            const platform::UiPiece* b = model.button_named(name);
            if (b != nullptr && b->scale >= 0.99f && pressed_last != name) {
                host.event(Command::press(*const_cast<platform::GameObject*>(b->object)));
                pressed_last = std::string(name);
            }
        };
        if (model.moments.menu) {
            press(names::kStartButton);
        } else if (model.moments.lesson) {
            press(names::kMathButton);
        } else if (model.moments.bubbles_up != 0) {
            // The first frame with bubbles starts the clock, and the tap comes once more than half
            // a second of the model's time has passed.
            if (read_from < 0) {
                read_from = model.time;
            } else if (model.time - read_from > 0.5) {
                const std::vector<const app::ModelBubble*> up = model.bubbles_on_show();
                ASSERT_EQ(up.size(), 5u);
                // Keys 1 to 5 go left to right on the picture, whatever the scene's order.
                for (std::size_t k = 0; k < up.size(); ++k) {
                    EXPECT_EQ(up[k]->key, static_cast<int>(k + 1));
                    ASSERT_TRUE(up[k]->target);
                    if (k > 0) {
                        EXPECT_LT(up[k - 1]->target->x, up[k]->target->x)
                            << "key " << k << " stands right of key " << k + 1;
                    }
                    EXPECT_EQ(model.bubble_for_key(up[k]->key), up[k]);
                }
                // Picks by position, left to right, without regard to which answer is right. Over
                // the seven questions the indexes run 0, 1, 2, 3, 4, 0, 1, so every position is
                // tapped at least once, and the round may end either way.
                const app::ModelBubble& pick = *up[static_cast<std::size_t>(answered % 5)];
                ASSERT_TRUE(pick.target) << "bubble " << pick.place << " of question " << pick.question;
                host.event(picture.tap_at(*pick.target));
                aimed_next = pick.object;
                aimed_seen = pick;
                read_from = -1;
            }
        } else if (model.moments.question != 0 && !model.moments.question_shrunk &&
                   model.moments.reaction == 0) {
            press(names::go_button(model.moments.question));
        } else if (model.moments.reaction != 0 && model.moments.reaction < 7) {
            press(names::kSkipButton);
        }
    }
    // The whole round as a list of first appearances: 2 opening moments, 3 for each of 7 questions
    // and the end, 24 in all. Comparing the full list catches a moment that is missing, extra or
    // out of order. The last entry is taken from what was seen, since winning and losing are both
    // allowed.
    std::vector<std::string> expected{"menu", "lesson"};
    for (int q = 1; q <= 7; ++q) {
        expected.push_back("question " + std::to_string(q));
        expected.push_back("bubbles " + std::to_string(q));
        expected.push_back("reaction " + std::to_string(q));
    }
    expected.push_back(seen.back());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(answered, 7);
    EXPECT_EQ(host.model().quiz, "math") << "the quiz the classroom drew the round from";
    // Won or lost, the model carries the game's own final score, on whichever panel is up.
    for (int frame = 0; frame < 120 && !host.model().moments.end_panel; ++frame) {
        ASSERT_TRUE(host.frame());
    }
    const app::Moments& end = host.model().moments;
    ASSERT_TRUE(end.final_score) << "with the end panel up";
    // With three right answers the label must read "Score: 3/7". The text is there after a loss as
    // well, but the label counts as shown only after a win.
    EXPECT_EQ(end.final_score->text, "Score: " + std::to_string(right_so_far) + "/7");
    EXPECT_EQ(end.final_score->shown, end.round_end->won) << "the win panel has its own label";
    EXPECT_GT(end.final_score->rect.width, 0.0f);
}

TEST(FrameModelScare, TheJumpScareShowsFromTheFrameItsPanelComesUpAndEndsWithItsScene) {
    for (const bool gentle : {false, true}) {
        SCOPED_TRACE(gentle ? "gentle mode" : "as the game is by default");
        scenes::GameSettings settings;
        scenes::PlayerChoices choices;
        choices.gentle = gentle;
        // Set before the game is built, so the scenes are registered with the choice already made.
        settings.choices->set(choices);
        Game game(settings);
        platform::JournalRecorder journal(game.engine.journal());
        app::HeadlessHost host(game.engine);
        app::AutoplaySource player(game.engine, {.rounds = 1, .seed = 3, .rewards_every = 1});
        ASSERT_TRUE(host.start());
        // The expected value, worked out from the journal alone: the time the scare's panel was
        // activated, and empty again once a scene has loaded. Comparing it with the model in every
        // frame covers a scare shown late, one that lingers and one that is not there at all.
        std::optional<double> panel_up;
        std::size_t heard = 0;
        bool scared = false;
        bool back = false;
        while (player.poll(host) && host.frame()) {
            for (; heard < journal.effects().size(); ++heard) {
                const platform::Effect& e = journal.effects()[heard];
                if (e.kind == EffectKind::ObjectActivated && e.subject == names::kJumpscarePanel) {
                    panel_up = e.time;
                }
                if (e.kind == EffectKind::SceneLoaded) {
                    panel_up.reset();
                }
            }
            const app::Moments& m = host.model().moments;
            ASSERT_EQ(m.jump_scare_since, panel_up) << "at " << host.model().time;
            if (m.jump_scare_since) {
                ASSERT_EQ(m.scare_gentle, gentle) << "the face waves in gentle mode, and only there";
            }
            scared = scared || m.jump_scare_since.has_value();
            // True once the rewards screen is up without a scare after a scare has been seen. A
            // rewards screen before the scare does not count, so the test shows that the scare has
            // really ended.
            back = back || (scared && m.rewards && !m.jump_scare_since);
        }
        EXPECT_TRUE(scared);
        EXPECT_TRUE(back) << "the rewards screen after the scare shows no scare";
    }
}

// The ruler's slap shakes the reaction camera the player sees. With reduced motion every front
// end draws that camera at rest: the model's drawn view is the camera's pose less the shake's
// offset, on every shaken frame and after (the shake leaves the camera where its last frame put
// it). Without it the drawn view is the shaken pose. Either way the shake moves the camera and
// the journal is the same.
TEST(FrameModelView, WithReducedMotionTheViewIsDrawnAtRestWhileTheShakeMovesTheCamera) {
    std::vector<std::vector<std::string>> journals;
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "full motion");
        // The shake keeps its state in the class, not in an engine, so it outlives each pass.
        // Without this the second pass could start from what the first one left.
        game::CameraShake::restore_start_values();
        classroom_test::Classroom c;
        scenes::PlayerChoices choices;
        choices.reduced_motion = reduced;
        // The builder is given this box by address, so the box is declared first and is destroyed
        // after it.
        const scenes::ChoicesBox box(choices);
        app::FrameModelBuilder models(c.engine);
        models.set_choices(&box);
        c.load();
        c.choose();
        c.answer(1, false);
        const platform::Camera* camera = models.model().camera;
        ASSERT_NE(camera, nullptr);
        // Taken once the reaction's camera is the view and before the shake is requested. Taken
        // later, the pose could already include an offset, and the check for a view at rest would
        // compare with the wrong place.
        const platform::Vec3 rest = camera->game_object().world_position();
        const platform::Quat turned = camera->game_object().world_rotation();
        ASSERT_TRUE(c.run_until([] { return game::CameraShake::big_requested(); }, "the slap's shake", 3.0));
        int shaken = 0;
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const app::FrameModel& m = models.model();
            ASSERT_EQ(m.camera, camera) << "the reaction camera stays the view";
            ASSERT_TRUE(m.drawn_view);
            const platform::Vec3 at = camera->game_object().world_position();
            // Counts the frames in which the camera itself has left its rest, whichever view is
            // drawn. Under reduced motion this shows that the drawn view holds still because the
            // offset is taken out, not because nothing shook.
            shaken += (at.x != rest.x || at.y != rest.y) ? 1 : 0;
            const platform::Vec3 want = reduced ? rest : at;
            EXPECT_NEAR(m.drawn_view->position.x, want.x, 1e-5f) << "at " << m.time;
            EXPECT_NEAR(m.drawn_view->position.y, want.y, 1e-5f) << "at " << m.time;
            EXPECT_NEAR(m.drawn_view->position.z, want.z, 1e-5f) << "at " << m.time;
            EXPECT_EQ(m.drawn_view->rotation, turned);
        };
        // The check comes before the tick, so the frame that first requested the shake is covered
        // too. The frame that ends it falls to the check after the loop.
        while (game::CameraShake::big_requested()) {
            check("while it shakes");
            c.tick();
        }
        EXPECT_GT(shaken, 5) << "the shake moved the camera on its frames";
        check("once it has ended");
        journals.push_back(c.since(0));
    }
    EXPECT_EQ(journals[0], journals[1]) << "the choice changes nothing the game does";
}

// Wide, upright and very wide pictures: about 1778, 563 and 2333 pixels across at the test's
// height of 1000.
INSTANTIATE_TEST_SUITE_P(Aspects, FrameModelRound, ::testing::Values(16.0f / 9.0f, 9.0f / 16.0f, 21.0f / 9.0f));

} // namespace

namespace {

// The router's one rule of precedence, case by case: what is on top takes the command.
struct RouterCase {
    const char* what;
    bool review_open;     // the review is open before the command
    app::HostLayers host;
    Command::Kind kind;
    Command::Source source;
    app::InputRouter::Result result;
    bool pressed;         // the button behind everything was pressed
    bool review_after;
};

// Each case runs on an engine with a single button, so a recorded press can only have come from
// that button.
class RouterPrecedence : public ::testing::TestWithParam<RouterCase> {};

TEST_P(RouterPrecedence, WhatIsOnTopTakesIt) {
    const RouterCase& c = GetParam();
    platform::Engine engine;
    platform::JournalRecorder journal(engine.journal());
    platform::GameObject& pause = engine.create_object("Pause");
    // It carries the pause key, so one button serves both kinds of case: a direct press names the
    // object, while Back has to find it by its key.
    pause.add_component<platform::Button>("Pause", platform::UiRect{0, 0, 100, 100}, app::kPauseKey);
    app::FrameModelBuilder builder(engine);
    app::InputRouter router(engine);
    app::FrameModel model = builder.model();
    // This bare engine has no end panel, so the offer is written into a copy of the model. Without
    // it the router would have no reason to open the review.
    model.moments.review_offered = true; // an end panel with a round to go over
    if (c.review_open) {
        // The review is opened through the router itself and with no host layers, so the command
        // under test meets the state that an earlier command would have left.
        ASSERT_EQ(router.give(Command::of(Command::Kind::OpenReview), model), app::InputRouter::Result::Taken);
    }
    Command command = c.kind == Command::Kind::Press ? Command::press(pause, c.source)
                                                     : Command::of(c.kind, c.source);
    EXPECT_EQ(router.give(command, model, c.host), c.result) << c.what;
    // Giving the command does not yet record a press. The engine delivers it in its next frame, so
    // the journal is read after one tick.
    engine.tick(platform::kFrame);
    EXPECT_EQ(journal.of(EffectKind::ButtonPressed).size(), c.pressed ? 1u : 0u) << c.what;
    EXPECT_EQ(router.review_open(), c.review_after) << c.what;
}

using R = app::InputRouter::Result;
using KK = Command::Kind;
constexpr auto kPlayer = Command::Source::Player;
constexpr auto kComputer = Command::Source::Computer;
constexpr app::HostLayers kNothing{};
constexpr app::HostLayers kShare{.share_showing = true};
constexpr app::HostLayers kHold{.holding = true};

// Read together, the cases give the order: quit passes the share sheet, the sheet lies over the
// review, and the review lies over the game. One command goes to one layer, so Back with both open
// puts the sheet away and leaves the review open. The host's hold stops the player but not the
// computer, while the review stops both.
INSTANTIATE_TEST_SUITE_P(Cases, RouterPrecedence, ::testing::Values(
    RouterCase{"a press with nothing over the game", false, kNothing, KK::Press, kPlayer, R::Taken, true, false},
    RouterCase{"Back presses the game's pause key", false, kNothing, KK::Back, kPlayer, R::Taken, true, false},
    RouterCase{"quit goes through the share sheet", false, kShare, KK::Quit, kPlayer, R::Quit, false, false},
    RouterCase{"a press puts the share sheet away", false, kShare, KK::Press, kPlayer, R::ShareDismissed, false, false},
    RouterCase{"Back puts the share sheet away", false, kShare, KK::Back, kPlayer, R::ShareDismissed, false, false},
    RouterCase{"the share sheet is over the review", true, kShare, KK::Back, kPlayer, R::ShareDismissed, false, true},
    RouterCase{"the review takes a press", true, kNothing, KK::Press, kPlayer, R::Dropped, false, true},
    RouterCase{"the review takes the computer's press too", true, kNothing, KK::Press, kComputer, R::Dropped, false, true},
    RouterCase{"Back closes the review, not the game's pause", true, kNothing, KK::Back, kPlayer, R::Taken, false, false},
    RouterCase{"the host's hold drops the player's press", false, kHold, KK::Press, kPlayer, R::Dropped, false, false},
    RouterCase{"the host's hold never drops the computer's", false, kHold, KK::Press, kComputer, R::Taken, true, false},
    RouterCase{"the review opens where it is offered", false, kNothing, KK::OpenReview, kPlayer, R::Taken, false, true},
    RouterCase{"nor opens under the host's hold", false, kHold, KK::OpenReview, kPlayer, R::Dropped, false, false}),
    [](const ::testing::TestParamInfo<RouterCase>& p) { return "case" + std::to_string(p.index); });

TEST(RouterPrecedence, TheReviewClosesWhenTheEndPanelGoes) {
    platform::Engine engine;
    app::FrameModelBuilder builder(engine);
    app::InputRouter router(engine);
    app::FrameModel offered = builder.model();
    offered.moments.review_offered = true;
    ASSERT_EQ(router.give(Command::of(KK::OpenReview), offered), R::Taken);
    app::FrameModel gone = offered;
    gone.moments.review_offered = false;
    // The command is dropped and yet the review ends up closed. So it is the model without the
    // offer that closes it, before the command is looked at, and the command then finds nothing
    // left to close.
    EXPECT_EQ(router.give(Command::of(KK::CloseReview), gone), R::Dropped);
    EXPECT_FALSE(router.review_open());
}

} // namespace

namespace {

TEST(RouterBack, PressesTheTopmostOfThePauseKeyAndABackButton) {
    platform::Engine engine;
    platform::JournalRecorder journal(engine.journal());
    platform::GameObject& menu = engine.create_object("LessonBack");
    menu.add_component<platform::Button>("Back", platform::UiRect{0, 0, 100, 100}, app::kBackKey);
    platform::GameObject& other = engine.create_object("Other");
    // Made after the back button but bound to another key. It shows that Back goes by the key and
    // does not simply take the newest button.
    other.add_component<platform::Button>("Other", platform::UiRect{0, 200, 100, 100}, 'x');
    app::FrameModelBuilder builder(engine);
    app::InputRouter router(engine);
    EXPECT_EQ(router.give(Command::of(Command::Kind::Back), builder.model()), app::InputRouter::Result::Taken);
    engine.tick(platform::kFrame);
    EXPECT_EQ(journal.of(EffectKind::ButtonPressed), std::vector<std::string>{"LessonBack Back"});

    platform::GameObject& pause = engine.create_object("Pause");
    pause.add_component<platform::Button>("Pause", platform::UiRect{0, 400, 100, 100}, app::kPauseKey);
    // Forgets the first press, so the next comparison sees the second one alone. Both keys now
    // have a button, and the pause button, made later, is the one that must get the press.
    journal.clear();
    router.give(Command::of(Command::Kind::Back), builder.model());
    engine.tick(platform::kFrame);
    EXPECT_EQ(journal.of(EffectKind::ButtonPressed), std::vector<std::string>{"Pause Pause"})
        << "the one drawn on top";
}

} // namespace
