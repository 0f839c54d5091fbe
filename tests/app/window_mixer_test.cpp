// The window's mixer, driven directly, no audio device: every synthesized clip plays for the
// length its audio source reports (and ends with the source), read at the device's rate without
// mirror images; music and effects follow their own levels; nothing jumps (a stop ramps out, a
// volume change ramps); a newer music voice ducks the older by 12 dB while it plays, and a scream
// hushes the music under it; music and voices ring on in a small room between their notes, and
// the echo dies away; and however many loud clips play at once, the true peak stays under the
// limiter's ceiling, while a quiet mix passes untouched but for the master gain.

#include "app/sound/choice_levels.hpp"
#include "app/sound/mixer.hpp"
#include "platform/audio_source.hpp"
#include "platform/engine.hpp"
#include "scenes/audio_synth.hpp"
#include "scenes/characters.hpp"
#include "scenes/classroom_sounds.hpp"
#include "scenes/loudness.hpp"
#include "scenes/rewards_scene.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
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

    platform::AudioSource& source(ClipPtr clip, bool music = false, bool loop = false) {
        platform::GameObject& o = engine.create_object(clip ? clip->name : "silence");
        return o.add_component<platform::AudioSource>(
            platform::AudioSourceDef{.clip = std::move(clip), .loop = loop, .music = music});
    }
    /// Mixes `frames` frames; returns the interleaved samples.
    std::vector<float> mix(std::size_t frames) {
        std::vector<float> out(frames * static_cast<std::size_t>(mixer.channels()));
        mixer.mix(out);
        return out;
    }
    std::vector<float> mix_seconds(double seconds) {
        return mix(static_cast<std::size_t>(std::lround(seconds * mixer.device_rate())));
    }

    platform::Engine engine;
    window::Mixer mixer;
};

const float kMaster = static_cast<float>(std::pow(10.0, window::kMasterGain / 20.0));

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

/// A held level that comes in over 10 ms, as the game's clips do.
ClipPtr held(std::string name, float value, double seconds, int rate) {
    scenes::Samples s(static_cast<std::size_t>(seconds * rate), value);
    scenes::fade(s, 0.01, 0.0, rate);
    return scenes::make_clip(std::move(name), std::move(s), rate);
}

ClipPtr sine(std::string name, double hz, float level, double seconds, int rate) {
    scenes::Samples s = scenes::tone(scenes::Wave::Sine, hz, seconds, rate);
    scenes::scale(s, level);
    return scenes::make_clip(std::move(name), std::move(s), rate);
}

/// Level of the component at `hz` in mono `x`, as a peak amplitude (Hann window).
double tone_amplitude(std::span<const float> x, double hz, int rate) {
    std::complex<double> sum = 0;
    double weights = 0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                              static_cast<double>(n - 1));
        sum += w * x[i] * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
        weights += w;
    }
    return 2 * std::abs(sum) / weights;
}

double rms(std::span<const float> x) {
    double sum = 0;
    for (const float v : x) {
        sum += static_cast<double>(v) * v;
    }
    return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

/// Largest difference between neighbouring samples of mono `x`.
float largest_step(std::span<const float> x) {
    float step = 0;
    for (std::size_t i = 1; i < x.size(); ++i) {
        step = std::max(step, std::fabs(x[i] - x[i - 1]));
    }
    return step;
}

double db(double ratio) { return 20 * std::log10(ratio); }

// ---- length --------------------------------------------------------------------------------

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

TEST(WindowMixerLength, ALoopPlaysOnUntilItsSourceStopsThenRampsOut) {
    Bench bench;
    auto& s = bench.source(constant("short", 0.2f, 0.01, 48000), false, true);
    s.play();
    bench.mix(48000); // a hundred times its length
    EXPECT_EQ(bench.mixer.voice_count(), 1u);
    s.stop();
    EXPECT_EQ(bench.mixer.voice_count(), 1u) << "ramping out";
    bench.mix_seconds(window::kStopRamp + 0.001);
    EXPECT_EQ(bench.mixer.voice_count(), 0u);
    // Playing a source again starts it over: the old pass ramps out under the new one.
    s.play();
    bench.mix(100);
    s.play();
    EXPECT_EQ(bench.mixer.voice_count(), 2u);
    bench.mix_seconds(window::kStopRamp + 0.001);
    EXPECT_EQ(bench.mixer.voice_count(), 1u);
}

// ---- levels --------------------------------------------------------------------------------

TEST(WindowMixer, PassesAQuietMixThroughUntouchedButForTheMasterGain) {
    // A sine at the device's own rate, well under the ceiling, comes out as it went in, the
    // limiter's look-ahead later.
    Bench bench(48000, 2);
    const auto clip = sine("quiet", 440.0, 0.3f, 0.2, 48000);
    bench.source(clip).play();
    const std::vector<float> out = bench.mix(4800);
    const std::size_t delay = bench.mixer.latency();
    ASSERT_GT(delay, 0u);
    ASSERT_LT(delay, 100u) << "about a millisecond";
    for (std::size_t f = 0; f + delay < 4800; ++f) {
        ASSERT_NEAR(out[2 * (f + delay)], clip->samples.get()[f] * kMaster, 1e-6f) << "frame " << f;
        ASSERT_EQ(out[2 * (f + delay) + 1], out[2 * (f + delay)]) << "both channels";
    }
}

TEST(WindowMixer, ScalesMusicAndEffectsByTheirOwnLevels) {
    struct Row {
        const char* what;
        window::AudioLevels levels;
        bool music, effect;
        float source_volume;
        float expected; // the steady output, before the master gain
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
            s->set_volume(row.source_volume); // a change while it plays is heard a ramp later
        }
        const std::vector<float> out = bench.mix(1000);
        EXPECT_NEAR(out[900], row.expected * kMaster, 1e-6f);
        // Muted or not, the voices end when their clips do.
        bench.mix(48000);
        EXPECT_EQ(bench.mixer.voice_count(), 0u);
    }
}

TEST(WindowMixer, TheLevelsFollowThePlayersChoicesAsTheyMove) {
    // Music and an effect play steadily (0.4 each) from a start of --music-volume 0.35; the
    // player then moves one choice at a time in the settings panel. Each step's steady output,
    // before the master gain, is what the levels in force make of the two voices.
    auto box = std::make_shared<scenes::ChoicesBox>();
    scenes::PlayerChoices start;
    start.music = 35;
    box->set(start);
    Bench bench(48000, 1);
    bench.mixer.set_room(false); // the voices alone
    window::ChoiceLevels levels({false, 0.35f, 1.0f}, box.get());
    bench.mixer.set_levels(levels.levels());
    bench.source(constant("tune", 0.4f, 2.0, 48000), true).play();
    bench.source(constant("bang", 0.4f, 2.0, 48000), false).play();
    struct Step {
        const char* what;
        void (*change)(scenes::PlayerChoices&);
        bool moves; // follow() hands out new levels
        float expected;
    };
    const Step steps[] = {
        {"the start's exact level", nullptr, false, 0.4f * 0.35f + 0.4f},
        {"a choice of no sound's changes nothing", [](scenes::PlayerChoices& c) { c.gentle = true; }, false,
         0.4f * 0.35f + 0.4f},
        {"effects to 50 %", [](scenes::PlayerChoices& c) { c.effects = 50; }, true, 0.4f * 0.35f + 0.2f},
        {"music to 0", [](scenes::PlayerChoices& c) { c.music = 0; }, true, 0.2f},
        {"muted", [](scenes::PlayerChoices& c) { c.mute = true; }, true, 0.0f},
        {"unmuted, music back to 100 %",
         [](scenes::PlayerChoices& c) {
             c.mute = false;
             c.music = 100;
         },
         true, 0.4f + 0.2f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change != nullptr) {
            scenes::PlayerChoices c = box->get();
            step.change(c);
            box->set(c);
        }
        const std::optional<window::AudioLevels> now = levels.follow();
        EXPECT_EQ(now.has_value(), step.moves);
        if (now) {
            bench.mixer.set_levels(*now);
        }
        EXPECT_FALSE(levels.follow()) << "asked again with nothing moved";
        const std::vector<float> out = bench.mix(1200); // past the level's ramp
        EXPECT_NEAR(out.back(), step.expected * kMaster, 1e-5f);
    }
}

// ---- no clicks -----------------------------------------------------------------------------

TEST(WindowMixerRamps, NothingJumpsByMoreThanMinus40DbfsWhenASoundStopsOrChanges) {
    // Signals whose own steps are far under -40 dBFS (a held level, a slow sine caught at its
    // crest): any bigger step is the mixer's. Removing a voice outright would drop 0.5 to 0 in
    // one sample.
    constexpr float kMaxStep = 0.01f; // -40 dBFS
    struct Row {
        const char* what;
        ClipPtr clip;
        bool loop;
        double at; // seconds into the clip
        std::function<void(Bench&, platform::AudioSource&)> act;
    };
    const auto stop = [](Bench&, platform::AudioSource& s) { s.stop(); };
    const Row rows[] = {
        {"a held level stopped", held("held", 0.7f, 2.0, 22050), false, 0.3, stop},
        {"a slow sine stopped at its crest", sine("slow", 25.0, 0.7f, 2.0, 48000), false, 0.01, stop},
        {"a loop stopped mid-pass", sine("loop", 4.0, 0.7f, 0.25, 22050), true, 0.93, stop},
        {"a held level played again", held("again", 0.6f, 2.0, 22050), false, 0.3,
         [](Bench&, platform::AudioSource& s) { s.play(); }},
        {"a held level's source switched off", held("off", 0.7f, 2.0, 22050), false, 0.3,
         [](Bench&, platform::AudioSource& s) { s.game_object().set_active(false); }},
        {"the volume set to nothing", held("quiet", 0.7f, 2.0, 22050), false, 0.3,
         [](Bench&, platform::AudioSource& s) { s.set_volume(0.0f); }},
        {"the player muting", held("mute", 0.7f, 2.0, 22050), false, 0.3,
         [](Bench& b, platform::AudioSource&) { b.mixer.set_levels({true, 1.0f, 1.0f}); }},
        {"the window closing", held("close", 0.7f, 2.0, 22050), false, 0.3,
         [](Bench& b, platform::AudioSource&) { b.mixer.stop_all(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bench bench(48000, 1);
        platform::AudioSource& s = bench.source(row.clip, false, row.loop);
        s.play();
        std::vector<float> heard = bench.mix_seconds(row.at);
        row.act(bench, s);
        const std::vector<float> after = bench.mix_seconds(0.05);
        heard.insert(heard.end(), after.begin(), after.end());
        EXPECT_GT(std::fabs(heard[heard.size() - after.size() - 1]), 0.5f) << "loud when it changed";
        EXPECT_LE(largest_step(heard), kMaxStep);
        if (std::string(row.what) != "a held level played again") {
            EXPECT_LT(std::fabs(heard.back()), 1e-6f) << "silent at the end";
        }
    }
}

TEST(WindowMixerRamps, AStoppedVoiceIsSilentWithinItsRamp) {
    Bench bench(48000, 1);
    platform::AudioSource& s = bench.source(constant("held", 0.5f, 2.0, 48000));
    s.play();
    bench.mix(4800);
    s.stop();
    const std::size_t ramp = static_cast<std::size_t>(window::kStopRamp * 48000);
    const std::vector<float> out = bench.mix(ramp + bench.mixer.latency() + 10);
    EXPECT_GT(out[bench.mixer.latency() + ramp / 2], 0.1f) << "still fading halfway";
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_GE(window::kStopRamp, 0.005);
    EXPECT_LE(window::kStopRamp, 0.010);
}

// ---- ducking -------------------------------------------------------------------------------

TEST(WindowMixerDucking, ANewerMusicVoiceDucksTheOlderBy12DbWhileItPlays) {
    // The older music is a tone; the newer is silent, so what is heard is the older alone.
    constexpr double kWindow = 0.1; // seconds measured each time
    struct Row {
        const char* what;
        bool newer_is_music;
        double expected_db;
    };
    const Row rows[] = {
        {"a newer music voice ducks the older", true, window::kDuckDepth},
        {"an effect does not", false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bench bench(48000, 1);
        platform::AudioSource& older = bench.source(sine("quiz", 440.0, 0.3f, 0.5, 22050), true, true);
        platform::AudioSource& newer =
            bench.source(constant("dance", 0.0f, 0.5, 22050), row.newer_is_music, true);
        older.play();
        bench.mix_seconds(0.2);
        const double before = rms(bench.mix_seconds(kWindow));
        newer.play();
        const std::vector<float> into = bench.mix_seconds(window::kDuckDown + 0.01);
        const double during = rms(bench.mix_seconds(kWindow));
        EXPECT_NEAR(db(during / before), row.expected_db, 1.0);
        EXPECT_GE(db(rms(std::span(into).first(480)) / before), -3.0) << "a ramp, not a cut";
        newer.stop();
        bench.mix_seconds(window::kDuckUp + 0.01);
        EXPECT_NEAR(db(rms(bench.mix_seconds(kWindow)) / before), 0.0, 0.2) << "back once it stops";
    }
    EXPECT_NEAR(window::kDuckDepth, -12.0, 1.0);
}

TEST(WindowMixerDucking, TheNewerMusicItselfPlaysAtFullLevel) {
    Bench bench(48000, 1);
    bench.mixer.set_room(false); // its level alone, without the room's echo of it
    platform::AudioSource& older = bench.source(constant("quiz", 0.0f, 0.5, 22050), true, true);
    platform::AudioSource& newer = bench.source(sine("dance", 440.0, 0.3f, 0.5, 22050), true, true);
    older.play();
    newer.play();
    bench.mix_seconds(0.2);
    EXPECT_NEAR(db(rms(bench.mix_seconds(0.1)) / (0.3 / std::sqrt(2.0) * kMaster)), 0.0, 0.2);
}

TEST(WindowMixerDucking, AScreamHushesTheMusicThatPlaysOnUnderItAndLetsItBackAfter) {
    // The engine's clock at 1/60 s a frame, the device taking its 800 frames each frame. The
    // scream is silent, so what is heard is the music alone: its level a frame at a time.
    constexpr double kFrame = 1.0 / 60.0;      // seconds
    constexpr double kScream = 1.0;            // seconds the scream lasts
    constexpr double kSettled = 0.4;           // seconds in, when the room's echo of the music
                                               // from before has died away too
    struct Row {
        const char* what;
        const char* clip;
        float effects_level;
        double expected_db;
    };
    const Row rows[] = {
        {"a scream hushes the music", "ida-scream", 1.0f, window::kHushDepth},
        {"a scream nobody hears does not", "ida-scream", 0.0f, 0.0},
        {"another effect does not", "ruler-slap", 1.0f, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Bench bench(48000, 1);
        bench.mixer.set_levels({.music = 1.0f, .effects = row.effects_level});
        platform::AudioSource& music =
            bench.source(sine("rewards-music", 440.0, 0.3f, 0.5, 22050), true, true);
        platform::AudioSource& scream = bench.source(constant(row.clip, 0.0f, kScream, 22050));
        music.play();
        std::vector<double> level; // of the music, each frame from the scream's start
        const auto frame = [&] {
            const std::vector<float> out = bench.mix(800);
            bench.engine.tick(kFrame);
            return rms(out);
        };
        for (int f = 0; f < 60; ++f) {
            frame();
        }
        const double before = frame();
        scream.play();
        for (double t = 0; t < kScream + window::kHushUp + 0.3; t += kFrame) {
            level.push_back(frame());
            EXPECT_TRUE(music.is_playing()) << "the music plays on, as the game says";
        }
        const auto at = [&](double seconds) {
            return db(level[static_cast<std::size_t>(seconds / kFrame)] / before);
        };
        EXPECT_GE(at(0.0), -6.0) << "a ramp, not a cut";
        EXPECT_NEAR(at(kSettled), row.expected_db, 1.0);
        EXPECT_NEAR(at(kScream - 0.05), row.expected_db, 1.0) << "held while the scream lasts";
        if (row.expected_db < 0) {
            EXPECT_LT(at(kScream + 0.05), -3.0) << "coming back over a moment, not at once";
        }
        EXPECT_NEAR(at(kScream + window::kHushUp + 0.25), 0.0, 0.5) << "back once it is over";
    }
}

// ---- the room ------------------------------------------------------------------------------

/// The longest run of samples a 16-bit file would store as 0 in mono `x` from `from` to `to`.
std::size_t longest_silence(std::span<const float> x, std::size_t from, std::size_t to) {
    constexpr float kLsb = 0.5f / 32768.0f;
    std::size_t run = 0;
    std::size_t longest = 0;
    for (std::size_t i = from; i < std::min(to, x.size()); ++i) {
        run = std::fabs(x[i]) < kLsb ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST(WindowMixerRoom, MusicAndVoicesRingOnBetweenNotesInsteadOfFallingSilent) {
    // Two notes 160 ms apart with digital silence between them, as the game's tunes have, and
    // the game's own tunes and the class laughing: from their first sound to their end, the
    // room never falls to what a 16-bit file stores as zero. An effect stays dry.
    constexpr std::size_t kNoGap = 48; // frames at 48 kHz: no silence of even a millisecond
    scenes::Samples two = scenes::sequence({{"A4", 1}, {"-", 1}, {"E5", 1}},
                                           {scenes::Wave::Triangle, {0.005, 0.05, 0.7f, 0.03}, 0.5},
                                           375.0); // 160 ms a beat: a note, a rest, a note
    scenes::normalise(two, 0.2f);
    const auto& sounds = scenes::classroom_sounds();
    struct Row {
        const char* what;
        ClipPtr clip;
        bool music;
        bool rings;
    };
    const Row rows[] = {
        {"two notes", scenes::make_clip("tune", two), true, true},
        {"the quiz music", sounds.quiz_music, true, true},
        {"the school music", sounds.school_music, true, true},
        {"the start music", sounds.start_music, true, true},
        {"the rewards music", scenes::rewards_music(), true, true},
        {"the class laughing", sounds.laugh[0], false, true},
        {"two notes as an effect", scenes::make_clip("tune", two), false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.clip->samples.get();
        Bench bench(48000, 1);
        bench.source(row.clip, row.music).play();
        const std::vector<float> out = bench.mix_seconds(row.clip->length);
        std::size_t first = 0;
        while (first < out.size() && out[first] == 0.0f) {
            ++first;
        }
        const std::size_t gap = longest_silence(out, first, out.size());
        if (row.rings) {
            EXPECT_LT(gap, kNoGap) << "frames of silence";
        } else {
            EXPECT_GT(gap, 48u * 100u) << "the rest of 160 ms is heard as silence";
        }
    }
}

TEST(WindowMixerRoom, TheEchoDiesAwayAndTheRoomComesToRest) {
    // A short burst of music: its echo is heard after it, falls by the room's decay, and ends
    // in true silence rather than numbers too small to matter.
    Bench bench(48000, 1);
    bench.source(held("blip", 0.3f, 0.05, 48000), true).play();
    const std::vector<float> out = bench.mix_seconds(5.0);
    const auto level = [&](double from, double to) {
        return rms(std::span(out).subspan(static_cast<std::size_t>(from * 48000),
                                          static_cast<std::size_t>((to - from) * 48000)));
    };
    const double burst = level(0.01, 0.05);
    EXPECT_GT(db(level(0.1, 0.2) / burst), -30.0) << "an echo after the sound";
    EXPECT_LT(db(level(0.1, 0.2) / burst), -6.0) << "under the sound";
    EXPECT_LT(db(level(0.8, 0.9) / level(0.1, 0.2)), -25.0) << "dying away";
    EXPECT_EQ(out.back(), 0.0f) << "at rest";
}

// ---- resampling ----------------------------------------------------------------------------

TEST(WindowMixerResampling, KeepsTheFrequencyAtTheDeviceRate) {
    // 441 Hz made at 22.05 kHz is still 441 Hz at 48 kHz: 882 crossings of zero a second.
    Bench bench(48000, 1);
    bench.source(sine("a", 441.0, 0.5f, 1.5, 22050)).play();
    const std::vector<float> out = bench.mix(48000);
    int crossings = 0;
    for (std::size_t i = 1; i < out.size(); ++i) {
        crossings += (out[i - 1] < 0) != (out[i] < 0);
    }
    EXPECT_NEAR(crossings, 882, 2);
}

TEST(WindowMixerResampling, LeavesNoMirrorImageAboveTheClipsHalfRate) {
    // A tone f made at 22.05 kHz has its image at 22050 - f; linear interpolation leaves it
    // some 30 dB down, the filter past 70 dB. The tone itself passes level up to 8 kHz.
    struct Row {
        double hz;
        double pass_within_db;
    };
    const Row rows[] = {{500, 0.1}, {3000, 0.1}, {6000, 0.1}, {8000, 0.3}, {9500, 12.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.hz) + " Hz");
        Bench bench(48000, 1);
        constexpr float kLevel = 0.25f;
        bench.source(sine("tone", row.hz, kLevel, 1.0, 22050)).play();
        const std::vector<float> out = bench.mix(40000);
        const std::span<const float> middle = std::span(out).subspan(4000, 32000);
        const double in = kLevel * kMaster;
        EXPECT_NEAR(db(tone_amplitude(middle, row.hz, 48000) / in), 0.0, row.pass_within_db);
        EXPECT_LT(db(tone_amplitude(middle, 22050.0 - row.hz, 48000) / in), -70.0);
    }
}

// ---- the limiter ---------------------------------------------------------------------------

TEST(WindowMixerLimiter, TheTruePeakStaysUnderTheCeilingHoweverManyLoudClipsPlay) {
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
    const std::vector<float> out = bench.mix(48000);
    float peak = 0;
    for (const float y : out) {
        ASSERT_TRUE(std::isfinite(y));
        peak = std::max(peak, std::fabs(y));
    }
    EXPECT_GT(db(peak), window::kMasterLimiter.ceiling_db - 1.0) << "loud enough to be limited";
    const scenes::Loudness heard = scenes::measure_loudness(out, 48000, 2);
    EXPECT_LE(heard.true_peak, window::kMasterLimiter.ceiling_db);
}

} // namespace
