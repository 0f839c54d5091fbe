// The frame loop: fixed physics steps against frame deltas (with the backlog and the long-frame
// clamp), the deltas hooks see, the order of the phases inside one frame, and input: taps,
// pointer taps through the top camera, button presses and trigger contacts.

#include "tests/platform/probe.hpp"

#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/physics_world.hpp"
#include "platform/timed_sequence.hpp"
#include "platform/ui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Engine;
using platform::GameObject;
using platform::kPhysicsStep;
using quillon_test::Hook;
using quillon_test::HookLog;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

/// A physics world that only counts its steps, hands out scripted contacts and answers ray
/// picks with a scripted hit.
class FakeWorld final : public platform::PhysicsWorld {
  public:
    // The log is borrowed, not owned, and must outlive the world's last step. Sharing the probes'
    // log is what lets a test compare the world's step with the hooks in one sequence.
    explicit FakeWorld(HookLog& log) : log_(&log) {}

    void step(float dt, std::vector<platform::ContactBegan>& began) override {
        ++steps;
        last_dt = dt;
        log_->push_back("world step");
        // Contacts are appended to the caller's list and then forgotten, so a scripted contact is
        // reported by one step only, even when a frame takes several.
        began.insert(began.end(), contacts.begin(), contacts.end());
        contacts.clear();
    }
    std::optional<platform::RayHit> raycast(platform::Vec3 origin, platform::Vec3 direction,
                                            float) override {
        // Records each ray before answering, so a test can tell which camera it came from. The
        // answer ignores the ray and the distance limit, and stays the same until the test changes
        // it.
        rays.push_back({origin, direction});
        return hit;
    }

    int steps = 0;
    float last_dt = 0;
    std::vector<platform::ContactBegan> contacts;                // reported by the next step
    std::optional<platform::RayHit> hit;                         // every ray pick's answer
    std::vector<std::pair<platform::Vec3, platform::Vec3>> rays; // origin, direction
  private:
    HookLog* log_;
};

FakeWorld& install_world(Scene& s) {
    auto world = std::make_unique<FakeWorld>(s.log);
    // The reference is taken before ownership moves to the engine. Moving the pointer does not
    // move the object, so the reference stays good for as long as the engine keeps this world.
    FakeWorld& ref = *world;
    s.engine.set_physics(std::move(world));
    return ref;
}

// ---------------------------------------------------------------------------------------------
// Fixed steps
// ---------------------------------------------------------------------------------------------

struct StepCase {
    const char* name;
    std::vector<double> deltas; // seconds, one per frame
    // Must be as long as deltas: the test collects one count per frame and compares the whole
    // lists.
    std::vector<int> steps;     // physics steps in each of those frames
};

const StepCase kStepCases[] = {
    {"a short frame carries its time to the next", {0.01, 0.01}, {0, 1}},
    {"one step exactly", {0.02}, {1}},
    {"two and a half steps carry the half", {0.05, 0.01}, {2, 1}},
    {"sixtieths step on most frames",
     {kFrame, kFrame, kFrame, kFrame, kFrame, kFrame},
     {0, 1, 1, 1, 1, 1}},
    {"thirtieths alternate one and two", {1.0 / 30, 1.0 / 30, 1.0 / 30}, {1, 2, 2}},
    {"a long frame is clamped to a third of a second", {1.0}, {16}},
    {"clamped frames carry their remainder", {1.0, 1.0, 1.0}, {16, 17, 17}},
    {"a zero frame steps nothing", {0.0, 0.02}, {0, 1}},
    {"a negative delta counts as zero", {-0.5, 0.02}, {0, 1}},
};

TEST(FixedSteps, StepsPerFrameFollowTheElapsedTime) {
    for (const StepCase& row : kStepCases) {
        SCOPED_TRACE(row.name);
        Scene s;
        FakeWorld& world = install_world(s);
        s.probe(s.engine.create_object("Body"), "Body");
        s.engine.tick(0.0); // the probe's first frame, so that every step reaches it
        std::vector<int> hooks;
        std::vector<int> world_steps;
        for (const double dt : row.deltas) {
            // Both counts start afresh for each frame, which makes the lists per frame rather than
            // running totals.
            s.log.clear();
            world.steps = 0;
            s.engine.tick(dt);
            hooks.push_back(static_cast<int>(quillon_test::only(s.log, "physics-step").size()));
            world_steps.push_back(world.steps);
        }
        // Hooks and world are counted separately, because a step has to reach both: a hook without
        // a world step, or the reverse, would fail one of the two lists.
        EXPECT_THAT(hooks, ElementsAreArray(row.steps));
        EXPECT_THAT(world_steps, ElementsAreArray(row.steps));
        if (world.last_dt != 0) {
            EXPECT_FLOAT_EQ(world.last_dt, 0.02f);
        }
    }
}

// One frame length with what the hooks should see and how far the clock should move; the clamp has
// to apply to both alike.
struct DeltaCase {
    const char* name;
    double dt;
    double frame_delta;  // delta_time() in a frame hook
    double time_advance; // how far time() moved
};

const DeltaCase kDeltaCases[] = {
    {"an ordinary frame", 0.05, 0.05, 0.05},
    {"a long frame is cut to a third of a second", 1.0, 1.0 / 3.0, 1.0 / 3.0},
    {"a negative frame does not run time backwards", -0.5, 0.0, 0.0},
};

TEST(FixedSteps, HooksSeeTheFrameDeltaAndPhysicsStepsTheFixedStep) {
    for (const DeltaCase& row : kDeltaCases) {
        SCOPED_TRACE(row.name);
        Scene s;
        std::vector<double> frame_deltas;
        std::vector<double> step_deltas;
        Probe& p = s.probe(s.engine.create_object("A"), "A");
        p.on(Hook::Frame, [&](Probe& self) { frame_deltas.push_back(self.engine().delta_time()); });
        p.on(Hook::PhysicsStep,
             [&](Probe& self) { step_deltas.push_back(self.engine().delta_time()); });
        // The probe gets its first frame here, since it receives no physics steps before that.
        // What it recorded is then cleared, leaving only the frame under test.
        s.engine.tick(0.1);
        frame_deltas.clear();
        step_deltas.clear();
        const double before = s.engine.time();
        s.engine.tick(row.dt);
        // The deltas are compared exactly, but the clock's advance is a difference of two sums and
        // needs a small tolerance.
        EXPECT_THAT(frame_deltas, ElementsAre(row.frame_delta));
        EXPECT_NEAR(s.engine.time() - before, row.time_advance, 1e-12);
        // The same call answers differently by phase: the fixed step inside a physics hook, the
        // frame's own delta in a frame hook. The negative row takes no step, so this loop has
        // nothing to check there.
        for (const double d : step_deltas) {
            EXPECT_EQ(d, kPhysicsStep);
        }
    }
}

TEST(FixedSteps, NoPhysicsStepHookBeforeTheFirstFrameHook) {
    Scene s;
    s.probe(s.engine.create_object("A"), "A");
    s.engine.tick(0.1); // five steps' worth of time in the probe's first frame
    // Two steps of 0.02 and no more: the time of the first frame was used up without the new
    // probe, and is not saved to be caught up here.
    s.engine.tick(0.04);
    EXPECT_THAT(s.log, ElementsAre("A:created", "A:enabled", "A:first-frame", "A:frame",
                                   "A:physics-step", "A:physics-step", "A:frame"));
}

TEST(FixedSteps, DisabledComponentGetsNoStepsAndInactiveObjectsNone) {
    Scene s;
    GameObject& a = s.engine.create_object("A");
    Probe& off = s.probe(a, "Off");
    s.probe(s.engine.create_object("B"), "B");
    // Both probes must have had their first frame, or the empty result below would only show that
    // they had not started yet.
    s.engine.tick(0.0);
    off.set_enabled(false);
    // Roots are in creation order, so index 1 is B. Off is disabled as a component while B's probe
    // is cut off through its object, which covers both ways of falling silent.
    s.engine.roots()[1]->set_active(false);
    s.log.clear();
    s.engine.tick(0.1);
    EXPECT_THAT(quillon_test::only(s.log, "physics-step"), IsEmpty());
}

struct RunForCase {
    const char* name;
    double seconds;
    double dt;
    std::uint64_t frames;
};

TEST(FixedSteps, RunForRunsWholeFramesUntilTheTimeHasPassed) {
    // 0.5 seconds in frames of 0.3 takes two frames and ends at 0.6, as a frame is not shortened
    // to fit.
    const RunForCase kCases[] = {
        {"one second of sixtieths", 1.0, kFrame, 60},
        {"one second of tenths", 1.0, 0.1, 10},
        {"a part frame rounds up", 0.5, 0.3, 2},
    };
    for (const RunForCase& row : kCases) {
        SCOPED_TRACE(row.name);
        Engine engine;
        engine.run_for(row.seconds, row.dt);
        EXPECT_EQ(engine.frame(), row.frames);
        // Ten additions of 0.1 come out just under 1.0 in binary, so the slack accepts that. The
        // exact frame count above also shows that such a shortfall must not cost an eleventh
        // frame.
        EXPECT_GE(engine.time() + 1e-9, row.seconds);
    }
}

// ---------------------------------------------------------------------------------------------
// One frame, in order
// ---------------------------------------------------------------------------------------------

platform::TimedSequence note_after(HookLog& log, double seconds, std::string text) {
    // The text is a by-value parameter and so lives in the coroutine while it waits. The log is
    // only a reference and must still exist when the sequence resumes.
    co_await platform::wait_seconds(seconds);
    log.push_back(std::move(text));
}

// Gives each phase one job that leaves a line in the shared log, then runs a single frame, so the
// order of the lines is the order of the phases.
TEST(FrameOrder, StepsThenContactsThenTapsThenFramesThenSequencesThenAnimators) {
    Scene s;
    FakeWorld& world = install_world(s);
    auto controller = std::make_shared<platform::AnimatorController>();
    auto go_clip = std::make_shared<platform::AnimationClip>();
    go_clip->name = "go";
    // The event sits at time 0 of the clip, so entering the state is enough to fire it within the
    // same frame.
    go_clip->events = {{0.0, "Ping", std::nullopt}};
    controller->states = {{"Idle", nullptr, ""}, {"Go", go_clip, ""}};
    controller->transitions = {{"", "go", "Go"}};
    controller->triggers = {"go"};

    GameObject& a = s.engine.create_object("A");
    GameObject& b = s.engine.create_object("B");
    Probe& pa = s.probe(a, "A");
    s.probe(b, "B");
    auto& animator = a.add_component<platform::Animator>(controller);
    s.engine.tick(0.0);

    // The number of the coming frame is worked out from the current one, so the setup tick above
    // does not have to be counted by hand.
    const std::uint64_t measured = s.engine.frame() + 1;
    // The trigger is set inside the frame hook. Its effect can show in this same frame only
    // because animators are advanced after the frame hooks.
    pa.on_frame_number(measured, [&animator](Probe&) { animator.set_trigger("go"); });
    pa.run(note_after(s.log, 0.0, "sequence resumed"));
    world.contacts = {{a, b}};
    s.engine.tap(a);
    s.log.clear();

    // Exactly one step's worth of time, so the physics lines appear once each. The log was cleared
    // just before, so nothing from the setup is in the list.
    s.engine.tick(kPhysicsStep);
    EXPECT_THAT(s.log, ElementsAre("A:physics-step", "B:physics-step", "world step",
                                   "A:trigger-enter B", "B:trigger-enter A", "A:tap", "A:frame",
                                   "B:frame", "sequence resumed", "A:Ping"));
}

// ---------------------------------------------------------------------------------------------
// Taps and presses
// ---------------------------------------------------------------------------------------------

struct TapCase {
    const char* name;
    // Run after the tap is queued and before the tick that delivers it, so each row changes the
    // scene while the tap is waiting. Being a plain function pointer, it gets all it needs through
    // its parameters.
    void (*before_delivery)(GameObject& parent, GameObject& target, Probe& first);
    std::vector<std::string> taps;
};

// Whether a component is live is decided at delivery and not when the tap is queued: each target
// here was active at the time of the tap.
const TapCase kTapCases[] = {
    {"every live component of the object gets it",
     [](GameObject&, GameObject&, Probe&) {},
     {"T1:tap", "T2:tap"}},
    {"a disabled component is passed over",
     [](GameObject&, GameObject&, Probe& first) { first.set_enabled(false); },
     {"T2:tap"}},
    {"an object deactivated before delivery gets nothing",
     [](GameObject&, GameObject& target, Probe&) { target.set_active(false); },
     {}},
    {"an object under a deactivated parent gets nothing",
     [](GameObject& parent, GameObject&, Probe&) { parent.set_active(false); },
     {}},
    {"an object destroyed before delivery gets nothing",
     [](GameObject&, GameObject& target, Probe&) { target.destroy(); },
     {}},
};

TEST(Taps, GoToTheLiveComponentsOfAnActiveObject) {
    for (const TapCase& row : kTapCases) {
        SCOPED_TRACE(row.name);
        Scene s;
        GameObject& parent = s.engine.create_object("Desk");
        GameObject& target = s.engine.create_object("Target", &parent);
        Probe& first = s.probe(target, "T1");
        s.probe(target, "T2");
        s.engine.tick(0.0);
        s.engine.tap(target);
        row.before_delivery(parent, target, first);
        s.engine.tick(kPhysicsStep); // the step commits a pending destroy before the taps
        EXPECT_THAT(quillon_test::only(s.log, "tap"), ElementsAreArray(row.taps));
        // The journal counts taps on objects, not calls to components: with T1 and T2 both reached
        // there is still one entry, and when nobody is reached there is none.
        EXPECT_EQ(s.journal.of(platform::EffectKind::Tapped).size(), row.taps.empty() ? 0u : 1u);
    }
}

TEST(Taps, TapQueuedDuringAFrameIsDeliveredTheNextFrameBeforeItsFrameHooks) {
    Scene s;
    GameObject& target = s.engine.create_object("Target");
    Probe& p = s.probe(target, "T");
    // The tap is queued from the second frame's hook, when that frame's input phase is already
    // over. It therefore shows up between the second and third frame lines.
    p.on_frame_number(2, [&target](Probe& self) { self.engine().tap(target); });
    s.engine.tick(kFrame);
    s.engine.tick(kFrame);
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::without(s.log, {"physics-step", "created", "enabled", "first-frame"}),
                ElementsAre("T:frame", "T:frame", "T:tap", "T:frame"));
}

TEST(Taps, PointerTapIsPickedThroughTheHighestDepthLiveCamera) {
    Scene s;
    FakeWorld& world = install_world(s);
    GameObject& low = s.engine.create_object("Low");
    low.add_component<platform::Camera>(platform::CameraDef{.depth = 0});
    GameObject& high = s.engine.create_object("High");
    // The heights tell the cameras apart in the recorded ray: 0 for Low, 5 for High, 9 for Off.
    // Off has the highest depth but is disabled, so it must not be chosen.
    high.set_local_position({0, 5, 0});
    high.add_component<platform::Camera>(platform::CameraDef{.depth = 2});
    GameObject& off = s.engine.create_object("Off");
    off.set_local_position({0, 9, 0});
    off.add_component<platform::Camera>(platform::CameraDef{.depth = 5, .enabled = false});
    GameObject& target = s.engine.create_object("Target");
    s.probe(target, "T");
    s.engine.tick(0.0);

    world.hit = platform::RayHit{target, 3.0f};
    s.engine.tap_screen(50, 50, 100, 100);
    s.engine.tick(kFrame);
    // The scripted hit would deliver the tap whichever camera was used, so only the ray's origin
    // proves the choice. The count is checked first because the next line reads element 0.
    ASSERT_EQ(world.rays.size(), 1u);
    EXPECT_EQ(world.rays[0].first, (platform::Vec3{0, 5, 0}));
    EXPECT_THAT(quillon_test::only(s.log, "tap"), ElementsAre("T:tap"));

    world.hit.reset(); // a pick that hits nothing taps nothing
    s.engine.tap_screen(10, 10, 100, 100);
    s.engine.tick(kFrame);
    // The log is not cleared between the two picks, so the single line is the first pick's tap and
    // the second added none.
    EXPECT_THAT(quillon_test::only(s.log, "tap"), ElementsAre("T:tap"));
}

TEST(Buttons, PressCallsTheBoundOperationsWithTheirArgumentsInTheInputPhase) {
    Scene s;
    GameObject& target = s.engine.create_object("Board");
    s.probe(target, "T");
    GameObject& button_object = s.engine.create_object("Button");
    auto& button = button_object.add_component<platform::Button>("Answer A");
    // Two bindings on one button, with and without an argument: they must run in the order they
    // were bound, both before the target's frame hook.
    button.bind({target, "Score", 7});
    button.bind({target, "Ping", std::nullopt});
    s.engine.tick(0.0);
    s.log.clear();

    s.engine.press(button);
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::without(s.log, {"physics-step"}),
                ElementsAre("T:Score 7", "T:Ping", "T:frame"));
    // One press gives one entry however many operations are bound, made up of the object's name
    // and the button's label.
    EXPECT_THAT(s.journal.of(platform::EffectKind::ButtonPressed), ElementsAre("Button Answer A"));
}

TEST(Buttons, PressOnAnInactiveButtonIsDropped) {
    Scene s;
    GameObject& target = s.engine.create_object("Board");
    s.probe(target, "T");
    GameObject& button_object = s.engine.create_object("Button");
    auto& button = button_object.add_component<platform::Button>("Answer A");
    button.bind({target, "Ping", std::nullopt});
    s.engine.tick(0.0);
    s.engine.press(button);
    // The button was still active when pressed and goes inactive before the input phase. Activity
    // therefore has to be checked when the press is handled, and a dropped press leaves no journal
    // entry either.
    button_object.set_active(false);
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::only(s.log, "Ping"), IsEmpty());
    EXPECT_THAT(s.journal.of(platform::EffectKind::ButtonPressed), IsEmpty());
}

TEST(Buttons, BadBindingsAreLoggedConfigurationErrors) {
    Scene s;
    GameObject& target = s.engine.create_object("Board");
    s.probe(target, "T");
    GameObject& gone = s.engine.create_object("Gone");
    GameObject& button_object = s.engine.create_object("Button");
    // Each button has a single bad binding, so the logged lines can be matched to the presses by
    // order. The first target knows the operation but lacks the number, the second has nobody to
    // answer it, the third no longer exists.
    auto& missing_argument = button_object.add_component<platform::Button>("needs a number");
    missing_argument.bind({target, "Score", std::nullopt});
    auto& no_receiver = button_object.add_component<platform::Button>("nobody listens");
    no_receiver.bind({target, "Jump", std::nullopt});
    auto& dead_target = button_object.add_component<platform::Button>("bound to the dead");
    dead_target.bind({gone, "Ping", std::nullopt});
    gone.destroy();
    // Besides starting the probes this commits the destroy, so the third press meets a target that
    // is really gone and not one merely marked.
    s.engine.tick(0.0);

    s.engine.press(missing_argument);
    s.engine.press(no_receiver);
    s.engine.press(dead_target);
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::only(s.log, "Score"), IsEmpty());
    // The match is on the whole list: one line for each bad press and nothing else. An error in
    // one press must not keep the later ones from being handled.
    EXPECT_THAT(s.log_lines(),
                ElementsAre(HasSubstr("Score needs an integer argument"),
                            AllOf(HasSubstr("\"Board\""), HasSubstr("Jump")),
                            AllOf(HasSubstr("bound to the dead"), HasSubstr("gone"))));
}

// ---------------------------------------------------------------------------------------------
// Trigger contacts
// ---------------------------------------------------------------------------------------------

TEST(TriggerContacts, ReachBothObjectsInThePhysicsStepEvenDisabledComponents) {
    Scene s;
    FakeWorld& world = install_world(s);
    GameObject& ball = s.engine.create_object("Ball");
    GameObject& window = s.engine.create_object("Window");
    s.probe(ball, "Ball");
    Probe& glass = s.probe(window, "Glass");
    double delta_in_contact = 0;
    glass.on(Hook::TriggerEnter,
             [&delta_in_contact](Probe& self) { delta_in_contact = self.engine().delta_time(); });
    s.engine.tick(0.0);
    // Disabling stops Glass's step and frame hooks, and both lines are absent from the expected
    // list, yet its trigger hook must still run.
    glass.set_enabled(false);
    world.contacts = {{ball, window}};
    s.log.clear();
    s.engine.tick(kPhysicsStep);
    EXPECT_THAT(s.log, ElementsAre("Ball:physics-step", "world step", "Ball:trigger-enter Window",
                                   "Glass:trigger-enter Ball", "Ball:frame"));
    // Contacts are handed out while the fixed step is still the current delta. The variable starts
    // at 0, so a hook that never ran would fail here too.
    EXPECT_EQ(delta_in_contact, kPhysicsStep);
}

TEST(TriggerContacts, ContactWithAnObjectThatIsGoneIsDropped) {
    Scene s;
    FakeWorld& world = install_world(s);
    GameObject& ball = s.engine.create_object("Ball");
    GameObject& window = s.engine.create_object("Window");
    s.probe(ball, "Ball");
    s.probe(window, "Glass");
    s.engine.tick(0.0);
    // The pair is made while both objects exist and waits in the fake world until a step reports
    // it, by which time one of them is gone.
    world.contacts = {{ball, window}};
    window.destroy();
    s.engine.tick(kPhysicsStep / 2); // no step: the destroy is committed after the frame hooks
    s.log.clear();
    s.engine.tick(kPhysicsStep);
    // Ball is still alive and enabled, but it hears nothing either: the contact is dropped as a
    // whole, not just for the missing side.
    EXPECT_THAT(quillon_test::only(s.log, "trigger-enter"), IsEmpty());
}

} // namespace

namespace {

// Components with only one of the two per-frame hooks: the engine stops calling the empty one,
// and that must never cost the other hook, the order of the ones left or a later component.
struct StepOnly final : platform::Component {
    StepOnly(std::string name, HookLog& log) : name_(std::move(name)), log_(&log) {}
    // Writes the same form of line as the probes do, so both kinds can be compared in one list.
    void on_physics_step() override { log_->push_back(name_ + ":physics-step"); }
    std::string name_;
    HookLog* log_;
};
struct FrameOnly final : platform::Component {
    FrameOnly(std::string name, HookLog& log) : name_(std::move(name)), log_(&log) {}
    void on_frame() override { log_->push_back(name_ + ":frame"); }
    std::string name_;
    HookLog* log_;
};
// Overrides neither hook. The test places one at the very front and one between working
// components, so that leaving them out is tried at both positions.
struct Neither final : platform::Component {};

} // namespace

TEST(HookLists, ComponentsWithOneHookKeepItInCreationOrderAcrossFrames) {
    Scene s;
    GameObject& a = s.engine.create_object("A");
    a.add_component<Neither>();
    a.add_component<StepOnly>("S1", s.log);
    a.add_component<FrameOnly>("F1", s.log);
    s.probe(a, "P");
    a.add_component<Neither>();
    a.add_component<StepOnly>("S2", s.log);
    s.engine.tick(0.0); // first frames
    // Runs both kinds of hook once before the log is cleared, so the frames compared below come
    // after empty hooks have been met.
    s.engine.tick(kPhysicsStep);
    s.log.clear();
    // Later frames, and one more pair added once the empty hooks have been dropped.
    s.engine.tick(kPhysicsStep);
    a.add_component<FrameOnly>("F2", s.log);
    a.add_component<StepOnly>("S3", s.log);
    // Steps come before the first-frame pass, so S3 misses this frame's step and is first stepped
    // in the next one. Frame hooks come after the pass, so F2 is already called in this frame.
    s.engine.tick(kPhysicsStep); // F2 and S3 start in this frame's first-frame pass
    s.engine.tick(kPhysicsStep);
    EXPECT_THAT(s.log,
                ElementsAre("S1:physics-step", "P:physics-step", "S2:physics-step", "F1:frame",
                            "P:frame",                                             //
                            "S1:physics-step", "P:physics-step", "S2:physics-step", "F1:frame",
                            "P:frame", "F2:frame",                                 //
                            "S1:physics-step", "P:physics-step", "S2:physics-step",
                            "S3:physics-step", "F1:frame", "P:frame", "F2:frame"));
}

TEST(HookLists, FirstFrameStillRunsAfterQueuedAndStartedComponentsAreDestroyed) {
    Scene s;
    GameObject& started = s.engine.create_object("Started");
    s.probe(started, "Old");
    s.engine.tick(kFrame); // Old has had its first frame
    GameObject& doomed = s.engine.create_object("Doomed");
    s.probe(doomed, "Doomed"); // queued for the next frame, destroyed before it
    GameObject& fresh = s.engine.create_object("Fresh");
    s.probe(fresh, "New");
    // One destroyed component has started and the other is still queued, and only the second may
    // be taken off the count of those waiting. Two are queued, Doomed and New: taking off one for
    // Old as well would leave zero, and New would never start.
    started.destroy();
    doomed.destroy();
    s.log.clear();
    s.engine.tick(kFrame);
    // A second frame, so that a first-frame hook that ran twice would show up as an extra line.
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::only(s.log, "first-frame"), ElementsAre("New:first-frame"));
    // And one made later still starts: nothing of the destroyed ones is counted as queued.
    GameObject& later = s.engine.create_object("Later");
    s.probe(later, "Later");
    s.log.clear();
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::only(s.log, "first-frame"), ElementsAre("Later:first-frame"));
}
