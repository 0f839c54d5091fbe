// Hook order over a component's life: scene loads, activation, enabling, creation mid-frame,
// destruction and the hierarchy's active flag. Each scenario is a row: it builds a scene of
// probes, drives frames (each marked "-- frame N" in the log) and is compared with the hook order
// the game relies on. Physics-step hooks are left out of these logs; frame_loop_test has them.

#include "tests/platform/probe.hpp"

#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Engine;
using platform::GameObject;
using quillon_test::Hook;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

using platform::kFrame; // seconds per test frame

// The marker goes in before the tick, so that frame's hooks land below it; it adds 1 because
// frame() still counts the frames already run. Hooks fired between two calls therefore appear
// under the earlier frame's marker.
void frame(Scene& s) {
    s.log.push_back("-- frame " + std::to_string(s.engine.frame() + 1));
    s.engine.tick(kFrame);
}

// A row's run is a plain function pointer, so the outer lambda captures nothing. The builders
// inside may capture its locals by reference, because the ticks that use them happen before run
// returns.
struct LifecycleCase {
    const char* name;
    void (*run)(Scene&);
    std::vector<std::string> expected;
};

const LifecycleCase kLifecycleCases[] = {
    {"ActiveAtLoad_CreatedEnabledPerComponentThenFirstFramesThenFrames",
     [](Scene& s) {
         // Shows two passes: created and enabled go in pairs, component by component, and the
         // first-frame hooks of A1, A2 and B1 are finished before any frame hook starts.
         s.load(0, [&s](Engine& e) {
             GameObject& a = e.create_object("A");
             s.probe(a, "A1");
             s.probe(a, "A2");
             s.probe(e.create_object("B"), "B1");
         });
         frame(s);
         frame(s);
     },
     {"-- frame 1", "A1:created", "A1:enabled", "A2:created", "A2:enabled", "B1:created",
      "B1:enabled", "A1:first-frame", "A2:first-frame", "B1:first-frame", "A1:frame", "A2:frame",
      "B1:frame", "-- frame 2", "A1:frame", "A2:frame", "B1:frame"}},

    {"EnabledDuringTheBuild_HooksStillWaitForTheWholeScene",
     [](Scene& s) {
         s.load(0, [&s](Engine& e) {
             GameObject& a = e.create_object("A");
             s.probe(a, "A1");
             // Added disabled and switched on at once. During a build that call runs no hook, so
             // A2 ends up with the same log as if it had been added enabled.
             s.probe(a, "A2", false).set_enabled(true);
             s.probe(e.create_object("B"), "B1");
         });
         frame(s);
     },
     {"-- frame 1", "A1:created", "A1:enabled", "A2:created", "A2:enabled", "B1:created",
      "B1:enabled", "A1:first-frame", "A2:first-frame", "B1:first-frame", "A1:frame", "A2:frame",
      "B1:frame"}},

    {"InactiveAtLoad_NoHooksUntilActivated_ThenCreatedEnabledInsideTheCall",
     [](Scene& s) {
         GameObject* late = nullptr;
         s.load(0, [&s, &late](Engine& e) {
             late = &e.create_object("Late");
             s.probe(*late, "L");
             // Switched off after the probe is added but still inside the build, so when the
             // scene's hooks start the object is inactive and L gets none, not even created.
             late->set_active(false);
         });
         frame(s);
         frame(s);
         s.log.push_back("activating");
         // Outside a build, activation runs created and enabled before the call returns, which is
         // why they fall between the two notes. The first-frame hook waits for the next tick.
         late->set_active(true);
         s.log.push_back("activated");
         frame(s);
     },
     {"-- frame 1", "-- frame 2", "activating", "L:created", "L:enabled", "activated", "-- frame 3",
      "L:first-frame", "L:frame"}},

    {"DisabledComponent_CreatedAtLoad_EnabledAndFirstFrameOnlyWhenEnabled",
     [](Scene& s) {
         Probe* off = nullptr;
         s.load(0, [&s, &off](Engine& e) {
             GameObject& a = e.create_object("A");
             s.probe(a, "On");
             // The component is disabled but its object is active: that is enough for the created
             // hook, while enabled and first-frame wait for set_enabled.
             off = &s.probe(a, "Off", false);
         });
         frame(s);
         frame(s);
         s.log.push_back("enabling");
         // Runs the enabled hook inside the call. In frame 3 Off:first-frame then comes ahead of
         // On:frame, although On was added earlier, since first-frame hooks go before frame hooks.
         off->set_enabled(true);
         frame(s);
     },
     {"-- frame 1", "On:created", "On:enabled", "Off:created", "On:first-frame", "On:frame",
      "-- frame 2", "On:frame", "enabling", "Off:enabled", "-- frame 3", "Off:first-frame",
      "On:frame", "Off:frame"}},

    {"ActivatedInAFrameHook_FirstFrameIsTheNextFrame",
     [](Scene& s) {
         s.load(0, [&s](Engine& e) {
             GameObject& boss = e.create_object("Boss");
             GameObject& late = e.create_object("Late");
             // L is added before Boss's probe, although the Boss object was created first. Frame 3
             // runs L:frame ahead of Boss:frame, so hooks follow the order in which components
             // were added, not that of objects or activation.
             s.probe(late, "L");
             late.set_active(false);
             // Copies the object's address into the capture, because the reference named late ends
             // with the builder while this action runs in frame 2.
             s.probe(boss, "Boss").on_frame_number(2, [late = &late](Probe& self) {
                 self.note("activating");
                 late->set_active(true);
                 self.note("activated");
             });
         });
         frame(s);
         frame(s);
         frame(s);
     },
     {"-- frame 1", "Boss:created", "Boss:enabled", "Boss:first-frame", "Boss:frame", "-- frame 2",
      "Boss:frame", "Boss:activating", "L:created", "L:enabled", "Boss:activated", "-- frame 3",
      "L:first-frame", "L:frame", "Boss:frame"}},

    {"CreatedInAFrameHook_FirstFrameAndFirstFrameHookAreTheNextFrame",
     [](Scene& s) {
         s.load(0, [&s](Engine& e) {
             s.probe(e.create_object("Boss"), "Boss").on_frame_number(2, [&s](Probe& self) {
                 GameObject& spawn = self.engine().create_object("Spawn");
                 // In a running frame, adding a probe to an active object runs created and enabled
                 // on the spot, before "spawned" is noted. S still gets no frame hook in frame 2;
                 // its first frame is number 3.
                 s.probe(spawn, "S");
                 self.note("spawned");
             });
         });
         frame(s);
         frame(s);
         frame(s);
     },
     {"-- frame 1", "Boss:created", "Boss:enabled", "Boss:first-frame", "Boss:frame", "-- frame 2",
      "Boss:frame", "S:created", "S:enabled", "Boss:spawned", "-- frame 3", "S:first-frame",
      "Boss:frame", "S:frame"}},

    {"Destroyed_ExistsUntilTheCommit_ThenDisabledAndDestroyed",
     [](Scene& s) {
         s.load(0, [&s](Engine& e) {
             GameObject& victim = e.create_object("Victim");
             // K is added before V, so in frame 2 the destroy is requested before V's turn.
             // V:frame still runs, and V:disabled and V:destroyed follow at the end of that same
             // tick.
             s.probe(e.create_object("Killer"), "K").on_frame_number(2, [v = &victim](Probe& self) {
                 // Taken before the destroy, so the note tests whether an existing handle survives
                 // the request.
                 const platform::Handle<GameObject> handle(*v);
                 v->destroy();
                 self.note(handle.exists() ? "victim exists" : "victim gone");
             });
             s.probe(victim, "V");
         });
         frame(s);
         frame(s);
         frame(s);
     },
     {"-- frame 1", "K:created", "K:enabled", "V:created", "V:enabled", "K:first-frame",
      "V:first-frame", "K:frame", "V:frame", "-- frame 2", "K:frame", "K:victim exists", "V:frame",
      "V:disabled", "V:destroyed", "-- frame 3", "K:frame"}},

    {"DestroyTakesChildren_AllDisabledThenAllDestroyed",
     [](Scene& s) {
         GameObject* parent = nullptr;
         s.load(0, [&s, &parent](Engine& e) {
             parent = &e.create_object("Parent");
             s.probe(*parent, "P");
             s.probe(e.create_object("Child", parent), "C");
         });
         frame(s);
         // Called between frames, and frame 2 then has no P:frame or C:frame: the commit comes
         // ahead of that tick's frame hooks. Both objects are disabled before either is destroyed,
         // so P:destroyed comes after C:disabled.
         parent->destroy();
         frame(s);
     },
     {"-- frame 1", "P:created", "P:enabled", "C:created", "C:enabled", "P:first-frame",
      "C:first-frame", "P:frame", "C:frame", "-- frame 2", "P:disabled", "C:disabled",
      "P:destroyed", "C:destroyed"}},

    {"DestroyedBeforeEverActivated_GetsNoHooks",
     [](Scene& s) {
         GameObject* late = nullptr;
         s.load(0, [&s, &late](Engine& e) {
             late = &e.create_object("Late");
             s.probe(*late, "L");
             late->set_active(false);
         });
         frame(s);
         // L never had its created hook, so the commit runs neither disabled nor destroyed for it;
         // the closing hooks go just to components that had the opening ones.
         late->destroy();
         frame(s);
     },
     {"-- frame 1", "-- frame 2"}},

    {"Reactivated_EnabledAgain_NeverCreatedOrFirstFrameTwice",
     [](Scene& s) {
         GameObject* a = nullptr;
         s.load(0, [&s, &a](Engine& e) {
             a = &e.create_object("A");
             s.probe(*a, "A");
         });
         frame(s);
         // The disabled hook runs inside this call, so it is logged before the frame 2 marker, and
         // frame 2 itself stays empty.
         a->set_active(false);
         frame(s);
         a->set_active(true);
         frame(s);
     },
     {"-- frame 1", "A:created", "A:enabled", "A:first-frame", "A:frame", "A:disabled",
      "-- frame 2", "A:enabled", "-- frame 3", "A:frame"}},

    {"ComponentDisabledAndReenabled_NoFramesBetween_NoSecondFirstFrame",
     [](Scene& s) {
         Probe* p = nullptr;
         s.load(0, [&s, &p](Engine& e) { p = &s.probe(e.create_object("A"), "A"); });
         frame(s);
         // Switches the component and not its object; the log must be the same as in the row
         // above, which does it through set_active.
         p->set_enabled(false);
         frame(s);
         p->set_enabled(true);
         frame(s);
     },
     {"-- frame 1", "A:created", "A:enabled", "A:first-frame", "A:frame", "A:disabled",
      "-- frame 2", "A:enabled", "-- frame 3", "A:frame"}},

    {"ChildUnderInactiveParent_InactiveWhateverItsOwnFlag",
     [](Scene& s) {
         GameObject* parent = nullptr;
         GameObject* child = nullptr;
         s.load(0, [&](Engine& e) {
             parent = &e.create_object("Parent");
             child = &e.create_object("Child", parent);
             s.probe(*child, "C");
             parent->set_active(false);
         });
         frame(s);
         s.log.push_back(child->active_self() ? "child flag on" : "child flag off");
         s.log.push_back(child->active_in_hierarchy() ? "child active" : "child inactive");
         // Neither call may log anything. The second one matters for what follows: the child's own
         // flag has to be on again for the parent's activation to reach it.
         child->set_active(false);
         child->set_active(true); // its own flag changes nothing under an inactive parent
         s.log.push_back("parent on");
         parent->set_active(true);
         s.log.push_back("parent off");
         // No tick has run since the parent went on, so C was created and enabled but never had a
         // first frame; it goes straight to disabled.
         parent->set_active(false);
         frame(s);
     },
     {"-- frame 1", "child flag on", "child inactive", "parent on", "C:created", "C:enabled",
      "parent off", "C:disabled", "-- frame 2"}},

    {"ReparentedUnderInactiveObject_Deactivates",
     [](Scene& s) {
         GameObject* box = nullptr;
         GameObject* toy = nullptr;
         s.load(0, [&](Engine& e) {
             box = &e.create_object("Box");
             box->set_active(false);
             toy = &e.create_object("Toy");
             s.probe(*toy, "T");
         });
         frame(s);
         // Moving an object under an inactive parent deactivates it within the call, and moving it
         // back to the root activates it again. The toy's own flag is never touched.
         s.engine.set_parent(*toy, box);
         frame(s);
         s.engine.set_parent(*toy, nullptr);
         frame(s);
     },
     {"-- frame 1", "T:created", "T:enabled", "T:first-frame", "T:frame", "T:disabled",
      "-- frame 2", "T:enabled", "-- frame 3", "T:frame"}},

    {"ComponentAddedFromAnEnabledHook_GetsItsHooksOnce",
     [](Scene& s) {
         GameObject* a = nullptr;
         s.load(0, [&](Engine& e) {
             a = &e.create_object("A");
             s.probe(*a, "First").on(Hook::Enabled, [&s](Probe& self) {
                 // Two components means First and Second; after the addition there are three, so a
                 // later enabling would not add another.
                 if (self.game_object().components().size() == 2) {
                     // Runs while the activation of this object is still under way, so Added gets
                     // its two hooks here, ahead of Second. The activation must not give them to
                     // it again. Later frames use the order of adding: First, Second, Added.
                     s.probe(self.game_object(), "Added");
                 }
             });
             s.probe(*a, "Second");
             a->set_active(false);
         });
         frame(s);
         a->set_active(true);
         frame(s);
     },
     {"-- frame 1", "First:created", "First:enabled", "Added:created", "Added:enabled",
      "Second:created", "Second:enabled", "-- frame 2", "First:first-frame", "Second:first-frame",
      "Added:first-frame", "First:frame", "Second:frame", "Added:frame"}},
};

// GoogleTest finds this by argument lookup and prints the row's name in its messages in place of
// the struct's raw bytes.
void PrintTo(const LifecycleCase& row, std::ostream* os) { *os << row.name; }

// An empty fixture, needed because TEST_P takes its parameter from a class derived from
// TestWithParam.
class LifecycleScenario : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleScenario, RunsHooksInOrder) {
    Scene s;
    GetParam().run(s);
    // Compares the whole sequence, so an extra or misplaced hook fails a row just as a missing one
    // does.
    EXPECT_THAT(quillon_test::without(s.log, {"physics-step"}),
                ElementsAreArray(GetParam().expected));
}

// Row names become part of the test names, so they must be unique and use just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, LifecycleScenario, ::testing::ValuesIn(kLifecycleCases),
                         [](const auto& row) { return std::string(row.param.name); });

// A destroy hook that asks the engine about cameras (or anything else it keeps lists of) while
// other objects of the same commit are already gone must not touch freed memory. Run under ASan.
TEST(Destroy, HooksOfOneCommitSeeNoFreedComponentsOfAnEarlierOne) {
    Scene s;
    int asked = 0;
    s.load(0, [&](Engine& e) {
        GameObject& cam = e.create_object("Cam");
        cam.set_tag("MainCamera");
        cam.add_component<platform::Camera>();
        // Watcher is created after Cam, so its hook runs when the camera's part of the commit has
        // begun; the engine must already report no main camera and an empty render list.
        s.probe(e.create_object("Watcher"), "W").on(Hook::Disabled, [&asked](Probe& self) {
            ++asked;
            EXPECT_EQ(self.engine().main_camera(), nullptr);
            EXPECT_TRUE(self.engine().cameras_in_render_order().empty());
        });
    });
    s.engine.tick(kFrame);
    // Roots are in creation order, Cam then Watcher. A destroy doesn't shorten the list before the
    // commit, so index 1 is still Watcher on the next line.
    s.engine.roots()[0]->destroy();
    s.engine.roots()[1]->destroy();
    s.engine.tick(kFrame);
    // Proves that the hook ran; otherwise the expectations inside it would be skipped and the test
    // would pass without checking anything.
    EXPECT_EQ(asked, 1);

    // The same through a scene load, which destroys every root in one commit.
    s.load(1, [&](Engine& e) {
        GameObject& cam = e.create_object("Cam");
        cam.set_tag("MainCamera");
        cam.add_component<platform::Camera>();
        // Asks from the destroyed hook this time, a later point in the commit than the disabled
        // hook used above.
        s.probe(e.create_object("Watcher"), "W").on(Hook::Destroyed, [&asked](Probe& self) {
            ++asked;
            EXPECT_EQ(self.engine().main_camera(), nullptr);
        });
    });
    s.engine.tick(kFrame);
    s.load(2, [](Engine&) {});
    s.engine.tick(kFrame);
    EXPECT_EQ(asked, 2);
}

TEST(Destroy, ObjectDestroyedTwiceInOneFrameGoesOnce) {
    Scene s;
    GameObject& a = s.engine.create_object("A");
    s.probe(a, "A");
    s.engine.tick(kFrame);
    a.destroy();
    a.destroy();
    s.engine.tick(kFrame);
    // The second request is absorbed: one destroyed hook, and the object count drops to 0 without
    // being reduced twice.
    EXPECT_THAT(quillon_test::only(s.log, "destroyed"), ElementsAreArray({"A:destroyed"}));
    EXPECT_EQ(s.engine.object_count(), 0u);
}

TEST(Destroy, ErrorInAHookIsLoggedAndTheOtherHooksStillRun) {
    struct Fragile : platform::Component {
        platform::Ref<GameObject> Partner{"Partner"};
        // Partner is never assigned, so this access throws from inside the commit, where an
        // escaping exception would cut short the remaining destruction.
        void on_destroyed() override { (void)Partner->name(); }
    };
    Scene s;
    GameObject& a = s.engine.create_object("A");
    a.add_component<Fragile>();
    // Added after Fragile, so its destroyed hook is due after the one that throws; seeing it in
    // the log shows that the commit carried on.
    s.probe(a, "After");
    s.engine.tick(kFrame);
    a.destroy();
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::only(s.log, "destroyed"), ElementsAreArray({"After:destroyed"}));
    EXPECT_THAT(s.log_lines(), Contains(AllOf(HasSubstr("Fragile"), HasSubstr("\"A\""),
                                              HasSubstr("Partner is unassigned"))));
}

} // namespace
