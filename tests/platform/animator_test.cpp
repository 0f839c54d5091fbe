// Animators: triggers held until a transition consumes them, events sent to every component of
// the animator's object, active and transform keys, clips that move on or loop, and the reset to
// the default state when the object comes back. Clip timing is checked against frame deltas
// whose sums fall a hair short of the keyed times, as sixtieths and tenths of a second do.

#include "tests/platform/probe.hpp"

#include "platform/animator.hpp"
#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/ui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::AnimationClip;
using platform::Animator;
using platform::AnimatorController;
using platform::EffectKind;
using platform::Engine;
using platform::GameObject;
using platform::Vec3;
using quillon_test::Hook;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

/// Records the frames its "Beat" operation is called in; "Hide" switches its own object off.
class Beats final : public platform::Component {
  public:
    // Stores the engine's frame number rather than a plain count, so a test can subtract the entry
    // frame and see in exactly which frame an event landed.
    void Beat() { frames.push_back(engine().frame()); }
    void Hide() { game_object().set_active(false); }
    // This table is how a clip event finds a method by name. It is static because the returned
    // span only refers to the array, which has to outlive the call.
    std::span<const platform::Operation> operations() const override {
        static constexpr platform::Operation kOps[] = {platform::op<&Beats::Beat>("Beat"),
                                                       platform::op<&Beats::Hide>("Hide")};
        return kOps;
    }
    std::vector<std::uint64_t> frames;
};

// Leaves events, keys and looping at their defaults. The pointer is to a non-const clip so that a
// test can fill those in before a controller takes it.
std::shared_ptr<AnimationClip> clip(std::string name, double length) {
    auto c = std::make_shared<AnimationClip>();
    c->name = std::move(name);
    c->length = length;
    return c;
}

/// Idle → Shown on "show" (from any state), Shown → Hidden on "hide"; "wiggle" drives nothing.
std::shared_ptr<AnimatorController> panel_controller(std::shared_ptr<AnimationClip> shown = {}) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "Panel";
    // Order matters: Idle comes first, is the state a fresh animator enters, and is reached as
    // states[0] by tests that give it a clip. The third field names the state to move to when the
    // clip ends, and an empty name means stay.
    c->states = {{"Idle", nullptr, ""}, {"Shown", std::move(shown), ""}, {"Hidden", nullptr, ""}};
    c->transitions = {{"", "show", "Shown"}, {"Shown", "hide", "Hidden"}};
    // Each name a test sets must be listed here even if no transition uses it, because an unlisted
    // one is a configuration error. That is why "wiggle" appears.
    c->triggers = {"show", "hide", "wiggle"};
    c->flags = {"scared"};
    return c;
}

// A scene with one object carrying a probe and an animator, already one frame old. Components and
// children that a test adds afterwards miss that first frame, so they see nothing of the default
// state's entry.
struct Panel {
    Scene s;
    GameObject* object = nullptr;
    Animator* animator = nullptr;
    Probe* probe = nullptr;

    explicit Panel(std::shared_ptr<AnimatorController> controller = panel_controller()) {
        object = &s.engine.create_object("Panel");
        probe = &s.probe(*object, "P");
        animator = &object->add_component<Animator>(std::move(controller));
        s.engine.tick(kFrame); // the animator enters its default state
    }
};

// ---------------------------------------------------------------------------------------------
// Triggers
// ---------------------------------------------------------------------------------------------

TEST(AnimatorTriggers, TransitionConsumesItsTrigger) {
    Panel p;
    p.animator->set_trigger("show");
    // The trigger reads as set at once, but the state changes only in the next tick, when the
    // animator looks at its transitions.
    EXPECT_TRUE(p.animator->trigger_set("show"));
    p.s.engine.tick(kFrame);
    EXPECT_EQ(p.animator->state(), "Shown");
    EXPECT_FALSE(p.animator->trigger_set("show"));
    p.s.engine.run_for(0.5);
    EXPECT_EQ(p.animator->state(), "Shown"); // consumed: it does not fire again
}

// Setting and clearing within the same gap between frames leaves nothing for the animator to find.
// Both calls still reach the journal, so the journal tells what was asked and not what took
// effect.
TEST(AnimatorTriggers, ClearedTriggerFiresNothing) {
    Panel p;
    p.animator->set_trigger("show");
    p.animator->clear_trigger("show");
    p.s.engine.run_for(0.5);
    EXPECT_EQ(p.animator->state(), "Idle");
    EXPECT_THAT(p.s.journal.of(EffectKind::TriggerSet), ElementsAre("Panel show"));
    EXPECT_THAT(p.s.journal.of(EffectKind::TriggerCleared), ElementsAre("Panel show"));
}

TEST(AnimatorTriggers, UnusedTriggerStaysSetUntilTheStateAllowsItsTransition) {
    Panel p;
    p.animator->set_trigger("hide"); // no transition from Idle uses it
    p.s.engine.run_for(1.0);
    EXPECT_EQ(p.animator->state(), "Idle");
    EXPECT_TRUE(p.animator->trigger_set("hide"));

    // Now "show" and "hide" are both set. The first tick takes Idle to Shown and uses up only
    // "show"; the second finds "hide" usable from Shown and moves to Hidden.
    p.animator->set_trigger("show");
    p.s.engine.tick(kFrame);
    EXPECT_EQ(p.animator->state(), "Shown"); // one transition a frame
    EXPECT_TRUE(p.animator->trigger_set("hide"));
    p.s.engine.tick(kFrame);
    EXPECT_EQ(p.animator->state(), "Hidden");
    EXPECT_FALSE(p.animator->trigger_set("hide"));
}

struct SameFrameCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table may capture nothing and receive the
    // row's own scene, probe and animator as arguments.
    void (*arrange)(Scene& s, Probe& probe, Animator& animator);
};

// Each row sets the trigger from a different kind of game code, and a single tick must then be
// enough to reach Shown. This holds only if the animator checks its transitions after hooks, taps
// and sequences have run in the frame.
TEST(AnimatorTriggers, TriggerSetInAHookActsInTheSameFrame) {
    const SameFrameCase kCases[] = {
        {"set in a frame hook",
         [](Scene&, Probe& probe, Animator& animator) {
             // The hook runs after this function has returned, so it keeps a copy of the
             // animator's address instead of a reference to the parameter.
             probe.on(Hook::Frame, [a = &animator](Probe&) { a->set_trigger("show"); });
         }},
        {"set in a tap",
         [](Scene& s, Probe& probe, Animator& animator) {
             probe.on(Hook::Tap, [a = &animator](Probe&) { a->set_trigger("show"); });
             s.engine.tap(probe.game_object());
         }},
        {"set in a sequence",
         [](Scene&, Probe& probe, Animator& animator) {
             struct Body {
                 // The animator is passed as a parameter, which the coroutine keeps in its own
                 // frame. Captures of a lambda coroutine would vanish with the lambda object while
                 // the sequence was still waiting.
                 static platform::TimedSequence run(Animator& a) {
                     co_await platform::wait_seconds(0.0);
                     a.set_trigger("show");
                 }
             };
             probe.run(Body::run(animator));
         }},
    };
    for (const SameFrameCase& row : kCases) {
        SCOPED_TRACE(row.name);
        Panel p;
        row.arrange(p.s, *p.probe, *p.animator);
        p.s.engine.tick(kFrame);
        EXPECT_EQ(p.animator->state(), "Shown");
    }
}

// Built inside the scene load, without the Panel helper, because Panel has already spent the
// animator's first frame. Here the default state's entry and the move to Shown both have to fit
// into one tick.
TEST(AnimatorTriggers, TriggerSetInTheAnimatorsFirstFrameActsInThatFrame) {
    Scene s;
    Animator* animator = nullptr;
    s.load(0, [&](Engine& e) {
        GameObject& o = e.create_object("Panel");
        animator = &o.add_component<Animator>(panel_controller());
        // The hook fires during the later tick, when the load function is gone. Capturing by
        // reference works because the pointer is a local of the test body and is filled in by
        // then.
        s.probe(o, "P").on(Hook::FirstFrame,
                           [&animator](Probe&) { animator->set_trigger("show"); });
    });
    s.engine.tick(kFrame);
    EXPECT_EQ(animator->state(), "Shown");
}

TEST(AnimatorTriggers, NameNotInTheControllerIsALoggedConfigurationError) {
    Panel p;
    // The error leaves set_trigger as an exception, which ends the hook before its note, and the
    // engine turns it into a log line instead of letting it out of tick().
    p.probe->on(Hook::Frame, [](Probe& self) {
        auto& a = self.game_object().require_component<Animator>();
        a.set_trigger("explode");
        self.note("not reached");
    });
    p.s.engine.tick(kFrame);
    // Installing a second frame hook replaces the first; otherwise "explode" would be logged again
    // in the next tick and the two-line match below would fail.
    p.probe->on(Hook::Frame, [](Probe& self) {
        self.game_object().require_component<Animator>().set_flag("brave", true);
    });
    p.s.engine.tick(kFrame);
    EXPECT_THAT(p.s.log_lines(),
                ElementsAre(AllOf(HasSubstr("\"Panel\""), HasSubstr("\"explode\"")),
                            AllOf(HasSubstr("\"Panel\""), HasSubstr("\"brave\""))));
    EXPECT_THAT(quillon_test::only(p.s.log, "not reached"), IsEmpty());
    // Called straight from the test there is no engine in between to catch the exception, so it
    // reaches the caller.
    EXPECT_THROW(p.animator->clear_trigger("explode"), platform::ConfigError);
    EXPECT_EQ(p.animator->state(), "Idle");
}

// ---------------------------------------------------------------------------------------------
// Clips
// ---------------------------------------------------------------------------------------------

struct EventCase {
    const char* name;
    double length; // seconds
    bool loop;
    double event_time;      // seconds into the clip
    double dt;              // seconds per frame
    int frames;             // frames run after the one the state was entered in
    std::vector<int> fired; // frames after entry in which the event fired (0: the entry frame)
};

const EventCase kEventCases[] = {
    {"event at the start fires on entry", 1.0, false, 0.0, 0.1, 12, {0}},
    {"mid-clip event fires when the clip time reaches it", 1.0, false, 0.25, 0.1, 12, {3}},
    {"event at the end of the clip, tenths", 1.0, false, 1.0, 0.1, 12, {10}},
    {"event at the end of the clip, sixtieths", 1.0, false, 1.0, kFrame, 70, {60}},
    {"looping clip fires its start event every lap", 0.5, true, 0.0, kFrame, 61, {0, 30, 60}},
    {"looping clip fires its end event every lap", 0.5, true, 0.5, kFrame, 61, {30, 60}},
    {"looping clip fires its middle event every lap", 0.5, true, 0.25, 0.1, 10, {3, 8}},
};

TEST(AnimatorClips, EventsFireOnceInTheFrameTheClipTimeReachesThem) {
    // Each row runs a little beyond its last expected firing, so an event that came late or twice
    // would show up as a different list.
    for (const EventCase& row : kEventCases) {
        SCOPED_TRACE(row.name);
        auto shown = clip("shown", row.length);
        shown->loop = row.loop;
        shown->events = {{row.event_time, "Beat", std::nullopt}};
        Panel p(panel_controller(shown));
        auto& beats = p.object->add_component<Beats>();
        p.animator->set_trigger("show");
        p.s.engine.tick(row.dt);
        // Read after the tick in which the trigger took effect, so this is the frame that counts
        // as 0 in the table.
        const std::uint64_t entry = p.s.engine.frame();
        for (int i = 0; i < row.frames; ++i) {
            p.s.engine.tick(row.dt);
        }
        std::vector<int> fired;
        for (const std::uint64_t f : beats.frames) {
            fired.push_back(static_cast<int>(f - entry));
        }
        EXPECT_THAT(fired, ElementsAreArray(row.fired));
    }
}

TEST(AnimatorClips, EventCallsTheOperationOnEveryComponentOfTheObjectThatHasIt) {
    auto shown = clip("shown", 1.0);
    // All three events are due at time 0 and go out in list order, each to all receivers before
    // the next one starts: both probes get Ping, then both get Score. The optional value is handed
    // to the operation as its argument.
    shown->events = {{0.0, "Ping", std::nullopt}, {0.0, "Score", 3}, {0.0, "Shrug", std::nullopt}};
    Panel p(panel_controller(shown));
    p.s.probe(*p.object, "Q");
    p.object->add_component<platform::UIText>("no operations here");
    p.s.log.clear();
    p.animator->set_trigger("show");
    p.s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::without(p.s.log, {"frame", "physics-step", "first-frame"}),
                ElementsAre("P:Ping", "Q:Ping", "P:Score 3", "Q:Score 3"));
    // A component without the operation is passed over silently, as the text is for Ping and
    // Score. Only an event that finds no receiver on the whole object is logged, once and with the
    // object's name.
    EXPECT_THAT(p.s.log_lines(), ElementsAre(AllOf(HasSubstr("\"Panel\""), HasSubstr("Shrug"))));
}

// Hide and the first Ping share the time 0.1, so they come due in the same frame. The animator
// therefore has to notice between two events that its object went inactive, not just at the start
// of the next frame.
TEST(AnimatorClips, EventThatSwitchesTheObjectOffGetsNoLaterEvents) {
    auto shown = clip("shown", 1.0);
    shown->events = {
        {0.1, "Hide", std::nullopt}, {0.1, "Ping", std::nullopt}, {0.2, "Ping", std::nullopt}};
    Panel p(panel_controller(shown));
    p.object->add_component<Beats>();
    p.animator->set_trigger("show");
    p.s.log.clear();
    p.s.engine.run_for(0.5);
    EXPECT_FALSE(p.object->active_self());
    EXPECT_THAT(quillon_test::only(p.s.log, "Ping"), IsEmpty());
}

TEST(AnimatorClips, ActiveAndTransformKeysDriveTheObjectAndItsChildren) {
    auto shown = clip("shown", 1.0);
    // Paths are child indices from the animator's object down: {0} is Lamp, {1} is Ghost and {1,
    // 0} is Boo. The order in which the children are created below therefore decides which one a
    // key reaches.
    shown->active_keys = {{0.0, {0}, true}, {0.5, {1}, false}, {0.5, {1, 0}, true}};
    shown->transforms = {
        {{0},
         {{0.0, {0, 0, 0}, {}, {1, 1, 1}},
          {1.0, {10, 0, 0}, platform::euler_degrees(0, 90, 0), {1, 1, 1}}},
         platform::kPose},
        {{}, {{0.0, {}, {}, {0, 0, 0}}, {0.5, {}, {}, {2, 2, 2}}}, platform::kScale}};
    Panel p(panel_controller(shown));
    GameObject& lamp = p.s.engine.create_object("Lamp", p.object);
    GameObject& ghost = p.s.engine.create_object("Ghost", p.object);
    GameObject& boo = p.s.engine.create_object("Boo", &ghost);
    lamp.set_active(false);
    boo.set_active(false);
    p.object->set_local_position({0, 1, 0});

    p.animator->set_trigger("show");
    p.s.engine.tick(0.1); // entry: keys at 0 apply
    EXPECT_TRUE(lamp.active_self());
    EXPECT_TRUE(ghost.active_self());
    EXPECT_EQ(lamp.local_position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(p.object->local_position(), (Vec3{0, 1, 0})); // the scale track leaves it alone

    // Five steps bring the clip to 0.5 s. Lamp is halfway from 0 to 10, so x is 5, and the scale
    // track has just reached its last key.
    for (int i = 0; i < 5; ++i) {
        p.s.engine.tick(0.1);
    }
    EXPECT_FALSE(ghost.active_self());
    // Boo's own flag is switched on although its parent Ghost went off at the same time;
    // active_self() does not take the parents into account.
    EXPECT_TRUE(boo.active_self());
    EXPECT_NEAR(lamp.local_position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(p.object->local_scale().x, 2.0f, 1e-4f);

    p.s.engine.run_for(1.0, 0.1); // past the end: the last key holds
    EXPECT_NEAR(lamp.local_position().x, 10.0f, 1e-4f);
    const platform::Quat q = lamp.local_rotation();
    const platform::Quat end = platform::euler_degrees(0, 90, 0);
    EXPECT_NEAR(q.w, end.w, 1e-4f);
    EXPECT_NEAR(q.y, end.y, 1e-4f);
}

// The clip lasts 0.5 s. The first tick enters Flash at time 0, four more reach 0.4 and stay, and
// the fifth reaches 0.5 and returns to Idle. The trigger was used up on entry, so Flash does not
// start again.
TEST(AnimatorClips, ClipWithANextStateMovesOnWhenItEnds) {
    auto flash = clip("flash", 0.5);
    auto controller = panel_controller();
    controller->states.push_back({"Flash", flash, "Idle"});
    controller->transitions.push_back({"", "wiggle", "Flash"});
    Panel p(controller);
    p.animator->set_trigger("wiggle");
    p.s.engine.tick(0.1);
    EXPECT_EQ(p.animator->state(), "Flash");
    for (int i = 0; i < 4; ++i) {
        p.s.engine.tick(0.1);
    }
    EXPECT_EQ(p.animator->state(), "Flash");
    p.s.engine.tick(0.1);
    EXPECT_EQ(p.animator->state(), "Idle");
    p.s.engine.run_for(1.0);
    EXPECT_EQ(p.animator->state(), "Idle");
}

TEST(AnimatorClips, ReactivatedObjectStartsOverInTheDefaultState) {
    auto idle = clip("idle", 1.0);
    idle->events = {{0.0, "Beat", std::nullopt}};
    auto controller = panel_controller();
    controller->states[0].clip = idle;
    Panel p(controller);
    // Added after the default state was first entered, so that entry's Beat is not recorded and
    // the count at the end covers reactivation alone.
    auto& beats = p.object->add_component<Beats>();
    p.animator->set_trigger("show");
    p.animator->set_flag("scared", true);
    p.s.engine.tick(kFrame);
    // These two are left pending with no tick to act on them, so the reset has triggers to drop. A
    // surviving "hide" would otherwise fire the next time Shown was entered.
    p.animator->set_trigger("hide");
    p.animator->set_trigger("wiggle");
    ASSERT_EQ(p.animator->state(), "Shown");

    p.object->set_active(false);
    p.s.engine.run_for(0.5); // nothing runs on an inactive object
    EXPECT_EQ(p.animator->state(), "Shown");
    // The reset happens inside set_active(true) and not on the way off: the state still reads
    // Shown while inactive, and already reads Idle here before any tick.
    p.object->set_active(true);
    EXPECT_EQ(p.animator->state(), "Idle");
    EXPECT_FALSE(p.animator->trigger_set("hide"));
    EXPECT_FALSE(p.animator->trigger_set("wiggle"));
    EXPECT_FALSE(p.animator->flag("scared"));
    p.s.engine.tick(kFrame);
    EXPECT_EQ(p.animator->state(), "Idle");
    EXPECT_EQ(beats.frames.size(), 1u); // the default state's entry event, once, after reactivation
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Held clips: a clip that has ended with nowhere to go keeps its last pose and its state time
// runs on, while triggers, keys set past its end and a new controller still act.
// ---------------------------------------------------------------------------------------------

/// A clip of 0.5 s sliding the object from x 0 to x 4, spun a quarter turn and scaled to 3.
std::shared_ptr<AnimationClip> slide_clip(float to_x = 4.0f) {
    auto c = clip("slide", 0.5);
    c->transforms = {{{},
                      {{0.0, {0, 0, 0}, {}, {1, 1, 1}},
                       {0.5, {to_x, 0, 0}, platform::euler_degrees(0, 90, 0), {3, 3, 3}}},
                      platform::kPose | platform::kScale}};
    return c;
}

// The track's mask covers position, rotation and scale, so all three are overwritten on each held
// frame. Game code that wants to move such an object has to leave the state first.
TEST(AnimatorHeldClips, LastPoseIsWrittenAgainEveryFrameOverWhatTheGameSet) {
    Panel p(panel_controller(slide_clip()));
    p.animator->set_trigger("show");
    p.s.engine.run_for(1.0);
    ASSERT_EQ(p.animator->state(), "Shown");
    const platform::Quat end = platform::euler_degrees(0, 90, 0);

    // Something else moves the object while the clip is held: the next frame puts it back.
    p.object->set_local_position({-7, 2, 1});
    p.object->set_local_rotation({});
    p.object->set_local_scale({1, 1, 1});
    p.s.engine.tick(kFrame);
    EXPECT_NEAR(p.object->local_position().x, 4.0f, 1e-5f);
    EXPECT_NEAR(p.object->local_position().y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.object->local_rotation().y, end.y, 1e-5f);
    EXPECT_NEAR(p.object->local_scale().z, 3.0f, 1e-5f);

    // State time is not clamped to the clip's 0.5 s; two more seconds add two seconds to it.
    const double before = p.animator->state_time();
    p.s.engine.run_for(2.0);
    EXPECT_NEAR(p.animator->state_time() - before, 2.0, 1e-6) << "held time runs on";
}

TEST(AnimatorHeldClips, TriggerSetWhileHeldStillMovesItOn) {
    // The rows cover the ways pending triggers can change during a hold. Setting one twice is no
    // different from setting it once, and clearing one that is not set neither fails nor disturbs
    // another.
    const struct {
        const char* name;
        void (*act)(Animator&);
        const char* state;
    } kCases[] = {
        {"set once", [](Animator& a) { a.set_trigger("hide"); }, "Hidden"},
        {"set twice, then consumed once",
         [](Animator& a) {
             a.set_trigger("hide");
             a.set_trigger("hide");
         },
         "Hidden"},
        {"set and cleared", [](Animator& a) {
             a.set_trigger("hide");
             a.clear_trigger("hide");
         },
         "Shown"},
        {"cleared without being set, then set", [](Animator& a) {
             a.clear_trigger("wiggle");
             a.set_trigger("hide");
         },
         "Hidden"},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        Panel p(panel_controller(slide_clip()));
        p.animator->set_trigger("show");
        p.s.engine.run_for(1.0); // held in Shown
        row.act(*p.animator);
        p.s.engine.tick(kFrame);
        EXPECT_EQ(p.animator->state(), row.state);
        // Back to Shown and held again: a trigger set now must still count.
        p.animator->set_trigger("show");
        p.s.engine.run_for(1.0);
        p.animator->set_trigger("hide");
        p.s.engine.tick(kFrame);
        EXPECT_EQ(p.animator->state(), "Hidden");
    }
}

// Keys are compared with the state time and not with the clip length, so ones placed at 0.6 in a
// 0.2 s clip are still reached during the hold.
TEST(AnimatorHeldClips, KeysAndEventsPastTheClipsEndStillFire) {
    auto shown = clip("shown", 0.2);
    shown->events = {{0.6, "Beat", std::nullopt}};
    shown->active_keys = {{0.6, {0}, false}};
    Panel p(panel_controller(shown));
    GameObject& lamp = p.s.engine.create_object("Lamp", p.object);
    auto& beats = p.object->add_component<Beats>();
    p.animator->set_trigger("show");
    p.s.engine.tick(0.1);
    p.s.engine.run_for(0.4, 0.1); // 0.5 s into a 0.2 s clip
    EXPECT_THAT(beats.frames, IsEmpty());
    EXPECT_TRUE(lamp.active_self());
    // The entry tick leaves the state at time 0, so the keys at 0.6 come due in the sixth step
    // after it: four steps above and two here.
    p.s.engine.run_for(0.2, 0.1);
    EXPECT_EQ(beats.frames.size(), 1u);
    EXPECT_FALSE(lamp.active_self());
    p.s.engine.run_for(1.0, 0.1);
    EXPECT_EQ(beats.frames.size(), 1u) << "once";
}

TEST(AnimatorHeldClips, NewControllerHoldsItsOwnLastPose) {
    auto first = panel_controller();
    first->states[0].clip = slide_clip(4.0f);
    auto second = panel_controller();
    second->states[0].clip = slide_clip(-9.0f);
    Panel p(first);
    p.s.engine.run_for(1.0);
    ASSERT_NEAR(p.object->local_position().x, 4.0f, 1e-5f);
    // The new controller begins in its own default state, which slides to -9. One second is twice
    // the clip's length, so the value read is the held pose and not a point on the way.
    p.animator->set_controller(second);
    p.s.engine.run_for(1.0);
    EXPECT_NEAR(p.object->local_position().x, -9.0f, 1e-5f);
}
