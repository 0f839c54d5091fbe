// Timed sequences: when a wait resumes against frame times that straddle its deadline, what
// runs inside the start call, the order of resumption, and what ends a sequence for good.

#include "tests/platform/probe.hpp"

#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/timed_sequence.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using platform::Engine;
using platform::GameObject;
using platform::TimedSequence;
using platform::wait_seconds;
using quillon_test::Hook;
using quillon_test::HookLog;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

/// Where the sequence resumed: engine frame and time.
struct Resumed {
    std::uint64_t frame = 0;
    // Negative means the wait has not resumed yet. run_wait keeps ticking while it sees this
    // value, and the test asserts against it before using the other field.
    double time = -1;
};

// Records the frame and time only once the wait is over. Both references are held across the
// suspension, so the engine and the result object must stay alive until the sequence resumes or is
// ended.
TimedSequence wait_once(Engine& engine, double seconds, Resumed& out) {
    co_await wait_seconds(seconds);
    out = {engine.frame(), engine.time()};
}

// Logs each step before its wait, so step 1 appears during the start call and "done" only after
// the last wait: a count of 3 gives step 1, step 2, step 3 and done, separated by three waits. A
// count of 0 never suspends. The name is taken by value so that the coroutine frame keeps its own
// copy after a caller's temporary string is gone, while the log is a reference and must outlive
// the sequence.
TimedSequence steps(HookLog& log, std::string name, double seconds, int count) {
    for (int i = 1; i <= count; ++i) {
        log.push_back(name + " step " + std::to_string(i));
        co_await wait_seconds(seconds);
    }
    log.push_back(name + " done");
}

// ---------------------------------------------------------------------------------------------
// Deadlines against frame times
// ---------------------------------------------------------------------------------------------

struct WaitCase {
    const char* name;
    double wait;    // seconds
    double dt;      // seconds per frame
    int frames;     // frames from the one the wait began in to the one it resumes in
    double elapsed; // seconds between those frames' times
};

// Each row is counted from the time of the frame the wait began in. A wait of 0.5 at 0.3 a frame
// is still short after one frame (0.3) and past its deadline after two (0.6), hence 2 frames and
// 0.6 elapsed. The rows with many small frames guard against rounding: adding 0.1 ten times in
// doubles gives slightly less than 1.0, yet the wait has to end on the tenth frame, not the
// eleventh.
const WaitCase kWaitCases[] = {
    {"overshoots the deadline to the next frame", 0.5, 0.3, 2, 0.6},
    {"lands exactly on the deadline", 0.5, 0.25, 2, 0.5},
    {"zero resumes the next frame, never the same", 0.0, kFrame, 1, kFrame},
    {"negative acts as zero", -1.0, kFrame, 1, kFrame},
    {"shorter than one frame", 0.001, 0.1, 1, 0.1},
    {"120 frames of 1/60 make two seconds", 2.0, kFrame, 120, 2.0},
    {"ten frames of 0.1 make one second", 1.0, 0.1, 10, 1.0},
    {"a third of a second at 30 frames a second", 1.0 / 3.0, 1.0 / 30.0, 10, 1.0 / 3.0},
};

// The places a start call can come from. The expected frame count is the same for all of them, so
// a wait may not gain or lose a frame depending on where in the frame it began.
enum class StartedFrom { BetweenFrames, FrameHook, LoadCreatedHook };

struct WaitRun {
    std::uint64_t began_frame = 0;
    Resumed resumed;
    std::vector<double> frame_times; // engine time of each frame, by frame number
};

/// Starts `wait_once` from `where` after a few settled frames and runs until it resumes.
WaitRun run_wait(const WaitCase& row, StartedFrom where) {
    Scene s;
    WaitRun run;
    // Seeding frame 0 makes the index equal to the frame number. Every later frame has to go
    // through the tick lambda below, because a direct engine tick would add no entry and shift all
    // the times after it.
    run.frame_times.push_back(0.0); // frame 0: before the first tick
    auto tick = [&] {
        s.engine.tick(row.dt);
        run.frame_times.push_back(s.engine.time());
    };
    constexpr std::uint64_t kStartFrame = 3;
    Probe* host = nullptr;
    // The host pointer is filled in by the build callback, so it may be used only once the load
    // has run it.
    s.load(0, [&](Engine& e) { host = &s.probe(e.create_object("Host"), "Host"); });
    tick();

    switch (where) {
    case StartedFrom::BetweenFrames:
        while (s.engine.frame() < kStartFrame) {
            tick();
        }
        run.began_frame = s.engine.frame();
        host->run(wait_once(s.engine, row.wait, run.resumed));
        break;
    case StartedFrom::FrameHook:
        // The start frame is read in the same callback that starts the sequence, so it is the
        // frame the wait really began in. The callback captures locals by reference, which works
        // because the ticks that fire it happen before this function returns.
        host->on_frame_number(kStartFrame, [&](Probe& self) {
            run.began_frame = self.engine().frame();
            self.run(wait_once(self.engine(), row.wait, run.resumed));
        });
        break;
    case StartedFrom::LoadCreatedHook:
        // Stops at frame 2, one short of the start frame, before asking for the load. The created
        // hook then records whichever frame it actually runs in, so the result does not depend on
        // this count being exact.
        while (s.engine.frame() < kStartFrame - 1) {
            tick();
        }
        s.load(1, [&](Engine& e) {
            s.probe(e.create_object("Fresh"), "Fresh").on(Hook::Created, [&](Probe& self) {
                run.began_frame = self.engine().frame();
                self.run(wait_once(self.engine(), row.wait, run.resumed));
            });
        });
        break;
    }
    // The longest row needs 120 frames after a start near frame 3, so the limit of 1000 is reached
    // only when the wait never resumes. The time is then still negative and the caller reports it
    // instead of looping for good.
    while (run.resumed.time < 0 && s.engine.frame() < 1000) {
        tick();
    }
    return run;
}

TEST(TimedSequenceWait, ResumesOnTheFirstFrameAtOrPastTheDeadline) {
    const std::pair<StartedFrom, const char*> kStarts[] = {
        {StartedFrom::BetweenFrames, "started between frames"},
        {StartedFrom::FrameHook, "started in a frame hook"},
        {StartedFrom::LoadCreatedHook, "started in a created hook of a scene load"},
    };
    // Runs every row from every kind of start, 8 rows by 3 starts, each in a fresh scene. The two
    // nested traces name the failing combination.
    for (const WaitCase& row : kWaitCases) {
        SCOPED_TRACE(row.name);
        for (const auto& [where, label] : kStarts) {
            SCOPED_TRACE(label);
            const WaitRun run = run_wait(row, where);
            // Has to be a fatal check ahead of the subtraction below: the frame numbers are
            // unsigned, so a run that never resumed would compute 0 minus its start frame and wrap
            // to a huge value.
            ASSERT_GE(run.resumed.time, 0) << "never resumed";
            EXPECT_EQ(run.resumed.frame - run.began_frame, static_cast<std::uint64_t>(row.frames));
            // Measures from the recorded time of the frame the wait began in. The tolerance
            // absorbs the rounding of many added frame times but is far smaller than any frame in
            // the table.
            EXPECT_NEAR(run.resumed.time - run.frame_times[static_cast<std::size_t>(run.began_frame)], row.elapsed, 1e-9);
        }
    }
}

TEST(TimedSequenceWait, ResumesInTheFrameHookPassAfterTheFrameHooks) {
    Scene s;
    Probe& a = s.probe(s.engine.create_object("A"), "A");
    s.engine.tick(kFrame);
    a.run(steps(s.log, "seq", 0.0, 1));
    // Drops the "step 1" entry written during the start call, leaving just what the next tick
    // adds: the frame hook first, then the resumed sequence.
    s.log.clear();
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::without(s.log, {"physics-step"}), ElementsAre("A:frame", "seq done"));
}

// ---------------------------------------------------------------------------------------------
// Starting, order, ending
// ---------------------------------------------------------------------------------------------

TEST(TimedSequence, StartRunsTheBodyToItsFirstWaitInsideTheCall) {
    Scene s;
    Probe& a = s.probe(s.engine.create_object("A"), "A");
    s.engine.tick(kFrame);
    s.log.clear();

    s.log.push_back("before start");
    a.run(steps(s.log, "seq", 0.5, 2));
    s.log.push_back("after start");
    EXPECT_THAT(s.log, ElementsAre("before start", "seq step 1", "after start"));

    s.log.clear();
    // The two waits of 0.5 end at about 1.0, so 1.2 leaves room for each one to overshoot to its
    // next frame.
    s.engine.run_for(1.2);
    EXPECT_THAT(quillon_test::plain(s.log), ElementsAre("seq step 2", "seq done"));
}

TEST(TimedSequence, SequenceWithoutAWaitFinishesInsideTheStartCall) {
    Scene s;
    Probe& a = s.probe(s.engine.create_object("A"), "A");
    s.engine.tick(kFrame);
    s.log.clear();
    // With a count of 0 the loop body is skipped and no wait is reached, so the body runs to its
    // end before the call returns.
    a.run(steps(s.log, "seq", 0.0, 0));
    EXPECT_THAT(s.log, ElementsAre("seq done"));
    s.engine.run_for(0.1); // nothing left to resume
    EXPECT_THAT(quillon_test::plain(s.log), ElementsAre("seq done"));
}

TEST(TimedSequence, DueSequencesResumeInTheOrderTheyStarted) {
    Scene s;
    Probe& a = s.probe(s.engine.create_object("A"), "A");
    Probe& b = s.probe(s.engine.create_object("B"), "B");
    s.engine.tick(kFrame);
    // Started in this order with different waits; all are due in the same long frame.
    b.run(steps(s.log, "third-longest", 0.30, 1));
    // The starts alternate between two owners and their waits do not rise in start order. Sorting
    // by deadline or grouping by owner would therefore give a different log from the expected one.
    a.run(steps(s.log, "shortest", 0.10, 1));
    b.run(steps(s.log, "middle", 0.20, 1));
    a.run(steps(s.log, "zero", 0.0, 1));
    s.log.clear();
    // At 0.31 this one frame passes even the 0.30 deadline, so all four sequences are due together
    // and only the start order can decide between them.
    s.engine.tick(0.31);
    EXPECT_THAT(quillon_test::plain(s.log),
                ElementsAre("third-longest done", "shortest done", "middle done", "zero done"));
}

TEST(TimedSequence, SequenceStartedWhileOthersResumeWaitsForALaterFrame) {
    Scene s;
    Probe& a = s.probe(s.engine.create_object("A"), "A");
    s.engine.tick(kFrame);
    struct Chain {
        // A static function keeps its parameters in the coroutine frame. A capturing lambda would
        // leave its captures in the lambda object, which could be gone by the time the sequence
        // resumes.
        static TimedSequence first(Probe& self, HookLog& log) {
            co_await wait_seconds(0.0);
            log.push_back("first resumed");
            // The nested start runs at once up to its own wait, so "second started" lands between
            // the two entries of the outer sequence. Its zero wait is not picked up by the
            // resumption pass already under way.
            self.run(second(log));
            log.push_back("first done");
        }
        static TimedSequence second(HookLog& log) {
            log.push_back("second started");
            co_await wait_seconds(0.0);
            log.push_back("second resumed");
        }
    };
    a.run(Chain::first(a, s.log));
    s.log.clear();
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::plain(s.log),
                ElementsAre("first resumed", "second started", "first done"));
    // The log is not cleared between the ticks, so the second expectation repeats the first three
    // entries and adds the one that had to wait a frame.
    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::plain(s.log),
                ElementsAre("first resumed", "second started", "first done", "second resumed"));
}

// One action applied halfway through a running sequence, and whether the steps still to come must
// be lost.
struct EndCase {
    const char* name;
    void (*act)(Scene&, GameObject& parent, GameObject& owner, Probe& probe);
    bool ends;
};

const EndCase kEndCases[] = {
    {"deactivating the owner's object ends it",
     [](Scene&, GameObject&, GameObject& owner, Probe&) { owner.set_active(false); }, true},
    {"deactivating a parent of the owner's object ends it",
     [](Scene&, GameObject& parent, GameObject&, Probe&) { parent.set_active(false); }, true},
    {"deactivating and at once reactivating still ends it",
     [](Scene&, GameObject&, GameObject& owner, Probe&) {
         // No frame passes between the two calls, so the object is active again by the next
         // resumption pass. The sequence must be ended by the deactivation itself; checking the
         // active flag when the wait falls due would miss it.
         owner.set_active(false);
         owner.set_active(true);
     },
     true},
    {"destroying the owner's object ends it",
     [](Scene&, GameObject&, GameObject& owner, Probe&) { owner.destroy(); }, true},
    {"destroying a parent of the owner's object ends it",
     [](Scene&, GameObject& parent, GameObject&, Probe&) { parent.destroy(); }, true},
    {"a scene load ends it",
     [](Scene& s, GameObject&, GameObject&, Probe&) { s.load(1, [](Engine&) {}); }, true},
    {"disabling the component does not end it",
     [](Scene&, GameObject&, GameObject&, Probe& probe) { probe.set_enabled(false); }, false},
    {"deactivating another object does not end it",
     [](Scene& s, GameObject&, GameObject&, Probe&) {
         s.engine.create_object("Other").set_active(false);
     },
     false},
};

TEST(TimedSequence, EndsWithItsOwnersObjectOnly) {
    for (const EndCase& row : kEndCases) {
        SCOPED_TRACE(row.name);
        Scene s;
        GameObject* parent = nullptr;
        GameObject* owner = nullptr;
        Probe* probe = nullptr;
        s.load(0, [&](Engine& e) {
            parent = &e.create_object("Parent");
            owner = &e.create_object("Owner", parent);
            probe = &s.probe(*owner, "P");
        });
        s.engine.tick(kFrame);
        // Steps fall at about 0, 0.1 and 0.2, with done at about 0.3. Acting after 0.15 therefore
        // lands between step 2 and step 3, and the further second is ample for a surviving
        // sequence to finish.
        probe->run(steps(s.log, "seq", 0.1, 3));
        s.engine.run_for(0.15); // step 2 has run
        row.act(s, *parent, *owner, *probe);
        s.engine.run_for(1.0);
        const HookLog seq = quillon_test::plain(s.log);
        if (row.ends) {
            EXPECT_THAT(seq, ElementsAre("seq step 1", "seq step 2"));
        } else {
            EXPECT_THAT(seq, ElementsAre("seq step 1", "seq step 2", "seq step 3", "seq done"));
        }
    }
}

TEST(TimedSequence, StartingOnAnInactiveObjectIsALoggedErrorAndTheBodyDoesNotRun) {
    Scene s;
    GameObject& parent = s.engine.create_object("Parent");
    GameObject& own = s.engine.create_object("Own");
    GameObject& child = s.engine.create_object("Child", &parent);
    Probe& on_own = s.probe(own, "Own");
    Probe& on_child = s.probe(child, "Child");
    s.engine.tick(kFrame);
    own.set_active(false);
    parent.set_active(false); // the child keeps its own flag but is inactive
    s.log.clear();

    on_own.run(steps(s.log, "own", 0.0, 1));
    on_child.run(steps(s.log, "child", 0.0, 1));
    // Both objects come back on and time passes, which shows that a refused start is dropped and
    // not held back until the object is active.
    own.set_active(true);
    parent.set_active(true);
    s.engine.run_for(0.5);

    // The body logs its first step before any wait, so an empty log proves that it was never
    // entered.
    EXPECT_THAT(quillon_test::plain(s.log), IsEmpty());
    EXPECT_THAT(s.log_lines(), ElementsAre(AllOf(HasSubstr("\"Own\""), HasSubstr("inactive")),
                                           AllOf(HasSubstr("\"Child\""), HasSubstr("inactive"))));
}

// A negative first wait skips the suspension, so the object is switched off while the start call
// is still on the stack. Deactivation does not cut the body short: it runs on to its next wait,
// which is why "switched off" is logged, and is never resumed from there.
TimedSequence switch_self_off(GameObject& self, HookLog& log, double first_wait) {
    log.push_back("before");
    if (first_wait >= 0) {
        co_await wait_seconds(first_wait);
    }
    self.set_active(false);
    log.push_back("switched off");
    co_await wait_seconds(0.0);
    log.push_back("after the next wait");
    co_await wait_seconds(0.1);
    log.push_back("later");
}

TEST(TimedSequence, SequenceThatDeactivatesItsOwnObjectEndsSafely) {
    // Under ASan: the frame of a sequence ended from inside itself must outlive its own body.
    for (const double first_wait : {-1.0, 0.0, 0.2}) {
        SCOPED_TRACE(first_wait < 0 ? "inside the start call" : "after a wait");
        Scene s;
        GameObject& self = s.engine.create_object("Self");
        Probe& p = s.probe(self, "P");
        s.engine.tick(kFrame);
        p.run(switch_self_off(self, s.log, first_wait));
        s.engine.run_for(0.5);
        self.set_active(true); // back on: the ended sequence stays ended
        s.engine.run_for(0.5);
        const HookLog seq = quillon_test::plain(s.log);
        EXPECT_THAT(seq, AllOf(Contains("before"), Contains("switched off")));
        EXPECT_THAT(seq, ::testing::Not(Contains("after the next wait")));
        EXPECT_THAT(seq, ::testing::Not(Contains("later")));
    }
}

TEST(TimedSequence, SequenceThatDestroysItsOwnObjectRunsUntilTheCommit) {
    Scene s;
    GameObject& self = s.engine.create_object("Self");
    Probe& p = s.probe(self, "P");
    s.engine.tick(kFrame);
    struct Body {
        static TimedSequence run(GameObject& obj, HookLog& log) {
            co_await wait_seconds(0.0);
            // Destruction takes effect later, at the commit, so the body carries on to its next
            // wait. The owner's disabled and destroyed hooks follow the entry below, and the zero
            // wait never resumes.
            obj.destroy();
            log.push_back("still here after destroy");
            co_await wait_seconds(0.0);
            log.push_back("never");
        }
    };
    s.log.clear();
    p.run(Body::run(self, s.log));
    s.engine.run_for(0.5);
    // The hook entries other than the frame and physics ones are kept here, because their position
    // after the sequence's own entry is what is being tested.
    EXPECT_THAT(quillon_test::without(s.log, {"frame", "physics-step"}),
                ElementsAre("still here after destroy", "P:disabled", "P:destroyed"));
}

TEST(TimedSequence, ConfigurationErrorInABodyIsLoggedAndEndsOnlyThatSequence) {
    struct Needy : platform::Component {
        // Left unassigned on purpose: reading through it in the body is the configuration error
        // under test.
        platform::Ref<GameObject> Board{"Board"};
        HookLog* log = nullptr;
        static TimedSequence body(Needy& self) {
            co_await wait_seconds(0.1);
            self.log->push_back("reading the board");
            // The reference fails before a name can be logged, so "reading the board" is the last
            // entry this sequence makes.
            self.log->push_back(self.Board->name());
        }
        void go() { start(body(*this)); }
    };
    Scene s;
    GameObject& o = s.engine.create_object("Teacher");
    Needy& needy = o.add_component<Needy>();
    // Must be set before the sequence is started, since the body writes through this pointer when
    // it resumes.
    needy.log = &s.log;
    Probe& p = s.probe(o, "P");
    s.engine.tick(kFrame);
    needy.go();
    // Waits of 0.05 bring this sequence to step 3 at about 0.1, when the failing one is due too.
    // The failing one started first and so resumes first, and step 3 and done after it show that
    // the error did not stop the others.
    p.run(steps(s.log, "other", 0.05, 3));
    s.engine.run_for(0.5);
    EXPECT_THAT(quillon_test::plain(s.log),
                ElementsAre("other step 1", "other step 2", "reading the board", "other step 3",
                            "other done"));
    EXPECT_THAT(s.log_lines(), ElementsAre(AllOf(HasSubstr("Needy"), HasSubstr("\"Teacher\""),
                                                 HasSubstr("Board is unassigned"))));
}

// A condition the test flips by hand. The sequence waits on this very object, so it must outlive
// the wait.
class Flag final : public platform::WaitCondition {
  public:
    bool ready() const override { return up; }
    bool up = false;
};

TEST(TimedSequence, ConditionWaitIsPolledOnceAFrameFromTheNextFrame) {
    Scene s;
    Probe& p = s.probe(s.engine.create_object("A"), "A");
    s.engine.tick(kFrame);
    Flag flag;
    flag.up = true; // already ready: still not the same frame
    struct Body {
        static TimedSequence run(const Flag& f, HookLog& log, Engine& e) {
            co_await f;
            log.push_back("ready at frame " + std::to_string(e.frame()));
        }
    };
    // Frame hooks run before sequences resume, so each change is seen by the poll of the same
    // frame. The flag is up when the wait begins in frame 3, but is lowered in frame 4 before the
    // first poll, stays down in frame 5 and is raised in frame 6, where the wait ends. A wait that
    // checked the flag at once would log frame 3 instead.
    p.on(Hook::Frame, [&](Probe& self) {
        switch (self.engine().frame()) {
        case 3:
            self.run(Body::run(flag, s.log, s.engine));
            break;
        case 4:
            flag.up = false;
            break;
        case 6:
            flag.up = true;
            break;
        default:
            break;
        }
    });
    s.engine.run_for(0.2);
    EXPECT_THAT(quillon_test::plain(s.log), ElementsAre("ready at frame 6"));
}

} // namespace
