// Captions: what each effect of the journal reads as, how captions fade on the engine's clock,
// and that a round's captions come in the order of its journal.

#include "app/terminal/captions.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

namespace {

using platform::Effect;
using platform::EffectKind;
using terminal::CaptionKind;
using terminal::Captions;
using terminal::Fade;

// Keeps the order that shown() gives and drops kind and fade, so a test that uses this compares
// wording and order only. The time is passed in, so no test here has to wait for a real clock.
std::vector<std::string> texts(const Captions& c, double now) {
    std::vector<std::string> out;
    for (const auto& s : c.shown(now)) {
        out.push_back(s.text);
    }
    return out;
}

// Each row feeds its effects, all at time 0, to a Captions and looks at it 0.1 s later. An effect
// is written as time, kind, subject and detail.
TEST(TerminalCaptions, SayWhatTheTerminalCannotPlay) {
    struct Row {
        const char* name;
        std::vector<Effect> effects;
        std::vector<std::string> shown; ///< newest first
        // Rows about sounds leave this out. It is compared with the front caption only, the newest
        // one.
        CaptionKind kind = CaptionKind::Sound;
    };
    // Captions are held by source, which several rows lean on. Two haptics share the source
    // "haptics", so the medium impact replaces the light one and a single "~ strong buzz" is left.
    // Stopping Laugh1 takes one of two captions with the same wording and leaves the one of
    // Laugh2. AdInitialized gives no caption itself, but its "test" or "live" decides how the
    // later request reads.
    const std::vector<Row> rows{
        {"the class laughing", {{0, EffectKind::SoundPlayed, "Laugh1", "laugh-1"}}, {"♪ laughter"}},
        {"praise by its number", {{0, EffectKind::SoundPlayed, "QuillonPraise2", "praise-2"}},
         {"♪ “Very good!”"}},
        {"music", {{0, EffectKind::SoundPlayed, "QuizMusic", "quiz-music"}}, {"♫ quiz music"},
         CaptionKind::Music},
        {"another screen's scream", {{0, EffectKind::SoundPlayed, "JumpscareSound", "ida-scream"}},
         {"♪ SCREAM!"}},
        {"another screen's tune", {{0, EffectKind::SoundPlayed, "BgMusic", "mopwick-tune"}},
         {"♫ mopwick tune"}, CaptionKind::Music},
        {"a clip of no name is named by its source", {{0, EffectKind::SoundPlayed, "DoorCreak", ""}},
         {"♪ door creak"}},
        {"haptics", {{0, EffectKind::Haptic, "haptics", "light impact"},
                     {0, EffectKind::Haptic, "haptics", "medium impact"}},
         {"~ strong buzz"}, CaptionKind::Haptic},
        {"an interstitial in test mode", {{0, EffectKind::AdInitialized, "ads", "test"},
                                          {0, EffectKind::AdRequested, "ads", "interstitial"}},
         {"[test advertisement]"}, CaptionKind::Advert},
        {"a live interstitial", {{0, EffectKind::AdInitialized, "ads", "live"},
                                 {0, EffectKind::AdRequested, "ads", "interstitial"}},
         {"[advertisement]"}, CaptionKind::Advert},
        {"the rate link", {{0, EffectKind::LinkOpened, "links", "market://details?id=x"}},
         {"↗ market://details?id=x"}, CaptionKind::Other},
        {"a sound stopped takes its caption",
         {{0, EffectKind::SoundPlayed, "Laugh1", "laugh-1"},
          {0, EffectKind::SoundPlayed, "Laugh2", "laugh-2"},
          {0, EffectKind::SoundStopped, "Laugh1", "laugh-1"}},
         {"♪ laughter"}},
        {"what is seen is not captioned", {{0, EffectKind::TextSet, "_UI_score", "1/7"},
                                           {0, EffectKind::CameraEnabled, "ThrowCamera", ""}},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new object for each row, because captions and the advertisement mode carry over from
        // one effect to the next.
        Captions c;
        for (const Effect& e : row.effects) {
            c.hear(e);
        }
        EXPECT_EQ(texts(c, 0.1), row.shown);
        // The row that expects no caption has no front element to look at.
        if (!row.shown.empty()) {
            EXPECT_EQ(c.shown(0.1).front().kind, row.kind);
        }
    }
}

TEST(TerminalCaptions, FadeOnTheEngineClock) {
    Captions c;
    c.hear({10.0, EffectKind::SoundPlayed, "Laugh1", "laugh-1"});
    c.hear({10.5, EffectKind::Haptic, "haptics", "selection"});
    struct Row {
        double now;
        std::vector<std::pair<std::string, Fade>> shown;
    };
    // The rows share one Captions, so their times run forward as the engine's clock does.
    for (const Row& row : std::vector<Row>{
             {10.6, {{"~ tap", Fade::Fresh}, {"♪ laughter", Fade::Fresh}}},
             {11.2, {{"~ tap", Fade::Fresh}, {"♪ laughter", Fade::Fading}}},
             {12.4, {{"~ tap", Fade::Fading}, {"♪ laughter", Fade::Faint}}},
             {13.0, {{"~ tap", Fade::Faint}}},
             {13.5, {}}}) {
        SCOPED_TRACE(row.now);
        std::vector<std::pair<std::string, Fade>> shown;
        for (const auto& s : c.shown(row.now)) {
            shown.emplace_back(s.text, s.fade);
        }
        EXPECT_EQ(shown, row.shown);
    }
    // The same source again: one caption, fresh.
    c.hear({14.0, EffectKind::SoundPlayed, "Laugh1", "laugh-1"});
    // Still within the life of the caption heard at 14.0, so a second entry for Laugh1 would show
    // up in the list below.
    c.hear({14.1, EffectKind::SoundPlayed, "Laugh1", "laugh-1"});
    EXPECT_EQ(texts(c, 14.2), std::vector<std::string>{"♪ laughter"});
    // The sounds at 10.0, 14.0 and 14.1 count, even though the last two share a caption; the
    // haptic does not. Taking the number resets it, so the next call gives 0.
    EXPECT_EQ(c.take_new_sounds(), 3) << "every sound may ring the bell";
    EXPECT_EQ(c.take_new_sounds(), 0);
}

TEST(TerminalCaptions, FollowTheOrderOfTheJournal) {
    terminal_test::Played p;
    // Taken before the press, so effects journalled while the scene loaded are left out of the
    // expected list.
    const std::size_t mark = p.journal.effects().size();
    p.press("StartButton"); // music, the teacher's wave, an interstitial, a tap of the haptics
    std::vector<std::string> expected;
    const auto& effects = p.journal.effects();
    for (std::size_t k = mark; k < effects.size(); ++k) {
        // One Captions for each effect, read at the effect's own time, so neither fading nor
        // replacement by a later effect can hide a caption. It has heard no AdInitialized, and the
        // request still reads as a test advertisement.
        Captions one;
        one.hear(effects[k]);
        for (const std::string& t : texts(one, effects[k].time)) {
            expected.insert(expected.begin(), t); // newest first
        }
    }
    // Pins the wording too; without it, two empty lists would agree in the next check.
    EXPECT_EQ(expected, (std::vector<std::string>{"~ tap", "[test advertisement]", "♫ menu music"}));
    // The fixture's captions were fed by its CaptionFeed during play, so this compares the feed
    // with the journal replayed by hand.
    EXPECT_EQ(texts(p.captions, p.engine.time()), expected);
}

} // namespace
