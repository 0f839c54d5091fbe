// Loudness by role: every clip the game has sits within 1.5 LU of the target of its kind, its
// true peak under the cap; and the normalising step sets a buffer to its target, stops at the
// cap when the buffer is too spiky, and leaves silence silent.

#include "scenes/audio_synth.hpp"
#include "scenes/characters.hpp"
#include "scenes/classroom_sounds.hpp"
#include "scenes/loudness.hpp"
#include "scenes/rewards_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using scenes::ClipPtr;
using scenes::SoundKind;

/// The loudness each clip is to have, by the part it plays: the table a sound designer keeps.
/// Screams loudest, then stingers, effects and voices together, music under everything.
double target_of(const std::string& name) {
    const auto starts = [&](const char* stem) { return name.rfind(stem, 0) == 0; };
    const auto ends = [&](const char* tail) {
        const std::string t(tail);
        return name.size() >= t.size() && name.compare(name.size() - t.size(), t.size(), t) == 0;
    };
    if (ends("-music") || ends("-tune") || starts("dab-")) {
        return -23.0; // music
    }
    if (starts("problem-") || starts("cinematic-") || name == "final-win" || name == "fail" ||
        name == "gentle-chime") {
        return -18.0; // stingers
    }
    if (ends("-scream")) {
        return -12.0;
    }
    return -20.0; // effects and voices
}

std::vector<ClipPtr> every_clip() {
    std::vector<ClipPtr> out = scenes::classroom_sounds().all();
    for (const scenes::CharacterAssets& c : scenes::characters()) {
        out.push_back(c.tune);
        out.push_back(c.scream);
    }
    out.push_back(scenes::rewards_music());
    out.push_back(scenes::gentle_chime());
    return out;
}

TEST(ClipLoudness, EveryClipSitsWithinOneAndAHalfLuOfItsKindsTargetUnderThePeakCap) {
    constexpr double kTolerance = 1.5;  // LU
    constexpr double kPeakSlack = 0.05; // dB: the meter's own rounding
    for (const ClipPtr& clip : every_clip()) {
        SCOPED_TRACE(clip->name);
        const scenes::Loudness heard = scenes::measure_loudness(clip->samples.get(), clip->sample_rate);
        EXPECT_NEAR(heard.lufs, target_of(clip->name), kTolerance);
        EXPECT_LE(heard.true_peak, scenes::kClipPeakCap + kPeakSlack);
    }
}

TEST(NormaliseLoudness, SetsABufferToItsTargetOrStopsAtThePeakCap) {
    constexpr int kRate = scenes::kSynthRate;
    const auto sine = [](float level, double seconds) {
        scenes::Samples s = scenes::tone(scenes::Wave::Sine, 1000.0, seconds, kRate);
        scenes::scale(s, level);
        return s;
    };
    // One loud sample in a quiet second: reaching -12 LUFS would put the spike far over the cap.
    scenes::Samples spike(kRate, 0.0f);
    spike[kRate / 2] = 0.5f;
    struct Row {
        const char* name;
        scenes::Samples samples;
        SoundKind kind;
        bool capped;
    };
    const Row rows[] = {
        {"a quiet tone raised to the music's target", sine(0.01f, 2.0), SoundKind::Music, false},
        {"a loud tone lowered to the effects' target", sine(0.9f, 2.0), SoundKind::Effect, false},
        {"a click shorter than a gating block, as one event", sine(0.3f, 0.1), SoundKind::Effect,
         false},
        {"a lone spike stops at the cap", spike, SoundKind::Scream, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        scenes::Samples s = row.samples;
        const double gain_db = scenes::normalise_loudness(s, row.kind, kRate);
        const scenes::Loudness after = scenes::measure_loudness(s, kRate);
        const scenes::Loudness before = scenes::measure_loudness(row.samples, kRate);
        EXPECT_NEAR(after.lufs - before.lufs, gain_db, 0.01) << "the gain it reports";
        if (row.capped) {
            EXPECT_NEAR(after.true_peak, scenes::kClipPeakCap, 0.01);
            EXPECT_LT(after.lufs, scenes::loudness_target(row.kind) - 1.5);
        } else {
            EXPECT_NEAR(after.lufs, scenes::loudness_target(row.kind), 0.01);
            EXPECT_LE(after.true_peak, scenes::kClipPeakCap);
        }
    }
}

TEST(NormaliseLoudness, LeavesSilenceSilentAndTurnsWhatIsNotANumberIntoSilence) {
    scenes::Samples silence(22050, 0.0f);
    EXPECT_EQ(scenes::normalise_loudness(silence, SoundKind::Scream, 22050), 0.0);
    for (const float s : silence) {
        ASSERT_EQ(s, 0.0f);
    }
    EXPECT_EQ(scenes::measure_loudness(silence, 22050).lufs,
              -std::numeric_limits<double>::infinity());

    scenes::Samples broken = scenes::tone(scenes::Wave::Sine, 440.0, 1.0, 22050);
    broken[10] = std::numeric_limits<float>::quiet_NaN();
    broken[20] = -std::numeric_limits<float>::infinity();
    scenes::normalise_loudness(broken, SoundKind::Effect, 22050);
    EXPECT_EQ(broken[10], 0.0f);
    EXPECT_EQ(broken[20], 0.0f);
    EXPECT_NEAR(scenes::measure_loudness(broken, 22050).lufs, -20.0, 0.05);
}

TEST(MeasureLoudness, ReadsAFullScaleSineAtItsKnownLevelAndRefusesABadRate) {
    // A 997 Hz sine at full scale reads -3.01 LUFS on one channel (the meter's own reference).
    const scenes::Samples s = scenes::tone(scenes::Wave::Sine, 997.0, 2.0, 48000);
    const scenes::Loudness heard = scenes::measure_loudness(s, 48000);
    EXPECT_NEAR(heard.lufs, -3.01, 0.05);
    EXPECT_NEAR(heard.true_peak, 0.0, 0.05);
    // Both channels of a stereo file count.
    std::vector<float> stereo;
    for (const float v : s) {
        stereo.push_back(v);
        stereo.push_back(v);
    }
    EXPECT_NEAR(scenes::measure_loudness(stereo, 48000, 2).lufs, 0.0, 0.05);
    EXPECT_THROW(scenes::measure_loudness(s, 0), std::runtime_error);
}

} // namespace
