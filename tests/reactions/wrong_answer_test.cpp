// The reactions to a wrong answer, question by question: the wrong-answer sound, the teacher's
// punishment, the classmates' laugh a second later and the throw at the window; the laugh's
// reading of the question when it fires; the ruler's relay.

#include "reactions/character.hpp"
#include "reactions/ruler.hpp"
#include "reactions/window_ball.hpp"
#include "tests/scenes/classroom_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using classroom_test::Classroom;
using classroom_test::kFrame;
using classroom_test::kTimeSlack;
using game::Gmanager;
using platform::Effect;
using platform::EffectKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// Answers questions 1 to q - 1 right, skipping after each, and reveals question q.
void play_to(Classroom &c, int q) {
    c.load();
    c.choose();
    // For q = 1 the loop does not run. For q = 3 it answers and skips questions 1 and 2, which
    // leaves question 3 for reveal() to bring up with no answer given yet.
    for (int k = 1; k < q; ++k) {
        c.answer(k, true);
        c.skip();
    }
    c.reveal(q);
}

// Selects by subject alone, whatever the kind of effect, so a list of the classmates' effects
// holds cleared triggers as well as set ones.
bool on(const Effect &e, std::string_view subject) { return e.subject == subject; }

// "throw" counts as a punishment too, so an empty list in the tap's frame also proves that the
// delayed throw has not been triggered early.
bool punishment(const Effect &e) {
    return e.kind == EffectKind::TriggerSet && e.subject == "Quillon" &&
           (e.detail == "ruler_slap" || e.detail == "broom" || e.detail == "throw");
}

TEST(WrongAnswer, EachQuestionHasItsOwnReaction) {
    struct Row {
        int q;
        bool wrong_sound;
        const char *punishment; ///< the teacher's trigger in the tap's frame, "" for none
        bool throws;
        const char *laugh; ///< the classmates' trigger a second later, "" for none
        const char *laugh_sound;
    };
    // Questions 3 and 6 have an empty punishment because the teacher's "throw" trigger comes only
    // after kThrowDelay, while the camera and the bubble react in the tap's frame. Question 7
    // expects no reaction of any kind, not even the wrong-answer sound.
    const Row rows[] = {
        {1, true, "ruler_slap", false, "laugh", "Laugh1"},
        {2, true, "broom", false, "laugh2", "Laugh2"},
        {3, true, "", true, "", ""},
        {4, true, "ruler_slap", false, "laugh2", "Laugh2"},
        {5, true, "broom", false, "laugh", "Laugh1"},
        {6, true, "", true, "", ""},
        {7, false, "", false, "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE("question " + std::to_string(row.q));
        Classroom c;
        play_to(c, row.q);
        platform::GameObject &b = c.bubble(row.q, false);
        // Taken after the bubble is looked up and just before the tap, so everything read since m
        // was caused by the tap and none of it by the questions played on the way here.
        const auto m = c.mark();
        c.tap(b);
        const double tapped = c.engine.time();

        EXPECT_EQ(c.count("sound-played WrongAnswer", m), row.wrong_sound ? 1u : 0u);
        // Read before any time passes. After the run_for below, the list for questions 3 and 6
        // could also hold the delayed "throw".
        const auto punished = c.since(m, punishment);
        if (*row.punishment != '\0') {
            EXPECT_THAT(punished,
                        ElementsAre(std::string("trigger-set Quillon ") + row.punishment));
        } else {
            EXPECT_THAT(punished, IsEmpty());
        }
        EXPECT_EQ(c.count("camera-enabled ThrowCamera", m), row.throws ? 1u : 0u);
        EXPECT_EQ(b.require_component<game::MyCharacter>().throwing(), row.throws);

        // One frame beyond the second, so that a laugh due at the end of the delay has fired even
        // when the frames do not add up to exactly 1.0.
        c.run_for(1.0 + kFrame);
        const auto laughed = c.since(m, [](const Effect &e) { return on(e, "Classmates"); });
        if (*row.laugh != '\0') {
            // ElementsAre fixes the order as well as the content: the idle trigger is cleared
            // before the laugh is set, and nothing else touches the classmates.
            EXPECT_THAT(laughed, ElementsAre("trigger-cleared Classmates backtoidle",
                                             std::string("trigger-set Classmates ") + row.laugh));
            const std::string sound = std::string("sound-played ") + row.laugh_sound;
            EXPECT_NEAR(c.time_of(sound, m) - tapped, game::kLaughDelay, kTimeSlack);
        } else {
            // On these questions no laugh is scheduled at all, so even the clearing of
            // "backtoidle" must be missing. A laugh that was scheduled but finds nothing to play
            // still leaves that one effect, as the next test shows.
            EXPECT_THAT(laughed, IsEmpty());
            EXPECT_EQ(c.count("sound-played Laugh1", m) + c.count("sound-played Laugh2", m), 0u);
        }
        EXPECT_THAT(c.config_errors(), IsEmpty());
    }
}

// The tap on question 2 only starts the delay. When it ends, the callback clears "backtoidle"
// whatever the question is, then picks the laugh by the number it finds in Gmanager::question: 5
// gives "laugh" with Laugh1, while 3 and 7 give nothing. Storing the number at the tap would play
// Laugh2 in every row.
TEST(WrongAnswer, TheLaughReadsTheQuestionWhenItFires) {
    struct Row {
        const char *name;
        int question_by_then;
        std::vector<std::string> classmates;
        const char *sound; ///< nullptr for none
    };
    const Row rows[] = {
        {"moved to 3: nothing plays", 3, {"trigger-cleared Classmates backtoidle"}, nullptr},
        {"moved to 5: the first laugh",
         5,
         {"trigger-cleared Classmates backtoidle", "trigger-set Classmates laugh"},
         "Laugh1"},
        {"moved to 7: nothing plays", 7, {"trigger-cleared Classmates backtoidle"}, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Classroom c;
        play_to(c, 2);
        const auto m = c.mark();
        c.tap(c.bubble(2, false)); // schedules the second laugh, were question still 2
        Gmanager::question = row.question_by_then;
        c.run_for(1.0 + kFrame);
        EXPECT_EQ(c.since(m, [](const Effect &e) { return on(e, "Classmates"); }), row.classmates);
        EXPECT_EQ(c.count("sound-played Laugh2", m), 0u);
        EXPECT_EQ(c.count("sound-played Laugh1", m), row.sound != nullptr ? 1u : 0u);
    }
}

TEST(WrongAnswer, ClassmatesWhoWereNeverWiredUpDoNotLaugh) {
    Classroom c;
    play_to(c, 1);
    // A default-made handle stands for a field that was left unassigned. It must be emptied before
    // the tap, and then it suppresses the whole laugh: the clearing of the trigger, the trigger
    // itself and the sound.
    c.component<game::character>("Quillon").Laugher = platform::Handle<platform::Animator>();
    const auto m = c.mark();
    c.tap(c.bubble(1, false));
    c.run_for(1.5);
    EXPECT_THAT(c.since(m, [](const Effect &e) { return on(e, "Classmates"); }), IsEmpty());
    EXPECT_EQ(c.count("sound-played Laugh1", m), 0u);
    EXPECT_THAT(c.config_errors(), IsEmpty()) << "an unassigned Laugher is allowed";
}

// Pending laughs neither replace nor cancel each other. The tap's laugh and the first request fire
// about 1.0 s in, the second request, made at 0.5 s, at about 1.5 s, and the run lasts 2.0 s, so
// three are counted.
TEST(WrongAnswer, SeveralPendingLaughsEachFire) {
    Classroom c;
    play_to(c, 1);
    c.tap(c.bubble(1, false));
    // Although the mark comes after the tap, it still catches the tap's laugh, which is a second
    // away.
    const auto m = c.mark();
    c.g().ManageLaugh(c.object("Quillon"));
    c.run_for(0.5);
    c.g().ManageLaugh(c.object("Quillon"));
    c.run_for(1.5);
    // The tap's laugh, then the two asked for: each a second after it was started.
    EXPECT_EQ(c.count("trigger-set Classmates laugh", m), 3u);
}

// --- the throw at the window -----------------------------------------------------------------

TEST(ThrowGag, TheThrowCameraComesAtOnceTheThrowAndTheFlightASecondLater) {
    Classroom c;
    play_to(c, 3);
    game::WindowBall &ball = c.component<game::WindowBall>("Ball");
    // What the ball's flag says at the moment the teacher is told to throw.
    std::vector<std::pair<double, bool>> at_throw;
    // The listener runs while the effect is being journalled, so it reads ball.Go in the middle of
    // the frame. Looking after the tick would show only the final true and could not tell which of
    // the two steps came first.
    c.engine.journal().subscribe([&](const Effect &e) {
        if (e.kind == EffectKind::TriggerSet && e.subject == "Quillon" && e.detail == "throw") {
            at_throw.emplace_back(e.time, ball.Go);
        }
    });
    const auto m = c.mark();
    c.tap(c.bubble(3, false));
    const double tapped = c.engine.time();
    EXPECT_EQ(c.count("camera-enabled ThrowCamera", m), 1u);
    EXPECT_EQ(c.count("camera-enabled ReactionCamera3", m), 0u);
    EXPECT_TRUE(c.camera_on("ClassroomBackCamera")) << "the main camera stays on";
    EXPECT_EQ(c.count("trigger-set SkipPanel go", m), 1u);

    // Stops one frame short of the delay, where neither the trigger nor the flight may have
    // happened. The single tick that follows must bring both.
    c.run_for(game::kThrowDelay - kFrame);
    EXPECT_TRUE(at_throw.empty());
    EXPECT_FALSE(ball.Go);
    c.tick();
    ASSERT_EQ(at_throw.size(), 1u);
    EXPECT_NEAR(at_throw[0].first - tapped, game::kThrowDelay, kTimeSlack);
    EXPECT_FALSE(at_throw[0].second) << "the trigger comes before the flight";
    EXPECT_TRUE(ball.Go);
}

// Question 6 shares the throw with question 3: ThrowCamera is enabled in the tap's frame and the
// question's own reaction camera stays off.
TEST(ThrowGag, AWrongSixthAnswerAlsoKeepsTheClassroomCamera) {
    Classroom c;
    play_to(c, 6);
    const auto m = c.mark();
    c.tap(c.bubble(6, false));
    EXPECT_EQ(c.count("camera-enabled ThrowCamera", m), 1u);
    EXPECT_EQ(c.count("camera-enabled ReactionCamera6", m), 0u);
    EXPECT_TRUE(c.camera_on("ClassroomBackCamera")) << "the main camera stays on";
    EXPECT_FALSE(c.camera_on("ReactionCamera6"));
}

/// Where the physics would leave the panes after a flight: knocked out and free.
void knock_out_panes(game::WindowBall &ball) {
    // Position, rotation and constraints are each moved away from their rest values, so a reset
    // that forgets one of them shows up in the test below.
    for (platform::GameObject *pane :
         {&*ball.Window1, &*ball.Window2, &*ball.Window3, &*ball.Window4}) {
        pane->set_local_position(pane->local_position() + platform::Vec3{0.3f, -1.0f, 2.0f});
        pane->set_local_rotation(platform::euler_degrees(30, 10, 5));
        pane->require_component<platform::Rigidbody>().freeze_none();
    }
}

// Two throws in one game, on questions 3 and 6. The panes must be back at rest and frozen as soon
// as the second wrong answer is tapped, before the ball flies, and be released again once the
// delay is over.
TEST(ThrowGag, TheSecondThrowPutsThePanesBackAndFreezesThem) {
    Classroom c;
    play_to(c, 3);
    c.tap(c.bubble(3, false));
    c.run_for(1.5);
    game::WindowBall &ball = c.component<game::WindowBall>("Ball");
    ASSERT_TRUE(ball.Go);
    ball.Go = false; // it landed
    knock_out_panes(ball);
    c.run_for(1.0);
    c.skip();
    c.answer(4, true);
    c.skip();
    c.answer(5, true);
    c.skip();
    c.reveal(6);
    c.tap(c.bubble(6, false));

    // Odd and even panes have different rest positions. These are local coordinates, so two panes
    // may share the same value.
    const struct {
        platform::GameObject *pane;
        platform::Vec3 rest;
    } panes[] = {{&*ball.Window1, game::kOddPaneRest},
                 {&*ball.Window2, game::kEvenPaneRest},
                 {&*ball.Window3, game::kOddPaneRest},
                 {&*ball.Window4, game::kEvenPaneRest}};
    for (const auto &p : panes) {
        SCOPED_TRACE(p.pane->name());
        EXPECT_EQ(p.pane->local_position(), p.rest);
        EXPECT_EQ(p.pane->local_rotation(), platform::Quat{});
        EXPECT_EQ(p.pane->require_component<platform::Rigidbody>().constraints(),
                  platform::Constraints::FreezeAll);
    }
    // Checked on the same panes one frame after the delay: the freeze lasts only until the flight
    // begins, or the ball would hit panes that cannot move.
    c.run_for(game::kThrowDelay + kFrame);
    ASSERT_TRUE(ball.Go);
    for (const auto &p : panes) {
        EXPECT_EQ(p.pane->require_component<platform::Rigidbody>().constraints(),
                  platform::Constraints::None)
            << p.pane->name() << " is let loose in flight";
    }
}

// While Go is false a single frame must undo both a wrong position and a speed. If only the
// position were restored, the leftover velocity would carry the ball off again.
TEST(ThrowGag, AtRestTheBallIsHeldAtItsSpotEveryFrame) {
    Classroom c;
    c.load();
    platform::GameObject &ball = c.object("Ball");
    auto &body = ball.require_component<platform::Rigidbody>();
    ball.set_world_position({3, 4, 5});
    body.set_velocity({1, 2, 3});
    c.tick();
    EXPECT_EQ(ball.world_position(), game::kBallRestPosition);
    EXPECT_EQ(body.velocity(), platform::Vec3{});
}

// ManageThrow moves the ball back at once, without waiting for a frame, but leaves Go set. The
// next tick therefore pushes the ball along z instead of holding it still, which the positive
// pending force shows.
TEST(ThrowGag, AThrowDuringAFlightPutsTheBallBackButKeepsItFlying) {
    Classroom c;
    c.load();
    platform::GameObject &ball = c.object("Ball");
    auto &wb = ball.require_component<game::WindowBall>();
    wb.Go = true;
    c.tick(3);
    ball.set_world_position({10.5f, 1.47f, 9.0f}); // on its way
    c.g().ManageThrow(c.object("Quillon"));
    EXPECT_EQ(ball.world_position(), game::kBallRestPosition);
    EXPECT_TRUE(wb.Go);
    c.tick();
    EXPECT_TRUE(wb.Go);
    EXPECT_GT(ball.require_component<platform::Rigidbody>().pending_force().z, 0.0f)
        << "pushed on from the rest position";
}

TEST(ThrowGag, InFlightTheBallIsPushedAlongZOncePerFrame) {
    Classroom c;
    c.load();
    auto &wb = c.component<game::WindowBall>("Ball");
    auto &body = c.component<platform::Rigidbody>("Ball");
    wb.Go = true;
    // Without a physics world forces pile up: one push of (0, 0, 900) N a frame.
    c.tick(3);
    // Three ticks must add up to exactly 2700 N along z. A second push in any frame, or a skipped
    // one, changes the sum.
    EXPECT_EQ(body.pending_force(), (platform::Vec3{0, 0, 3 * 900.0f}));
    EXPECT_FLOAT_EQ(wb.current_speed(), game::kFlightSpeed);
}

// The teacher disappears between the tap and the delayed throw. The callback must then report
// exactly one error naming Gmanager, and the ball must not start flying without him.
TEST(ThrowGag, ATeacherWhoIsGoneIsAConfigurationErrorNotACrash) {
    Classroom c;
    play_to(c, 3);
    c.tap(c.bubble(3, false));
    c.object("Quillon").destroy();
    c.run_for(1.5);
    EXPECT_FALSE(c.component<game::WindowBall>("Ball").Go);
    // ASSERT rather than EXPECT, because the next line reads element 0.
    ASSERT_EQ(c.config_errors().size(), 1u);
    EXPECT_NE(c.config_errors()[0].find("Gmanager"), std::string::npos) << c.config_errors()[0];
}

// The same rule for the laugh: the object destroyed is the one whose component holds Laugher.
// Unlike an unassigned Laugher, which is passed over silently, a missing object is reported once.
TEST(WrongAnswer, AClassmateWhoIsGoneBeforeTheLaughIsAConfigurationErrorNotACrash) {
    Classroom c;
    play_to(c, 1);
    c.tap(c.bubble(1, false));
    c.object("Quillon").destroy();
    c.run_for(1.5);
    EXPECT_EQ(c.count("trigger-set Classmates laugh"), 0u);
    ASSERT_EQ(c.config_errors().size(), 1u);
    EXPECT_NE(c.config_errors()[0].find("Gmanager"), std::string::npos) << c.config_errors()[0];
}

// --- the ruler's relay -----------------------------------------------------------------------

TEST(Ruler, HitEffectPlaysWhenShownAndIsShownWhenHidden) {
    Classroom c;
    c.load();
    c.object("Ruler").set_active(true);
    auto &ruler = c.component<game::Ruler>("Ruler");
    platform::GameObject &fx = c.object("HitFX");
    ASSERT_FALSE(fx.active_self());
    auto m = c.mark();
    ruler.HitFX();
    EXPECT_TRUE(fx.active_self());
    EXPECT_THAT(c.since(m), ElementsAre("activated HitFX", "particles-played HitFX"));
    // A new mark separates the second call from the first. With the effect already active, the
    // call only replays the particles and must not journal another activation.
    m = c.mark();
    ruler.HitFX();
    EXPECT_TRUE(fx.active_self());
    EXPECT_THAT(c.since(m), ElementsAre("particles-played HitFX"));
}

TEST(Ruler, EverySlapShowsTheHitEffectOnceAsTheRulerLands) {
    Classroom c;
    c.load();
    c.choose();
    for (int q = 1; q <= 4; ++q) {
        const auto m = c.mark();
        // The second argument says whether the answer is right: 2 and 3 are answered correctly and
        // 1 and 4 wrongly, since those are the two questions punished with the ruler.
        c.answer(q, q == 2 || q == 3); // slaps on 1 and 4
        c.run_for(2.0);
        if (q == 1 || q == 4) {
            SCOPED_TRACE("question " + std::to_string(q));
            EXPECT_EQ(c.count("particles-played HitFX", m), 1u);
            // Exact equality, with no slack: the particles and the sound must belong to the same
            // frame.
            EXPECT_EQ(c.time_of("particles-played HitFX", m),
                      c.time_of("sound-played RulerHit", m));
        }
        c.skip();
    }
}

TEST(Ruler, CommentPicksEitherLineByADrawOfTwo) {
    // The scripted source hands out the given draw, so both outcomes are covered without chance: 1
    // plays Comment1 and 0 plays Comment2.
    for (const auto &[draw, line] :
         {std::pair{1, "sound-played Comment1"}, std::pair{0, "sound-played Comment2"}}) {
        SCOPED_TRACE(line);
        Classroom c({.random = std::make_unique<platform::ScriptedRandom>(
                         platform::ScriptedRandom::sequence({draw}))});
        c.load();
        c.object("Ruler").set_active(true);
        const auto m = c.mark();
        c.component<game::Ruler>("Ruler").CommentSFX();
        EXPECT_THAT(c.since(m), ElementsAre(line));
    }
}

// The relays' operations, as the clips' animation events call them by name: each does its one
// thing to the world in the frame it is called.
TEST(Relays, EachOperationDoesItsOneThing) {
    struct Row {
        const char *object;
        const char *operation;
        std::vector<std::string> effects;
    };
    const Row rows[] = {
        {"Quillon", "anim_HitHead", {"trigger-set QuillonBody hithead"}},
        {"Quillon", "anim_RulerSlap", {"sound-played RulerSlap"}},
        {"Quillon", "anim_Dab", {"trigger-set QuillonBody dab"}},
        {"Quillon", "anim_staystill", {"trigger-set QuillonBody staystill"}},
        {"Quillon", "BacktoIdle", {"trigger-set QuillonBody backtoidle"}},
        {"Quillon", "anim_Sweep", {"sound-played Sweep"}},
        {"Quillon", "anim_Throw", {"sound-played Throw"}},
        {"Quillon", "ShakeCamera", {"haptic haptics light impact"}},
        {"Ruler", "HitSound", {"sound-played RulerHit"}},
        {"Ruler", "FailSFX", {"sound-played Fail"}},
        {"Ruler", "CommentSFX", {"sound-played Comment1"}}, // the draw gives 1
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.object) + "." + row.operation);
        Classroom c({.random = std::make_unique<platform::ScriptedRandom>(
                         platform::ScriptedRandom::sequence({1}))});
        c.load();
        c.object("Ruler").set_active(true);
        const auto m = c.mark();
        c.engine.invoke(c.object(row.object), row.operation);
        // Compares the complete list of effects since the call, so an operation that does
        // something extra fails just like one that does nothing. The operation is looked up by its
        // string, so renaming a method without its registered name fails here too.
        EXPECT_EQ(c.since(m), row.effects);
    }
}

} // namespace
