// The phone's screens over the game, driven by the journal: an ad request covers the picture for
// a moment while the game runs on under it, the share sheet shows the text it was given and puts
// it on the clipboard, and every haptic pulse shakes the picture briefly, harder for harder
// pulses. Engine time drives them all.

#include "window_fixture.hpp"

#include "app/window/overlays.hpp"

#include <gtest/gtest.h>

#include <cmath>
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
