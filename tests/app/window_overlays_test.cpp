// The phone's screens over the game, driven by the journal: an ad request covers the picture for
// a moment while the game runs on under it, the share sheet shows the text it was given and puts
// it on the clipboard, and every haptic pulse shakes the picture briefly, harder for harder
// pulses. Engine time drives them all.

#include "window_fixture.hpp"

#include "app/window/overlays.hpp"
#include "scenes/scene_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using window::Overlays;
using window_test::Classroom;

/// A classroom whose journal feeds the overlays and whose share sheet is the window's.
struct Covered : Classroom {
    Covered() {
        listener = engine.journal().subscribe([this](const platform::Effect& e) { overlays.on_effect(e); });
        engine.set_share_sheet(std::make_unique<window::WindowShareSheet>(overlays, engine));
    }
    ~Covered() {
        engine.set_share_sheet(std::make_unique<platform::HeadlessShare>());
        engine.journal().unsubscribe(listener);
    }
    std::vector<std::string> clipboard;
    Overlays overlays{[this](std::string_view text) { clipboard.emplace_back(text); }};
    platform::Journal::ListenerId listener = 0;
    double now() const { return engine.time(); }
};

float size_of(window::Point2 p) { return std::hypot(p.x, p.y); }

TEST(WindowOverlays, AnAdRequestCoversTheScreenForAMomentWhileTheGameRunsOn) {
    Covered room;
    EXPECT_FALSE(room.overlays.interstitial_showing(room.now()));
    room.click("StartButton"); // the start button asks for an interstitial
    ASSERT_TRUE(room.journaled(platform::EffectKind::AdRequested, "ads interstitial"));
    const double asked = room.now();
    EXPECT_TRUE(room.overlays.interstitial_showing(room.now()));
    EXPECT_TRUE(room.overlays.blocks_input(room.now()));
    // Under it the game goes on: the quiz choice animates in meanwhile.
    room.run_for(window::kInterstitialTime / 2);
    EXPECT_TRUE(room.overlays.interstitial_showing(room.now()));
    EXPECT_GT(platform::world_scale(room.object("SecondMenuPanel")), 0.99f);
    room.run_until([&] { return !room.overlays.interstitial_showing(room.now()); }, "the ad to close");
    EXPECT_NEAR(room.now() - asked, window::kInterstitialTime, 1.5 / 60.0);
    EXPECT_FALSE(room.overlays.blocks_input(room.now()));
    EXPECT_EQ(room.overlays.interstitials_shown(), 1);
}

TEST(WindowOverlays, TheShareSheetShowsTheTextAndCopiesIt) {
    Covered room;
    room.click("ShareButton");
    ASSERT_EQ(room.clipboard.size(), 1u);
    const std::string& text = room.clipboard.front();
    EXPECT_NE(text.find("https://"), std::string::npos) << text; // the store link goes along
    EXPECT_TRUE(room.overlays.share_showing(room.now()));
    EXPECT_EQ(room.overlays.share_text(), text);
    EXPECT_FALSE(room.overlays.share_subject().empty());
    // The journal has the same share, subject and text.
    const auto shared = room.entries(platform::EffectKind::Shared);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_NE(shared.front().find(text), std::string::npos);
    // It goes when dismissed, or by itself after a while.
    room.overlays.dismiss_share();
    EXPECT_FALSE(room.overlays.share_showing(room.now()));
    room.click("ShareButton");
    room.run_for(window::kShareNoteTime + 0.05);
    EXPECT_FALSE(room.overlays.share_showing(room.now()));
}

TEST(WindowOverlays, AHapticPulseShakesThePictureBrieflyHarderForHarderPulses) {
    struct Row {
        platform::HapticKind kind;
        float at_least; // of the picture's height, at the pulse
    };
    float previous = 0;
    for (const Row row : {Row{platform::HapticKind::Selection, 0.001f},
                          Row{platform::HapticKind::LightImpact, 0.005f},
                          Row{platform::HapticKind::MediumImpact, 0.01f}}) {
        Covered room;
        EXPECT_EQ(size_of(room.overlays.shake(room.now())), 0.0f);
        room.engine.haptic(row.kind);
        const float now = size_of(room.overlays.shake(room.now()));
        EXPECT_GE(now, row.at_least);
        EXPECT_GT(now, previous);
        previous = now;
        room.run_for(window::kShakeTime + 1.0 / 60.0);
        EXPECT_EQ(size_of(room.overlays.shake(room.now())), 0.0f);
    }
}

TEST(WindowOverlays, KeepTheStartOfEveryParticleEffectForThePicture) {
    Covered room;
    room.to_first_question();
    for (platform::GameObject* b : room.bubbles_on_show()) {
        if (b->tag() == "FalseAnswer") {
            room.engine.tap(*b);
            break;
        }
    }
    room.run_until([&] { return room.journaled(platform::EffectKind::ParticlesPlayed, "HitFX"); },
                   "the ruler's hit");
    const auto& starts = room.overlays.particle_starts();
    ASSERT_EQ(starts.count("HitFX"), 1u);
    double played = -1;
    for (const auto& e : room.journal.effects()) {
        if (e.kind == platform::EffectKind::ParticlesPlayed && e.subject == "HitFX") {
            played = e.time;
        }
    }
    EXPECT_DOUBLE_EQ(starts.at("HitFX"), played);
}

} // namespace

namespace {

TEST(WindowOverlays, TheJumpScareLungesFlashesAndShakesWithinItsScream) {
    namespace scare = app::scare;
    const auto look = [](double t) { return window::scare_look(1.0, t); };
    EXPECT_FALSE(window::scare_look(std::nullopt, 1.0).on) << "no scare, no look";
    EXPECT_FALSE(look(0.99).on) << "not before its panel";
    const window::ScareLook start = look(1.0);
    ASSERT_TRUE(start.on);
    EXPECT_LT(start.scale, 0.15f) << "the face starts small";
    EXPECT_FLOAT_EQ(start.flash, 1.0f);
    // Growing every frame, beyond the screen by 0.15 s.
    float last = start.scale;
    for (double t = 1.0 + 1.0 / 60; t < 1.0 + scare::kLunge; t += 1.0 / 60) {
        const float s = look(t).scale;
        EXPECT_GT(s, last);
        last = s;
    }
    EXPECT_GT(look(1.0 + scare::kLunge + 1e-6).scale, 1.0f);
    EXPECT_GT(std::hypot(look(1.05).shake.x, look(1.05).shake.y), 0.01f) << "the picture shakes";
    EXPECT_FLOAT_EQ(look(1.0 + scare::kFlash).flash, 0.0f);
    EXPECT_LT(std::hypot(look(1.0 + scare::kShake).shake.x, look(1.0 + scare::kShake).shake.y),
              0.02f) << "the hard shake has died down to a tremor";
    EXPECT_TRUE(look(3.0).on) << "the face stays up until the scene goes";
    EXPECT_LE(look(3.0).scale, 1.0f) << "back inside the picture";
}

} // namespace

// The feel of an answer: the tapped bubble pops over the reaction's first frames, the score
// counts up with a bump, and the game over panel shows the game's final score.
namespace {

using window::answer_pop;

/// Plays a round to its end in the fixture, answering each question right or wrong as
/// `right(q)` says (q from 1), reading the model every frame as the window does.
void play_round(Classroom& room, const std::function<bool(int)>& right) {
    const auto frame = [&] {
        room.tick();
        room.models.model();
    };
    room.to_first_question();
    for (int q = 1; q <= 7; ++q) {
        if (q > 1) {
            room.click(scenes::names::go_button(q));
        }
        const std::string group = "Bubbles " + std::to_string(q);
        while (!room.shown(group)) {
            frame();
        }
        frame();
        const std::string tag = right(q) ? "TrueAnswer" : "FalseAnswer";
        for (platform::GameObject* b : room.bubbles_on_show()) {
            if (b->tag() == tag) {
                room.engine.tap(*b);
                break;
            }
        }
        frame();
        if (q < 7) {
            room.click(scenes::names::kSkipButton);
        }
    }
    room.run_until([&] { return room.models.model().moments.end_panel; }, "the end panel");
    room.run_for(1.0); // grown in
}

TEST(WindowFeel, TheTappedAnswerPopsBurstsAndGoesWithinItsTime) {
    EXPECT_FALSE(answer_pop(std::nullopt, 1.0).on) << "no answer, no pop";
    app::Answered given;
    given.at = 2.0;
    EXPECT_FALSE(answer_pop(given, 1.99).on) << "not before its tap";
    const window::AnswerPop at_tap = answer_pop(given, 2.0);
    ASSERT_TRUE(at_tap.on) << "in the frame of the tap";
    EXPECT_FLOAT_EQ(at_tap.disc_alpha, 1.0f);
    EXPECT_FLOAT_EQ(at_tap.alpha, 1.0f);
    // Over its first frames the bubble swells and the sparks and ring fly out.
    window::AnswerPop last = at_tap;
    for (int f = 1; f <= 6; ++f) {
        const window::AnswerPop now = answer_pop(given, 2.0 + f / 60.0);
        ASSERT_TRUE(now.on) << "frame " << f;
        EXPECT_GT(now.disc, last.disc) << "frame " << f;
        EXPECT_GT(now.sparks, last.sparks) << "frame " << f;
        EXPECT_GT(now.ring, last.ring) << "frame " << f;
        EXPECT_GT(now.spark_size, 0.0f);
        last = now;
    }
    EXPECT_GT(last.disc, 1.2f) << "a pop, larger than the bubble was";
    EXPECT_FLOAT_EQ(answer_pop(given, 2.0 + window::kPopTime * 0.5).disc_alpha, 1.0f)
        << "the answer is still read at half the pop";
    EXPECT_LT(answer_pop(given, 2.0 + window::kPopTime * 0.95).alpha, 0.1f) << "fading out";
    EXPECT_FALSE(answer_pop(given, 2.0 + window::kPopTime).on) << "gone after its time";
}

TEST(WindowFeel, TheScoreCountsUpWithABumpAndARestartShowsAtOnce) {
    window::ScoreCounter counter;
    counter.seen(0, 1.0);
    EXPECT_EQ(counter.look(1.0).shown, 0);
    EXPECT_FLOAT_EQ(counter.look(1.0).scale, 1.0f) << "no bump before a change";

    counter.seen(1, 2.0); // a right answer
    const window::ScoreLook next = counter.look(2.0 + 1.0 / 60);
    EXPECT_EQ(next.shown, 1) << "the new number from the frame after";
    EXPECT_GT(next.scale, 1.0f);
    EXPECT_GT(next.glow, 0.9f);
    float peak = 1.0f;
    for (double t = 2.0; t < 2.0 + window::kBumpTime; t += 1.0 / 60) {
        peak = std::max(peak, counter.look(t).scale);
    }
    EXPECT_GT(peak, 1.25f) << "a bump the eye catches";
    const window::ScoreLook settled = counter.look(2.0 + window::kBumpTime);
    EXPECT_EQ(settled.shown, 1);
    EXPECT_FLOAT_EQ(settled.scale, 1.0f);
    EXPECT_FLOAT_EQ(settled.glow, 0.0f);

    // A rise of several counts through each of them.
    counter.seen(4, 3.0);
    std::vector<int> shown;
    for (double t = 3.0; t <= 3.0 + window::kCountTime + 1e-9; t += 1.0 / 120) {
        const int n = counter.look(t).shown;
        if (shown.empty() || shown.back() != n) {
            shown.push_back(n);
        }
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4}));

    counter.seen(0, 5.0); // a new round
    EXPECT_EQ(counter.look(5.0).shown, 0);
    EXPECT_FLOAT_EQ(counter.look(5.01).scale, 1.0f) << "a fall is no bump";
}

TEST(WindowFeel, AScoreLabelTakesTheNumberShown) {
    struct Row {
        const char* name;
        const char* text;
        int shown;
        const char* expected;
    };
    for (const Row& row : {Row{"a running score", "3/7", 2, "2/7"},
                           Row{"two digits", "12/14", 9, "9/14"},
                           Row{"no number to replace", "Score", 5, "Score"},
                           Row{"empty", "", 5, ""}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(window::with_number(row.text, row.shown), row.expected);
    }
}

TEST(WindowFeel, TheGameOverPanelShowsTheGamesFinalScoreAndTheWinPanelItsOwn) {
    struct Row {
        const char* name;
        bool won;
    };
    for (const Row row : {Row{"lost", false}, Row{"won", true}}) {
        SCOPED_TRACE(row.name);
        Classroom room;
        // Lost: only question 2 right; won: all but question 3.
        play_round(room, [&](int q) { return row.won ? q != 3 : q == 2; });
        const app::Moments& m = room.models.model().moments;
        ASSERT_TRUE(m.round_end);
        ASSERT_EQ(m.round_end->won, row.won);
        std::vector<window::UiItem> ui;
        window::ui_items(room.models.model().ui(), room.viewport, ui);
        const std::size_t before = ui.size();
        window::add_final_score(m, room.viewport, ui);
        const std::string expected = row.won ? "Score: 6/7" : "Score: 1/7";
        std::vector<std::string_view> written;
        for (const window::UiItem& item : ui) {
            if (item.kind == window::UiKind::Text) {
                written.push_back(item.text);
            }
        }
        EXPECT_EQ(std::count(written.begin(), written.end(), expected), 1)
            << "the final score, once, on the panel up";
        if (row.won) {
            EXPECT_EQ(ui.size(), before) << "the win panel's own label says it";
        } else {
            ASSERT_EQ(ui.size(), before + 1);
            const window::UiItem& added = ui.back();
            EXPECT_EQ(added.text, expected);
            // Between the panel's title and its buttons, as the win panel has it.
            const window::UiItem* title = nullptr;
            const window::UiItem* restart = window::button_named(ui, scenes::names::kGameOverRestart);
            for (const window::UiItem& item : ui) {
                if (item.kind == window::UiKind::Text && item.text == "GAME OVER") {
                    title = &item;
                }
            }
            ASSERT_NE(title, nullptr);
            ASSERT_NE(restart, nullptr);
            EXPECT_GE(added.rect.y, title->rect.y + title->rect.height);
            EXPECT_LE(added.rect.y + added.rect.height, restart->rect.y);
        }
    }
}

} // namespace
