// Scene loads by build index: the request is deferred to the start of the next frame, the last
// request of a frame wins, a load builds fresh instances, class-wide fields and kept objects live
// on, and the load's own hooks already belong to the frame it takes effect in.

#include "tests/platform/probe.hpp"

#include "platform/animator.hpp"
#include "platform/config_error.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/handle.hpp"
#include "platform/timed_sequence.hpp"
#include "platform/ui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::EffectKind;
using platform::Engine;
using platform::GameObject;
using quillon_test::Hook;
using quillon_test::HookLog;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

using platform::kFrame; // seconds per test frame

// A coroutine that waits before each line, so with `every` 0.1 the first line is due 0.1 s after
// the start, not at it. `name` is taken by value and lives in the coroutine; `log` is only
// referenced and must outlive the sequence.
platform::TimedSequence count_steps(HookLog& log, std::string name, double every, int count) {
    for (int i = 1; i <= count; ++i) {
        co_await platform::wait_seconds(every);
        log.push_back(name + " " + std::to_string(i));
    }
}

std::shared_ptr<platform::AnimatorController> pinging_controller() {
    auto clip = std::make_shared<platform::AnimationClip>();
    clip->name = "ping";
    // The event at time 0.0 calls the operation "Ping" that Probe lists in operations(), so the
    // animator has to sit on an object that also carries a Probe.
    clip->events = {{0.0, "Ping", std::nullopt}};
    auto controller = std::make_shared<platform::AnimatorController>();
    controller->states = {{"Idle", nullptr, ""}, {"Ping", clip, ""}};
    controller->transitions = {{"", "ping", "Ping"}};
    controller->triggers = {"ping"};
    return controller;
}

TEST(SceneLoad, RestOfTheFrameRunsOnTheOldSceneAndTheLoadOpensTheNextFrame) {
    Scene s;
    s.engine.register_scene(1, "Classroom",
                            [&s](Engine& e) { s.probe(e.create_object("New"), "N"); });
    s.load(0, [&s](Engine& e) {
        GameObject& a = e.create_object("A");
        // The first tick builds the scene and is frame 1, so this action runs in the second tick,
        // the one whose log is compared.
        s.probe(a, "A").on_frame_number(2, [](Probe& self) {
            self.engine().load_scene(1);
            self.note("after the request");
        });
        // B is created after A, so its frame hook runs once A has already made the request. That
        // makes B the witness that the rest of the frame still sees scene 0.
        GameObject& b = e.create_object("B");
        auto& animator = b.add_component<platform::Animator>(pinging_controller());
        // The pointer is captured by value because the builder's locals are gone by the time the
        // hook runs.
        s.probe(b, "B").on_frame_number(2, [animator = &animator](Probe& self) {
            self.note(self.engine().current_scene() == 0 ? "still scene 0" : "already loaded");
            animator->set_trigger("ping");
        });
    });
    s.engine.tick(kFrame);
    // Started between the ticks. Even a wait of 0.0 ends only in the next tick, after the frame
    // hooks, so "B sequence 1" lands in the frame that holds the request.
    s.engine.roots()[1]->get_component<Probe>()->run(count_steps(s.log, "B sequence", 0.0, 1));
    s.log.clear();

    s.engine.tick(kFrame);
    EXPECT_THAT(quillon_test::without(s.log, {"physics-step"}),
                ElementsAre("A:frame", "A:after the request", "B:frame", "B:still scene 0",
                            "B sequence 1", "B:Ping"));
    EXPECT_EQ(s.engine.current_scene(), 0);
    EXPECT_EQ(s.engine.pending_scene(), 1);

    s.log.clear();
    s.engine.tick(0.05); // two physics steps: the old scene must be gone before them
    // The whole log is compared here, with physics steps left in, so a step reaching A or B would
    // show up. N gets none either in the frame that creates it.
    EXPECT_THAT(s.log, ElementsAre("A:disabled", "A:destroyed", "B:disabled", "B:destroyed",
                                   "N:created", "N:enabled", "N:first-frame", "N:frame"));
    EXPECT_EQ(s.engine.current_scene(), 1);
    EXPECT_EQ(s.engine.pending_scene(), std::nullopt);
}

TEST(SceneLoad, TwoRequestsInOneFrameTheLastWins) {
    Scene s;
    int built_first = 0;
    int built_second = 0;
    s.engine.register_scene(1, "Menu", [&](Engine&) { ++built_first; });
    s.engine.register_scene(2, "Classroom", [&](Engine&) { ++built_second; });
    s.engine.load_scene(1);
    s.engine.load_scene(2);
    s.engine.tick(kFrame);
    EXPECT_EQ(built_first, 0);
    EXPECT_EQ(built_second, 1);
    EXPECT_EQ(s.engine.current_scene(), 2);
    // The journal keeps both requests, though only the second one leads to a build and a
    // SceneLoaded entry.
    EXPECT_THAT(s.journal.of(EffectKind::SceneLoadRequested), ElementsAre("scenes 1", "scenes 2"));
    EXPECT_THAT(s.journal.of(EffectKind::SceneLoaded), ElementsAre("scenes 2"));
}

struct Counted : platform::Component {
    static int created_ever; // class-wide: a scene load never resets it
    // Starts at 0 in each new instance, so a component created once reads 1.
    int created_here = 0;
    void on_created() override {
        ++created_ever;
        ++created_here;
    }
};
int Counted::created_ever = 0;

TEST(SceneLoad, LoadingTheSameSceneAgainBuildsFreshInstancesAndKeepsClassWideFields) {
    Scene s;
    // The static field outlives a test, so a repeated run in the same process would otherwise
    // start from the old count.
    Counted::created_ever = 0;
    s.load(0, [](Engine& e) { e.create_object("Desk").add_component<Counted>(); });
    s.engine.tick(kFrame);
    GameObject* first_desk = s.engine.find("Desk");
    ASSERT_NE(first_desk, nullptr);
    // The raw pointer must not be used once the second load has destroyed the desk; the handle can
    // still be asked whether its object exists.
    const platform::Handle<GameObject> first(*first_desk);
    first_desk->set_local_position({1, 2, 3});
    // A marker value: an instance carried over would read 41, or 42 if its created hook ran again,
    // while a fresh one reads 1.
    first_desk->get_component<Counted>()->created_here = 41;

    s.engine.load_scene(0);
    s.engine.tick(kFrame);
    GameObject* second_desk = s.engine.find("Desk");
    ASSERT_NE(second_desk, nullptr);
    EXPECT_FALSE(first.exists());
    EXPECT_EQ(second_desk->local_position(), (platform::Vec3{0, 0, 0}));
    EXPECT_EQ(second_desk->get_component<Counted>()->created_here, 1);
    // One creation for each of the two loads, counted from the reset to 0 above.
    EXPECT_EQ(Counted::created_ever, 2);
    EXPECT_EQ(s.engine.object_count(), 1u);
}

TEST(SceneLoad, UnregisteredIndexIsAConfigurationErrorAtTheRequest) {
    Scene s;
    s.engine.register_scene(1, "Menu", [&s](Engine& e) { s.probe(e.create_object("Menu"), "M"); });
    s.engine.load_scene(1);
    // Caught by hand rather than with EXPECT_THROW, so that the message can be checked for the
    // index.
    try {
        s.engine.load_scene(7);
        ADD_FAILURE() << "no error for an unregistered scene";
    } catch (const platform::ConfigError& e) {
        EXPECT_THAT(e.what(), HasSubstr("7"));
    }
    EXPECT_EQ(s.engine.pending_scene(), 1); // the earlier, valid request still stands
    s.engine.tick(kFrame);
    EXPECT_EQ(s.engine.current_scene(), 1);

    // From a hook the error is logged, and the hook's scene stays.
    s.engine.find("Menu")->get_component<Probe>()->on_frame_number(
        2, [](Probe& self) { self.engine().load_scene(8); });
    // Frame 2 runs the hook; the tick after it would carry out the load if the refused request had
    // been left pending.
    s.engine.tick(kFrame);
    s.engine.tick(kFrame);
    EXPECT_EQ(s.engine.current_scene(), 1);
    EXPECT_THAT(s.log_lines(), ElementsAre(AllOf(HasSubstr("\"Menu\""), HasSubstr("8"))));
}

TEST(SceneLoad, KeptRootSurvivesWithItsChildrenStateAndRunningSequence) {
    Scene s;
    Probe* keeper = nullptr;
    s.load(0, [&](Engine& e) {
        GameObject& music = e.create_object("Music");
        // This pointer is used after the second load, which works only because Music is kept
        // across it.
        keeper = &s.probe(music, "K");
        s.probe(e.create_object("Speaker", &music), "Speaker");
        s.probe(e.create_object("Desk"), "Desk");
    });
    s.engine.tick(kFrame);
    GameObject& music = keeper->game_object();
    s.engine.keep_across_loads(music);
    music.set_local_position({4, 0, 0});
    keeper->run(count_steps(s.log, "beat", 0.1, 4));
    // Stops between beat 1, due at 0.1 s, and beat 2, due at 0.2 s, so the load falls in the
    // middle of a wait.
    s.engine.run_for(0.15); // beat 1 has sounded

    // This only places the request, so clearing the log on the next line loses none of the load's
    // own entries.
    s.load(1, [&s](Engine& e) { s.probe(e.create_object("Board"), "Board"); });
    s.log.clear();
    s.engine.run_for(0.5);

    // Neither K nor Speaker appears: kept objects get no disabled, destroyed or created hooks from
    // the load. The beats go on from 2 rather than starting over.
    EXPECT_THAT(quillon_test::without(s.log, {"frame", "physics-step"}),
                ElementsAre("Desk:disabled", "Desk:destroyed", "Board:created", "Board:enabled",
                            "Board:first-frame", "beat 2", "beat 3", "beat 4"));
    ASSERT_EQ(s.engine.find("Music"), &music);
    EXPECT_EQ(music.local_position(), (platform::Vec3{4, 0, 0}));
    EXPECT_EQ(music.child_count(), 1u);
    EXPECT_EQ(s.engine.find("Desk"), nullptr);
    EXPECT_THAT(s.journal.of(EffectKind::KeptAcrossLoads), ElementsAre("Music"));
    // Only a root can be kept; Speaker is a child of Music, so asking for it by itself is refused.
    EXPECT_THROW(s.engine.keep_across_loads(music.child(0)), platform::ConfigError);
}

TEST(SceneLoad, HooksOfTheLoadSeeTheTimeOfTheFrameTheyRunIn) {
    Scene s;
    std::vector<std::pair<std::string, double>> seen;
    // Builds a hook action that stores its label with the engine time at the moment of the call.
    auto remember = [&seen](const char* what) {
        return [&seen, what](Probe& self) { seen.emplace_back(what, self.engine().time()); };
    };
    // Moves the clock to 0.25 before the request, so a hook given the time of the request would
    // record 0.25 instead of 0.5.
    s.engine.tick(0.25);
    s.load(0, [&](Engine& e) {
        Probe& p = s.probe(e.create_object("A"), "A");
        p.on(Hook::Created, remember("created"));
        p.on(Hook::Enabled, remember("enabled"));
        p.on(Hook::FirstFrame, remember("first-frame"));
        p.on(Hook::Frame, remember("frame"));
    });
    s.engine.tick(0.25);
    EXPECT_THAT(seen, ElementsAre(std::pair{std::string("created"), 0.5},
                                  std::pair{std::string("enabled"), 0.5},
                                  std::pair{std::string("first-frame"), 0.5},
                                  std::pair{std::string("frame"), 0.5}));
    // Stops the test here if the journal is empty, since back() on an empty vector is undefined.
    ASSERT_FALSE(s.journal.effects().empty());
    EXPECT_EQ(s.journal.effects().back().kind, EffectKind::SceneLoaded);
    EXPECT_EQ(s.journal.effects().back().time, 0.5);
}

TEST(SceneLoad, ErrorWhileBuildingIsLoggedAndWhatWasBuiltStarts) {
    Scene s;
    s.load(0, [&s](Engine& e) {
        s.probe(e.create_object("Desk"), "Desk");
        // The error leaves the builder at this call, so the object "Never" is not created; Desk,
        // built before it, still starts.
        e.create_object("Ghost").set_tag("Spooky"); // not in the tag list
        s.probe(e.create_object("Never"), "Never");
    });
    s.engine.tick(kFrame);
    EXPECT_THAT(s.log_lines(),
                ElementsAre(AllOf(HasSubstr("Configuration error"), HasSubstr("\"Spooky\""))));
    EXPECT_THAT(quillon_test::only(s.log, "first-frame"), ElementsAre("Desk:first-frame"));
    // The scene counts as current even though its builder did not finish.
    EXPECT_EQ(s.engine.current_scene(), 0);
}

TEST(SceneLoad, BuildingIsNotJournaledButTheStartedSceneIs) {
    Scene s;
    platform::UIText* label = nullptr;
    s.load(0, [&](Engine& e) {
        GameObject& o = e.create_object("Title");
        label = &o.add_component<platform::UIText>();
        // Set while the scene is being built, so it leaves no TextSet entry; the same goes for the
        // set_active call below and ObjectDeactivated.
        label->set_text("Gremble Quillon Scary School");
        e.create_object("Hidden").set_active(false);
    });
    s.engine.tick(kFrame);
    // The first change after the start is journaled, as the object's name followed by the new
    // text.
    label->set_text("Ready?");
    EXPECT_THAT(s.journal.of(EffectKind::TextSet), ElementsAre("Title Ready?"));
    EXPECT_THAT(s.journal.of(EffectKind::ObjectDeactivated), IsEmpty());
    EXPECT_EQ(label->text(), "Ready?");
}

} // namespace
