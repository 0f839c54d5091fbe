// Captions: what each effect of the journal reads as, how captions fade on the engine's clock
// (the newest kept until the next), the window's one line, who sees them, and that a round's
// captions come in the order of its journal.

#include "app/model/captions.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using platform::Effect;
using platform::EffectKind;
using platform::HapticKind;
using platform::ObjectId;
using app::CaptionKind;
using app::Captions;
using app::Fade;

/// An effect as the journal hands it to a listener, the detail written out from its value.
Effect made(double time, EffectKind kind, std::string_view subject, std::string_view text,
            platform::EffectValue value = {}, ObjectId object = {}) {
    // The recorder is attached before anything is recorded, because its copy of the effect is what
    // gets returned. Each call has a journal of its own, so at(0) is the effect just made and not
    // one left from an earlier call.
    platform::Journal journal;
    platform::JournalRecorder heard(journal);
    journal.record(time, kind, object, subject, text, value);
    return heard.effects().at(0);
}

/// `clip` played (or stopped) by the source object `source`, named `name`.
Effect sound(double time, EffectKind kind, std::string_view name, std::uint32_t source,
             std::string_view clip) {
    // The second number of the id is the same for every sound made here, so two sounds share a
    // source exactly when `source` is equal, whatever their names are.
    return made(time, kind, name, clip, {}, ObjectId{source, 1});
}
Effect played(std::string_view name, std::uint32_t source, std::string_view clip) {
    // All of these carry time 0, so when a row plays several, their order in the list comes from
    // the order they are heard in and not from their times.
    return sound(0, EffectKind::SoundPlayed, name, source, clip);
}
Effect haptic(double time, HapticKind kind) { return made(time, EffectKind::Haptic, "haptics", {}, kind); }
Effect service(EffectKind kind, std::string_view service, std::string_view text,
               platform::EffectValue value = {}) {
    return made(0, kind, service, text, value);
}

// Keeps the order of shown(), so comparing the result checks the order of the captions as well as
// their words. Kind and fade are dropped; tests that need them call shown() themselves.
std::vector<std::string> texts(const Captions& c, double now) {
    std::vector<std::string> out;
    for (const auto& s : c.shown(now)) {
        out.push_back(s.text);
    }
    return out;
}

// Each row plays its effects into a fresh Captions and compares the whole list, so an effect that
// should stay silent fails its row by adding a line, just as a missing caption does.
TEST(Captions, SayWhatTheTerminalCannotPlay) {
    struct Row {
        const char* name;
        std::vector<Effect> effects;
        std::vector<std::string> shown; ///< newest first
        CaptionKind kind = CaptionKind::Sound;
    };
    // Some rows need more than one effect to show their rule. Two haptics in a row leave one
    // caption, the later. An advert's wording depends on the value of the AdInitialized heard
    // before the request. A save that succeeded adds nothing beside the one that failed. Laugh1
    // and Laugh2 read alike, so only the "Voice" rows tell which caption a stop removed.
    const std::vector<Row> rows{
        {"the class laughing", {played("Laugh1", 1, "laugh-1")}, {"♪ laughter"}},
        {"praise by its number", {played("QuillonPraise2", 1, "praise-2")}, {"♪ “Very good!”"}},
        {"music", {played("QuizMusic", 1, "quiz-music")}, {"♫ quiz music"}, CaptionKind::Music},
        {"another screen's scream", {played("JumpscareSound", 1, "ida-scream")}, {"♪ SCREAM!"}},
        {"another screen's tune", {played("BgMusic", 1, "mopwick-tune")}, {"♫ mopwick tune"},
         CaptionKind::Music},
        {"a clip of no name is named by its source", {played("DoorCreak", 1, "")}, {"♪ door creak"}},
        {"haptics", {haptic(0, HapticKind::LightImpact), haptic(0, HapticKind::MediumImpact)},
         {"~ strong buzz"}, CaptionKind::Haptic},
        {"an interstitial in test mode",
         {service(EffectKind::AdInitialized, "ads", {}, true),
          service(EffectKind::AdRequested, "ads", "interstitial")},
         {"[test advertisement]"}, CaptionKind::Advert},
        {"a live interstitial",
         {service(EffectKind::AdInitialized, "ads", {}, false),
          service(EffectKind::AdRequested, "ads", "interstitial")},
         {"[advertisement]"}, CaptionKind::Advert},
        {"the rate link", {service(EffectKind::LinkOpened, "links", "market://details?id=x")},
         {"↗ market://details?id=x"}, CaptionKind::Other},
        {"a save that did not reach the disk",
         {service(EffectKind::PrefsSaved, "prefs", {}, platform::SaveOutcome::Saved),
          service(EffectKind::PrefsSaved, "prefs", {}, platform::SaveOutcome::Failed)},
         {"! the preferences could not be saved"}, CaptionKind::Other},
        {"a sound stopped takes its caption",
         {played("Laugh1", 1, "laugh-1"), played("Laugh2", 2, "laugh-2"),
          sound(0, EffectKind::SoundStopped, "Laugh1", 1, "laugh-1")},
         {"♪ laughter"}},
        // Names repeat: every pupil's voice is "Voice". Each source keeps its own caption, and a
        // stop takes only the caption of the source that stopped.
        {"two sources of one name",
         {played("Voice", 1, "laugh-1"), played("Voice", 2, "praise-1")},
         {"♪ “Well done!”", "♪ laughter"}},
        {"a stop takes only its own source's caption",
         {played("Voice", 1, "laugh-1"), played("Voice", 2, "praise-1"),
          sound(0, EffectKind::SoundStopped, "Voice", 1, "laugh-1")},
         {"♪ “Well done!”"}},
        {"what is seen is not captioned",
         {made(0, EffectKind::TextSet, "_UI_score", "1/7", {}, ObjectId{1, 1}),
          made(0, EffectKind::CameraEnabled, "ThrowCamera", {}, {}, ObjectId{2, 1})},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Captions c;
        for (const Effect& e : row.effects) {
            c.hear(e);
        }
        // The effects all happen at time 0, so 0.1 s later none has had time to fade out, and a
        // caption absent here was replaced, stopped or never made.
        EXPECT_EQ(texts(c, 0.1), row.shown);
        const auto shown = c.shown(0.1);
        // front() needs a caption to look at. A row that expects none has no kind to check, and a
        // list that came back empty by mistake has already failed the comparison above.
        if (!row.shown.empty() && !shown.empty()) {
            EXPECT_EQ(shown.front().kind, row.kind);
        }
    }
}

TEST(Captions, FadeOnTheEngineClock) {
    Captions c;
    c.hear(sound(10.0, EffectKind::SoundPlayed, "Laugh1", 1, "laugh-1"));
    c.hear(haptic(10.5, HapticKind::Selection));
    struct Row {
        double now;
        std::vector<std::pair<std::string, Fade>> shown;
    };
    for (const Row& row : std::vector<Row>{
             {10.6, {{"~ tap", Fade::Fresh}, {"♪ laughter", Fade::Fresh}}},
             {11.2, {{"~ tap", Fade::Fresh}, {"♪ laughter", Fade::Fading}}},
             {12.4, {{"~ tap", Fade::Fading}, {"♪ laughter", Fade::Faint}}},
             {13.0, {{"~ tap", Fade::Faint}}},
             // The newest stays until the next, so a screen reader finds what happened last.
             {13.5, {{"~ tap", Fade::Faint}}},
             {600.0, {{"~ tap", Fade::Faint}}}}) {
        SCOPED_TRACE(row.now);
        std::vector<std::pair<std::string, Fade>> shown;
        for (const auto& s : c.shown(row.now)) {
            shown.emplace_back(s.text, s.fade);
        }
        // The tap is 3 s old at 13.5, the age at which the laughter vanished, yet it stays faint
        // because nothing newer has been heard.
        EXPECT_EQ(shown, row.shown);
    }
    // The same source again: one caption, fresh.
    c.hear(sound(14.0, EffectKind::SoundPlayed, "Laugh1", 1, "laugh-1"));
    c.hear(sound(14.1, EffectKind::SoundPlayed, "Laugh1", 1, "laugh-1"));
    // The tap is missing too: it is 3.7 s old by now, and the laughter has taken its place as the
    // newest, which was all that kept it.
    EXPECT_EQ(texts(c, 14.2), std::vector<std::string>{"♪ laughter"});
    // The three are the laughs at 10.0, 14.0 and 14.1. A laugh that only renewed its source's
    // caption still counts, and the haptic tap does not.
    EXPECT_EQ(c.take_new_sounds(), 3) << "every sound may ring the bell";
    // Taking the count also resets it, so one sound is not reported twice.
    EXPECT_EQ(c.take_new_sounds(), 0);
}

TEST(Captions, TheWindowsLineIsTheNewestForAFewSeconds) {
    Captions c;
    EXPECT_FALSE(c.line(0.0)) << "nothing heard yet";
    c.hear(sound(10.0, EffectKind::SoundPlayed, "Laugh1", 1, "laugh-1"));
    c.hear(sound(11.0, EffectKind::SoundPlayed, "Problems", 2, "problem"));
    struct Row {
        const char* name;
        double now;
        std::optional<std::pair<std::string, Fade>> line;
    };
    // The last row asks at exactly this moment, which pins the edge: a line is already gone when
    // its age equals kCaptionLineLife. Unlike the newest caption in shown(), the line is not held
    // until the next.
    const double end = 11.0 + app::kCaptionLineLife;
    for (const Row& row : std::vector<Row>{
             {"the newest replaces the one before", 11.1, {{"♪ question jingle", Fade::Fresh}}},
             {"kept while it is young", 13.5, {{"♪ question jingle", Fade::Faint}}},
             {"gone a few seconds on", end, std::nullopt}}) {
        SCOPED_TRACE(row.name);
        const auto line = c.line(row.now);
        // An ASSERT, because the comparison below dereferences row.line: once both are known to
        // agree, a line that is present means an expected one is present too.
        ASSERT_EQ(line.has_value(), row.line.has_value());
        if (line) {
            EXPECT_EQ(std::pair(line->text, line->fade), *row.line);
        }
    }
    // The jingle began at 11.0 and would still be showing at 12.1. Stopping source 2 removes it
    // and uncovers the laughter of source 1, then 2.1 s old.
    c.hear(sound(12.0, EffectKind::SoundStopped, "Problems", 2, "problem"));
    EXPECT_EQ(c.line(12.1)->text, "♪ laughter")
        << "a sound stopped early takes its line, and the one before it is still young";
    EXPECT_FALSE(c.line(14.5)) << "the laughter's line ended 4 s after it began";
}

// Auto is the one choice that looks at sound_heard, and it turns captions on when that is false.
// On and Off give the same answer for both values, so each choice has two rows.
TEST(Captions, AreShownAsThePlayerChoseOrWhereNothingIsHeard) {
    using Choice = scenes::PlayerChoices::Captions;
    const struct {
        Choice choice;
        bool sound_heard;
        bool on;
    } rows[] = {
        {Choice::Auto, true, false}, {Choice::Auto, false, true}, {Choice::On, true, true},
        {Choice::On, false, true},   {Choice::Off, true, false},  {Choice::Off, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(row.choice) << " heard " << row.sound_heard);
        scenes::PlayerChoices choices;
        choices.captions = row.choice;
        EXPECT_EQ(app::captions_on(choices, row.sound_heard), row.on);
    }
}

TEST(Captions, FollowTheOrderOfTheJournal) {
    terminal_test::Played p;
    // Whatever the journal gathered before the press is skipped, so the expected list holds only
    // what the button caused.
    const std::size_t mark = p.journal.effects().size();
    p.press("StartButton"); // music, the teacher's wave, an interstitial, a tap of the haptics
    std::vector<std::string> expected;
    const auto& effects = p.journal.effects();
    // Every effect gets a Captions of its own and is read at its own time, so nothing can replace,
    // stop or outlive another. What is collected is each effect's caption alone. The advert
    // therefore reads as a test one without an AdInitialized having been heard by the same
    // Captions.
    for (std::size_t k = mark; k < effects.size(); ++k) {
        Captions one;
        one.hear(effects[k]);
        for (const std::string& t : texts(one, effects[k].time)) {
            expected.insert(expected.begin(), t); // newest first
        }
    }
    // The words are checked before the two lists are compared, since two empty lists would agree
    // as well. The teacher's wave is in the round but has no caption.
    EXPECT_EQ(expected, (std::vector<std::string>{"~ tap", "[test advertisement]", "♫ menu music"}));
    // The fixture's own Captions heard the round as it ran, so this match shows that listening
    // live gives the same lines in the same order as going through the journal afterwards.
    EXPECT_EQ(texts(p.captions, p.engine.time()), expected);
}

} // namespace
