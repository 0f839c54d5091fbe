// The journal of effects: nothing is kept without a listener, every effect carries the engine
// time of its frame and the id of its object with the name it had then, details that are
// numbers or enums arrive as values, and the --trace line format escapes what would break a
// line while leaving UTF-8 text alone.

#include "tests/platform/probe.hpp"

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/ui.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Effect;
using platform::EffectKind;
using platform::EffectValue;
using platform::GameObject;
using platform::ObjectId;
using platform::Journal;
using platform::JournalRecorder;
using quillon_test::Hook;
using quillon_test::Probe;
using quillon_test::Scene;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Journal, WithoutAListenerNothingIsKept) {
    Journal journal;
    EXPECT_FALSE(journal.active());
    journal.record_service(1.0, EffectKind::TriggerSet, "Teacher", "angry");
    JournalRecorder late(journal);
    EXPECT_TRUE(journal.active());
    EXPECT_THAT(late.effects(), IsEmpty()); // what was said before anyone listened is gone
    journal.record_service(2.0, EffectKind::TriggerSet, "Teacher", "calm");
    EXPECT_THAT(late.of(EffectKind::TriggerSet), ElementsAre("Teacher calm"));
}

TEST(Journal, ListenersHearEveryLaterEffectInOrderUntilTheyLeave) {
    Journal journal;
    std::vector<std::string> heard;
    const Journal::ListenerId id =
        journal.subscribe([&heard](const Effect& e) { heard.push_back(e.detail); });
    {
        JournalRecorder recorder(journal);
        journal.record_service(0.0, EffectKind::LogLine, "log", "one");
        journal.record_service(0.0, EffectKind::LogLine, "log", "two");
        EXPECT_THAT(recorder.of(EffectKind::LogLine), ElementsAre("log one", "log two"));
    }
    journal.unsubscribe(id);
    EXPECT_FALSE(journal.active()); // the recorder left with its scope
    journal.record_service(0.0, EffectKind::LogLine, "log", "three");
    EXPECT_THAT(heard, ElementsAre("one", "two"));
}

// A listener of a few kinds hears just those, in the journal's order, beside one that hears
// everything; once the broad one leaves, the others' kinds still arrive and the rest reach no one.
TEST(Journal, AListenerOfSomeKindsHearsOnlyThoseInOrder) {
    Journal journal;
    std::vector<std::string> narrow;
    std::vector<std::string> broad;
    journal.subscribe([&narrow](const Effect& e) { narrow.push_back(e.subject + " " + e.detail); },
                      {EffectKind::Tapped, EffectKind::TriggerSet});
    const Journal::ListenerId everything = journal.subscribe(
        [&broad](const Effect& e) { broad.push_back(e.subject + " " + e.detail); });
    journal.record_service(0.0, EffectKind::TriggerSet, "Teacher", "angry");
    journal.record_service(0.0, EffectKind::LogLine, "log", "between");
    journal.record_service(0.0, EffectKind::Tapped, "Bubble3", "");
    journal.record_service(0.0, EffectKind::TriggerCleared, "Teacher", "angry");
    journal.unsubscribe(everything);
    journal.record_service(0.0, EffectKind::SoundPlayed, "Teacher", "laugh");
    journal.record_service(0.0, EffectKind::TriggerSet, "Panel", "reset");

    EXPECT_THAT(narrow, ElementsAre("Teacher angry", "Bubble3 ", "Panel reset"));
    EXPECT_THAT(broad, ElementsAre("Teacher angry", "log between", "Bubble3 ", "Teacher angry"));
}

TEST(Journal, EffectsCarryTheEngineTimeOfTheirFrame) {
    Scene s;
    Probe& p = s.probe(s.engine.create_object("Teacher"), "T");
    s.engine.tick(0.25);
    s.engine.tick(0.25);
    s.engine.log("between frames");
    p.on(Hook::Frame, [](Probe& self) { self.engine().haptic(platform::HapticKind::LightImpact); });
    s.engine.tick(0.3);
    s.engine.tick(1.0); // clamped to a third of a second
    std::vector<std::pair<EffectKind, double>> got;
    for (const Effect& e : s.journal.effects()) {
        got.emplace_back(e.kind, e.time);
    }
    EXPECT_THAT(got,
                ElementsAre(std::pair{EffectKind::LogLine, 0.5}, std::pair{EffectKind::Haptic, 0.8},
                            std::pair{EffectKind::Haptic, 0.8 + 1.0 / 3.0}));
}

// Names repeat ("Body" is every pupil's) and a scene load takes every object of the old scene:
// each effect names its object by an id no other object has, and keeps the name the object had,
// so its line written after the load reads as it would have read at once.
TEST(Journal, EffectsNameTheirObjectByIdAndKeepItsNameOnceItIsGone) {
    Scene s;
    std::vector<GameObject*> bodies;
    const auto build = [&bodies](platform::Engine& e) { bodies.push_back(&e.create_object("Body")); };
    s.load(0, [&build](platform::Engine& e) {
        build(e);
        build(e);
    });
    s.engine.register_scene(1, "next", build);
    s.engine.tick(0.25);
    ASSERT_EQ(bodies.size(), 2u);
    const std::vector<ObjectId> old{bodies[0]->id(), bodies[1]->id()};
    s.journal.clear();
    bodies[1]->set_active(false);
    bodies[0]->set_active(false);
    s.engine.load_scene(1);
    s.engine.tick(0.25); // both go, and a new "Body" comes with the next scene
    ASSERT_EQ(bodies.size(), 3u);
    bodies[2]->set_active(false);
    const ObjectId next = bodies[2]->id();
    EXPECT_FALSE(s.engine.alive(old[0]));
    EXPECT_FALSE(s.engine.alive(old[1]));

    std::vector<std::string> lines;
    std::vector<ObjectId> ids;
    for (const Effect& e : s.journal.effects()) {
        if (e.subject == "Body") {
            lines.push_back(platform::format_effect(e));
            ids.push_back(e.object);
        }
    }
    EXPECT_THAT(lines, ElementsAre(R"(0.2500 deactivated "Body" "")", R"(0.2500 deactivated "Body" "")",
                                   R"(0.5000 destroyed "Body" "")", R"(0.5000 destroyed "Body" "")",
                                   R"(0.5000 deactivated "Body" "")"));
    EXPECT_THAT(ids, ElementsAre(old[1], old[0], old[0], old[1], next));
    EXPECT_NE(old[0], old[1]);
    EXPECT_NE(next, old[0]) << "an object of a later scene is never one of an earlier";
    EXPECT_NE(next, old[1]);
    for (const Effect& e : s.journal.effects()) {
        if (e.kind == EffectKind::SceneLoadRequested || e.kind == EffectKind::SceneLoaded) {
            EXPECT_EQ(e.object, ObjectId{}) << "a service's effect is on no object";
        }
    }
}

// What the game does to a component reaches the journal with the component's object, the detail
// as --trace prints it, and (for numbers, flags and enums) the detail as a value, so a listener
// reads a scene index or a haptic kind without parsing a line.
TEST(Journal, DetailsArriveAsTheTraceWritesThemAndAsValues) {
    struct Case {
        const char* name;
        std::function<void(platform::Engine&, GameObject&)> act;
        const char* line; ///< the trace line, from its kind on
        EffectValue value;
        bool on_object;
    };
    auto controller = std::make_shared<platform::AnimatorController>();
    controller->states = {{"idle", nullptr, ""}};
    controller->triggers = {"wave"};
    controller->flags = {"smile"};
    const Case cases[] = {
        {"a trigger is a name", [](auto&, GameObject& o) { o.get_component<platform::Animator>()->set_trigger("wave"); },
         R"(trigger-set "Teacher" "wave")", {}, true},
        {"a flag is its name and its value",
         [](auto&, GameObject& o) { o.get_component<platform::Animator>()->set_flag("smile", true); },
         R"(flag-set "Teacher" "smile=true")", true, true},
        {"a volume, clamped, to the hundredth",
         [](auto&, GameObject& o) { o.get_component<platform::AudioSource>()->set_volume(1.5f); },
         R"(volume-set "Teacher" "1.00")", 1.0f, true},
        {"a field of view to a tenth of a degree",
         [](auto&, GameObject& o) { o.get_component<platform::Camera>()->set_field_of_view(78.0f); },
         R"(fov-set "Teacher" "78.0")", 78.0f, true},
        {"a colour",
         [](auto&, GameObject& o) { o.get_component<platform::UIImage>()->set_color({1, 2, 3, 40}); },
         R"(color-set "Teacher" "1,2,3,40")", platform::Color{1, 2, 3, 40}, true},
        {"a scene load is its build index", [](platform::Engine& e, auto&) { e.load_scene(7); },
         R"(load-requested "scenes" "7")", 7, false},
        {"a haptic pulse is its kind",
         [](platform::Engine& e, auto&) { e.haptic(platform::HapticKind::MediumImpact); },
         R"(haptic "haptics" "medium impact")", platform::HapticKind::MediumImpact, false},
        {"test advertisements", [](platform::Engine& e, auto&) { e.init_ads("game", true); },
         R"(ad-initialized "ads" "test")", true, false},
        {"live advertisements", [](platform::Engine& e, auto&) { e.init_ads("game", false); },
         R"(ad-initialized "ads" "live")", false, false},
        {"a save is its outcome", [](platform::Engine& e, auto&) { e.save_prefs(); },
         R"(prefs-saved "prefs" "ok")", platform::SaveOutcome::Saved, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.engine.register_scene(7, "seven", [](platform::Engine&) {});
        GameObject& teacher = s.engine.create_object("Teacher");
        teacher.add_component<platform::Animator>(controller);
        teacher.add_component<platform::AudioSource>();
        teacher.add_component<platform::Camera>();
        teacher.add_component<platform::UIImage>();
        s.journal.clear();
        c.act(s.engine, teacher);
        ASSERT_EQ(s.journal.effects().size(), 1u);
        const Effect& e = s.journal.effects()[0];
        EXPECT_EQ(platform::format_effect(e), std::string("0.0000 ") + c.line);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.object, c.on_object ? teacher.id() : ObjectId{});
    }
}

struct FormatCase {
    const char* name;
    Effect effect;
    const char* line;
};

TEST(Journal, FormatEffectEscapesWhatWouldBreakTheLine) {
    const FormatCase kCases[] = {
        {"plain",
         {1.5, EffectKind::TriggerSet, "Teacher", "angry"},
         R"(1.5000 trigger-set "Teacher" "angry")"},
        {"empty detail",
         {0, EffectKind::ObjectActivated, "Door", ""},
         R"(0.0000 activated "Door" "")"},
        {"quotes and backslashes",
         {2, EffectKind::TextSet, "Board", "say \"boo\" \\o/"},
         R"(2.0000 text-set "Board" "say \"boo\" \\o/")"},
        {"newlines, returns and tabs",
         {2, EffectKind::TextSet, "Board", "one\ntwo\r\tthree"},
         R"(2.0000 text-set "Board" "one\ntwo\r\tthree")"},
        {"other control characters",
         {2, EffectKind::LogLine, "log",
          std::string("a\x01"
                      "b\x1f")},
         R"(2.0000 log "log" "a\x01b\x1f")"},
        {"UTF-8 passes untouched",
         {3, EffectKind::TextSet, "Tafel", "Grüße, 先生! 👻"},
         "3.0000 text-set \"Tafel\" \"Grüße, 先生! 👻\""},
        {"time is rounded to four places",
         {1.0 / 3.0, EffectKind::SoundPlayed, "Speaker", "scream"},
         R"(0.3333 sound-played "Speaker" "scream")"},
    };
    for (const FormatCase& row : kCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(platform::format_effect(row.effect), row.line);
    }
}

// What a server sends can end up in a log line; the sinks write it so that it can neither drive
// the player's terminal nor split the line, while the journal keeps it as it was.
TEST(LogSinks, WriteControlBytesOtherThanTabEscapedAndTheJournalKeepsTheText) {
    const std::string raw = std::string("Found \x1b[2J==>a\0b\tc\r\nd\x7f<==", 25);
    const std::string escaped = "Found \\x1b[2J==>a\\x00b\tc\\r\\nd\x7f<==";
    EXPECT_EQ(platform::escape_controls(raw), escaped);

    const std::string path = ::testing::TempDir() + "quillon-log-sink-test.log";
    std::remove(path.c_str());
    {
        platform::Engine engine;
        JournalRecorder recorder(engine.journal());
        engine.set_log_sink(std::make_unique<platform::FileLogSink>(path));
        engine.log(raw);
        ASSERT_EQ(recorder.effects().size(), 1u);
        EXPECT_EQ(recorder.effects()[0].detail, raw) << "the journal keeps the text";
    }
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(written, escaped + "\n");
    std::remove(path.c_str());

    ::testing::internal::CaptureStderr();
    platform::StderrLogSink().write(raw);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), escaped + "\n");
}

TEST(Journal, TranscriptIsOneLinePerEffect) {
    Journal journal;
    JournalRecorder recorder(journal);
    journal.record_service(0.0, EffectKind::TextSet, "Board", "two\nlines");
    journal.record_service(0.5, EffectKind::SoundStopped, "Speaker", "scream");
    EXPECT_EQ(recorder.transcript(), "0.0000 text-set \"Board\" \"two\\nlines\"\n"
                                     "0.5000 sound-stopped \"Speaker\" \"scream\"\n");
}

} // namespace
