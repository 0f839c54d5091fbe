// The window's mixer, driven directly, no audio device: every synthesized clip plays for the
// length its audio source reports (and ends with the source), resampled to the device's rate;
// music and effects follow their own levels; and however many loud clips play at once the mix
// never goes past full scale, while a quiet one passes untouched.

#include "app/window/mixer.hpp"
#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "scenes/audio_synth.hpp"
#include "scenes/characters.hpp"
#include "scenes/classroom_sounds.hpp"
#include "scenes/rewards_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using ClipPtr = std::shared_ptr<const platform::AudioClip>;

/// An engine whose sounds go to a mixer, as the window's do.
struct Bench {
    explicit Bench(int rate = 48000, int channels = 2) : mixer(rate, channels) {
        engine.set_log_sink(std::make_unique<platform::NullLogSink>());
        engine.set_audio_output(&mixer);
    }
    ~Bench() { engine.set_audio_output(nullptr); }

    platform::AudioSource& source(ClipPtr clip, bool music = false) {
        platform::GameObject& o = engine.create_object(clip ? clip->name : "silence");
        return o.add_component<platform::AudioSource>(
            platform::AudioSourceDef{.clip = std::move(clip), .music = music});
    }
    /// Mixes `frames` frames; returns the interleaved samples.
    std::vector<float> mix(std::size_t frames) {
        std::vector<float> out(frames * static_cast<std::size_t>(mixer.channels()));
        mixer.mix(out);
        return out;
    }

    platform::Engine engine;
    window::Mixer mixer;
};

std::vector<ClipPtr> every_clip() {
    std::vector<ClipPtr> out = scenes::classroom_sounds().all();
    for (const scenes::CharacterAssets& c : scenes::characters()) {
        out.push_back(c.tune);
        out.push_back(c.scream);
    }
    out.push_back(scenes::rewards_music());
    for (const ClipPtr& clip : out) {
        clip->samples.get(); // made ahead, as the window's sample worker does
    }
    return out;
}

ClipPtr constant(std::string name, float value, double seconds, int rate) {
    return std::make_shared<const platform::AudioClip>(
        std::move(name), rate,
        std::vector<float>(static_cast<std::size_t>(seconds * rate), value));
}

TEST(WindowMixerLength, EveryClipPlaysForTheLengthItsSourceReports) {
    constexpr std::size_t kBlock = 32; // frames per mix call: the answer is good to a block
    for (const int rate : {48000, 44100}) {
        for (const ClipPtr& clip : every_clip()) {
            SCOPED_TRACE(clip->name + " at " + std::to_string(rate) + " Hz");
            Bench bench(rate, 1);
            platform::AudioSource& s = bench.source(clip);
            s.play();
            ASSERT_EQ(bench.mixer.voice_count(), 1u);
            std::size_t frames = 0;
            while (bench.mixer.voice_count() > 0 && frames < 100u * 48000u) {
                bench.mix(kBlock);
                frames += kBlock;
            }
            const double heard = static_cast<double>(frames) / rate;
            EXPECT_NEAR(heard, s.clip()->length, static_cast<double>(kBlock + 1) / rate);
            EXPECT_DOUBLE_EQ(s.clip()->length,
                             static_cast<double>(clip->samples.get().size()) / clip->sample_rate);
        }
    }
}

TEST(WindowMixerLength, AVoiceEndsInTheFrameItsSourceStopsPlaying) {
    // The engine at 1/60 s a frame, the device taking 800 frames at 48 kHz each frame.
    const auto& sounds = scenes::classroom_sounds();
    for (const ClipPtr& clip : {sounds.ruler_slap, sounds.wrong_answer, scenes::characters().front().scream}) {
        SCOPED_TRACE(clip->name);
        Bench bench;
        platform::AudioSource& s = bench.source(clip);
        bench.engine.tick(1.0 / 60.0);
        s.play();
        int source_ended = -1, voice_ended = -1;
        for (int frame = 0; frame < 60 * 30 && (source_ended < 0 || voice_ended < 0); ++frame) {
            bench.mix(800);
            if (voice_ended < 0 && bench.mixer.voice_count() == 0) {
                voice_ended = frame;
            }
            bench.engine.tick(1.0 / 60.0);
            if (source_ended < 0 && !s.is_playing()) {
                source_ended = frame;
            }
        }
        ASSERT_GE(source_ended, 0);
        ASSERT_GE(voice_ended, 0);
        EXPECT_LE(std::abs(source_ended - voice_ended), 1);
    }
}

TEST(WindowMixerLength, ALoopPlaysOnUntilItsSourceStops) {
    Bench bench;
    auto& s = bench.engine.create_object("Loop").add_component<platform::AudioSource>(
        platform::AudioSourceDef{.clip = constant("short", 0.2f, 0.01, 48000), .loop = true});
    s.play();
    bench.mix(48000); // a hundred times its length
    EXPECT_EQ(bench.mixer.voice_count(), 1u);
    s.stop();
    EXPECT_EQ(bench.mixer.voice_count(), 0u);
    // Playing a source again starts it over, as one voice.
    s.play();
    bench.mix(100);
    s.play();
    EXPECT_EQ(bench.mixer.voice_count(), 1u);
}

TEST(WindowMixer, NeverGoesPastFullScaleHoweverManyLoudClipsPlay) {
    Bench bench;
    std::vector<ClipPtr> clips = every_clip();
    for (int k = 0; k < 8; ++k) {
        scenes::Samples square = scenes::tone(scenes::Wave::Square, 110.0 * (k + 1), 1.0);
        scenes::normalise(square, 1.0f);
        clips.push_back(scenes::make_clip("square-" + std::to_string(k), std::move(square)));
    }
    std::vector<float> rubbish(11025, 1.0f);
    rubbish[100] = std::numeric_limits<float>::quiet_NaN();
    rubbish[200] = std::numeric_limits<float>::infinity();
    clips.push_back(std::make_shared<const platform::AudioClip>("broken", 22050, std::move(rubbish)));
    for (const ClipPtr& c : clips) {
        bench.source(c, c->name.find("music") != std::string::npos).play();
    }
    float peak = 0;
    for (int block = 0; block < 100; ++block) {
        for (const float y : bench.mix(480)) {
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::fabs(y));
        }
    }
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, window::kLimiterKnee) << "the test is loud enough to reach the limiter";
}

TEST(WindowMixer, PassesAQuietMixThroughUntouched) {
    // A sine at the device's own rate, well under the limiter's knee, comes out as it went in.
    Bench bench(48000, 2);
    scenes::Samples sine = scenes::tone(scenes::Wave::Sine, 440.0, 0.2, 48000);
    scenes::scale(sine, 0.3f);
    const auto clip = scenes::make_clip("quiet", sine, 48000);
    bench.source(clip).play();
    const std::vector<float> out = bench.mix(4800);
    for (std::size_t f = 0; f < 4800; ++f) {
        ASSERT_FLOAT_EQ(out[2 * f], clip->samples.get()[f]) << "frame " << f;
        ASSERT_FLOAT_EQ(out[2 * f + 1], clip->samples.get()[f]) << "both channels";
    }
}

TEST(WindowMixer, ResamplesToTheDeviceRate) {
    // 441 Hz made at 22.05 kHz is still 441 Hz at 48 kHz: 882 crossings of zero a second.
    Bench bench(48000, 1);
    scenes::Samples sine = scenes::tone(scenes::Wave::Sine, 441.0, 1.5, 22050);
    scenes::scale(sine, 0.5f);
    bench.source(scenes::make_clip("a", std::move(sine), 22050)).play();
    const std::vector<float> out = bench.mix(48000);
    int crossings = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        crossings += (out[i - 1] < 0) != (out[i] < 0);
    }
    EXPECT_NEAR(crossings, 882, 2);
}

TEST(WindowMixer, ScalesMusicAndEffectsByTheirOwnLevels) {
    struct Row {
        const char* what;
        window::AudioLevels levels;
        bool music, effect;
        float source_volume;
        float expected; // the steady output
    };
    const Row rows[] = {
        {"music alone", {false, 0.5f, 0.25f}, true, false, 1.0f, 0.2f},
        {"an effect alone", {false, 0.5f, 0.25f}, false, true, 1.0f, 0.1f},
        {"both", {false, 0.5f, 0.25f}, true, true, 1.0f, 0.3f},
        {"both, the sources at half volume", {false, 0.5f, 0.25f}, true, true, 0.5f, 0.15f},
        {"muted", {true, 1.0f, 1.0f}, true, true, 1.0f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bench bench(48000, 1);
        bench.mixer.set_levels(row.levels);
        std::vector<platform::AudioSource*> playing;
        if (row.music) {
            playing.push_back(&bench.source(constant("tune", 0.4f, 1.0, 48000), true));
        }
        if (row.effect) {
            playing.push_back(&bench.source(constant("bang", 0.4f, 1.0, 48000), false));
        }
        for (platform::AudioSource* s : playing) {
            s->play();
            s->set_volume(row.source_volume); // a change while it plays is heard at once
        }
        const std::vector<float> out = bench.mix(1000);
        EXPECT_NEAR(out[500], row.expected, 1e-6f);
        // Muted or not, the voices end when their clips do.
        bench.mix(48000);
        EXPECT_EQ(bench.mixer.voice_count(), 0u);
    }
}

TEST(WindowSoftLimit, IsTheIdentityUpToTheKneeAndStaysUnderFullScaleBeyond) {
    const float inputs[] = {0.0f, 0.5f, -0.79f, 0.8f, 0.9f, -1.0f, 1.5f, 8.0f, -1e6f};
    float previous = -1;
    for (const float x : inputs) {
        SCOPED_TRACE(x);
        const float y = window::soft_limit(x);
        if (std::fabs(x) <= window::kLimiterKnee) {
            EXPECT_EQ(y, x);
        } else {
            EXPECT_LT(std::fabs(y), 1.0f);
            EXPECT_GT(std::fabs(y), window::kLimiterKnee);
            EXPECT_EQ(std::signbit(y), std::signbit(x));
        }
        if (x > 0) {
            EXPECT_GE(y, previous) << "louder in, never quieter out";
            previous = y;
        }
    }
    EXPECT_EQ(window::soft_limit(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

} // namespace
