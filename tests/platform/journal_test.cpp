// The journal of effects: nothing is kept without a listener, every effect carries the engine
// time of its frame, and the --trace line format escapes what would break a line while leaving
// UTF-8 text alone.

#include "tests/platform/probe.hpp"

#include "platform/engine.hpp"
#include "platform/journal.hpp"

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
    journal.record(1.0, EffectKind::TriggerSet, "Teacher", "angry");
    JournalRecorder late(journal);
    EXPECT_TRUE(journal.active());
    EXPECT_THAT(late.effects(), IsEmpty()); // what was said before anyone listened is gone
    journal.record(2.0, EffectKind::TriggerSet, "Teacher", "calm");
    EXPECT_THAT(late.of(EffectKind::TriggerSet), ElementsAre("Teacher calm"));
}

TEST(Journal, ListenersHearEveryLaterEffectInOrderUntilTheyLeave) {
    Journal journal;
    std::vector<std::string> heard;
    const Journal::ListenerId id =
        journal.subscribe([&heard](const Effect& e) { heard.push_back(e.detail); });
    {
        JournalRecorder recorder(journal);
        journal.record(0.0, EffectKind::LogLine, "log", "one");
        journal.record(0.0, EffectKind::LogLine, "log", "two");
        EXPECT_THAT(recorder.of(EffectKind::LogLine), ElementsAre("log one", "log two"));
    }
    journal.unsubscribe(id);
    EXPECT_FALSE(journal.active()); // the recorder left with its scope
    journal.record(0.0, EffectKind::LogLine, "log", "three");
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
    journal.record(0.0, EffectKind::TriggerSet, "Teacher", "angry");
    journal.record(0.0, EffectKind::LogLine, "log", "between");
    journal.record(0.0, EffectKind::Tapped, "Bubble3", "");
    journal.record(0.0, EffectKind::TriggerCleared, "Teacher", "angry");
    journal.unsubscribe(everything);
    journal.record(0.0, EffectKind::SoundPlayed, "Teacher", "laugh");
    journal.record(0.0, EffectKind::TriggerSet, "Panel", "reset");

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
    journal.record(0.0, EffectKind::TextSet, "Board", "two\nlines");
    journal.record(0.5, EffectKind::SoundStopped, "Speaker", "scream");
    EXPECT_EQ(recorder.transcript(), "0.0000 text-set \"Board\" \"two\\nlines\"\n"
                                     "0.5000 sound-stopped \"Speaker\" \"scream\"\n");
}

} // namespace
