/*
 * Checks sound synthesis from single waveforms up to the finished clips the game plays. The tests
 * measure rather than listen: zero crossings stand for pitch, RMS for loudness, and a buffer of
 * ones shows an envelope's gain directly. The first groups cover waveforms, contours, envelopes,
 * filters, mixing and note sequences on plain sample buffers at kSynthRate. The later groups cover
 * clips, which know their length from the start and get their samples when get() is called; tests
 * about unmade samples therefore build a set of their own, while the ClassroomSoundsTest fixture
 * reads the one set that callers of classroom_sounds() share.
 */
#include "scenes/audio_synth.hpp"
#include "scenes/characters.hpp"
#include "scenes/classroom_sounds.hpp"
#include "scenes/rewards_scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using scenes::Adsr;
using scenes::ClassroomSounds;
using scenes::ClipPtr;
using scenes::Contour;
using scenes::Filter;
using scenes::kSynthRate;
using scenes::Overflow;
using scenes::Samples;
using scenes::Voice;
using scenes::Wave;

// A double, so that turning a sample index into seconds (i / kRate) or writing one sample as a
// tolerance (1.0 / kRate) divides in floating point.
constexpr double kRate = kSynthRate;

/// Sign changes between neighbouring samples in [from, to) seconds.
int zero_crossings(const Samples& s, double from = 0.0, double to = 1e9) {
    // Starts at 1 at the earliest, because the loop looks back at s[i - 1].
    const std::size_t begin = std::max<std::size_t>(1, scenes::sample_count(from, kSynthRate));
    // The default `to` of 1e9 s lies far past the end of a test signal, so this clamp makes it
    // mean "to the end".
    const std::size_t end = std::min(s.size(), scenes::sample_count(to, kSynthRate));
    int count = 0;
    for (std::size_t i = begin; i < end; ++i) {
        // Zero counts as non-negative, so a sample exactly on the axis is not counted twice: -0.1,
        // 0, 0.1 is one crossing, and 0.1, 0, 0.1 is none.
        if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) {
            ++count;
        }
    }
    return count;
}

// Loudness of the window [from, to) in seconds. Only the end is clamped to the clip, so `from`
// must not lie past the last sample: end - begin is unsigned and would wrap.
double rms_between(const Samples& s, double from, double to) {
    const std::size_t begin = scenes::sample_count(from, kSynthRate);
    const std::size_t end = std::min(s.size(), scenes::sample_count(to, kSynthRate));
    return scenes::rms_of(std::span<const float>(s).subspan(begin, end - begin));
}

// Constant full scale. Whatever gain is multiplied in can then be read straight from the samples,
// which is how the contour, envelope and fade tests see their curves.
Samples ones(double seconds) { return Samples(scenes::sample_count(seconds, kSynthRate), 1.0f); }

// Names the waveform in failure traces.
std::string wave_name(Wave w) {
    switch (w) {
    case Wave::Sine:
        return "sine";
    case Wave::Square:
        return "square";
    case Wave::Triangle:
        return "triangle";
    case Wave::Saw:
        return "saw";
    }
    // Reached only by a value that is none of the four enumerators above.
    return "?";
}

// ---- oscillators -------------------------------------------------------------------------------

TEST(Tone, CrossesZeroTwicePerPeriodAtTheFrequencyAskedAndStaysInRange) {
    // One case: a waveform and the frequency asked of it. The high square, saw and triangle rows
    // have few harmonics below half the sample rate, where band-limiting changes the shape most.
    struct Row {
        Wave wave;
        double hz;
    };
    const Row rows[] = {
        {Wave::Sine, 440.0},     {Wave::Square, 440.0}, {Wave::Triangle, 440.0},
        {Wave::Saw, 440.0},      {Wave::Sine, 110.0},   {Wave::Sine, 1000.0},
        {Wave::Square, 3000.0},  {Wave::Saw, 3000.0},   {Wave::Triangle, 5000.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(wave_name(row.wave) + " " + std::to_string(row.hz) + " Hz");
        const Samples s = scenes::tone(row.wave, row.hz, 1.0);
        ASSERT_EQ(s.size(), 22050u);
        // A period crosses zero twice, so one second at 440 Hz should give 880 crossings. The
        // margin of 2 allows for a crossing gained or lost at the ends.
        EXPECT_NEAR(zero_crossings(s), 2.0 * row.hz, 2.0);
        // Band-limiting rounds the corners off high tones but must not overshoot full scale.
        EXPECT_LE(scenes::peak_of(s), 1.0f);
        // The lower bound catches a tone that stays in range merely by being too quiet.
        EXPECT_GT(scenes::peak_of(s), 0.7f);
    }
}

// Compared with zero exactly: a note in either shape leaves silence without a step, even before an
// envelope is applied.
TEST(Tone, SineAndTriangleStartAtZero) {
    for (const Wave w : {Wave::Sine, Wave::Triangle}) {
        SCOPED_TRACE(wave_name(w));
        EXPECT_EQ(scenes::tone(w, 440.0, 0.01).front(), 0.0f);
    }
}

TEST(Glide, IsExponentialSoItsMiddleSoundsAtTheGeometricMean) {
    // 220 → 880 Hz: the middle is at 440 Hz; a linear glide would be at 550 Hz there.
    const Samples s = scenes::glide(Wave::Sine, 220.0, 880.0, 1.0);
    ASSERT_EQ(s.size(), 22050u);
    // The window is 0.1 s around the middle, so 440 Hz gives 88 crossings. A linear glide would
    // give about 110, far outside the margin of 3.
    EXPECT_NEAR(zero_crossings(s, 0.45, 0.55), 2.0 * 440.0 * 0.1, 3.0);
    // The two ends are pinned as well: about 22 crossings in the first 50 ms, near 220 Hz, and
    // about 86 in the last 50 ms, near 880 Hz.
    EXPECT_NEAR(zero_crossings(s, 0.0, 0.05), 2.0 * 223.8 * 0.05, 2.0);
    EXPECT_NEAR(zero_crossings(s, 0.95, 1.0), 2.0 * 865.0 * 0.05, 2.0);
}

// An exponential glide moves by a ratio between its two ends, which has no meaning when one of
// them is zero or negative. The start and the end are each tried.
TEST(Glide, RejectsFrequenciesThatAreNotPositive) {
    EXPECT_THROW(scenes::glide(Wave::Sine, 0.0, 440.0, 0.1), std::invalid_argument);
    EXPECT_THROW(scenes::glide(Wave::Sine, 440.0, -1.0, 0.1), std::invalid_argument);
}

TEST(ToneAlong, FollowsAJumpInItsContour) {
    // Two points at the same time make a jump: the pitch holds 300 Hz up to 0.5 s and is 600 Hz
    // from there on, with no slide between.
    const Contour steps{{0.0, 300.0}, {0.5, 300.0}, {0.5, 600.0}, {1.0, 600.0}};
    const Samples s = scenes::tone_along(Wave::Sine, steps, 1.0);
    // Over half a second the crossings equal the frequency: 2 * 300 * 0.5 = 300 here and 2 * 600 *
    // 0.5 = 600 below. A slide between the two would upset both counts.
    EXPECT_NEAR(zero_crossings(s, 0.0, 0.5), 300.0, 2.0);
    EXPECT_NEAR(zero_crossings(s, 0.5, 1.0), 600.0, 2.0);
}

TEST(Noise, IsRepeatableBySeedAndSpreadOverTheRange) {
    const Samples a = scenes::noise(0.5, 7);
    // Compares whole buffers sample by sample: the same seed must give the same noise, and the
    // next line asks that a neighbouring seed give another.
    EXPECT_EQ(a, scenes::noise(0.5, 7));
    EXPECT_NE(a, scenes::noise(0.5, 8));
    EXPECT_GT(scenes::rms_of(scenes::noise(0.5, 0)), 0.5); // a zero seed must not stick at 0
    double mean = 0.0;
    for (const float x : a) {
        ASSERT_GE(x, -1.0f);
        ASSERT_LT(x, 1.0f);
        mean += x;
    }
    mean /= static_cast<double>(a.size());
    // Half a second is 11025 samples, whose mean strays by about 0.0055 for uniform noise, so 0.02
    // is more than three times that. The seed is fixed, so the result does not vary between runs.
    EXPECT_NEAR(mean, 0.0, 0.02);
    EXPECT_NEAR(scenes::rms_of(a), 1.0 / std::sqrt(3.0), 0.02); // uniform on [-1, 1)
}

// ---- contours ----------------------------------------------------------------------------------

TEST(Contour, IsLinearBetweenPointsAndFlatOutsideThem) {
    // Points at 0.5, 1.0 and 2.0 s give a rising and a falling stretch. Halfway up, at 0.75 s, the
    // value is 15; halfway down, at 1.5 s, it is 10. Before the first point it stays 10, and after
    // the last it stays 0.
    const Contour c{{0.5, 10.0}, {1.0, 20.0}, {2.0, 0.0}};
    struct Row {
        double t;
        double value;
    };
    const Row rows[] = {{0.0, 10.0}, {0.5, 10.0}, {0.75, 15.0}, {1.0, 20.0},
                        {1.5, 10.0}, {2.0, 0.0},  {9.0, 0.0}};
    for (const Row& row : rows) {
        EXPECT_DOUBLE_EQ(c.at(row.t), row.value) << "at " << row.t << " s";
    }
    // A contour made from a single number holds that number at any time.
    EXPECT_DOUBLE_EQ(Contour(3.5).at(100.0), 3.5);
    // The points are given latest first. Once ordered they run from 1 at 0 s to 5 at 1 s, so the
    // middle is 3.
    EXPECT_DOUBLE_EQ((Contour{{1.0, 5.0}, {0.0, 1.0}}).at(0.5), 3.0) << "points are sorted";
}

TEST(Contour, ReadSampleBySampleAgreesWithReadingAtEachTime) {
    // apply_contour walks the contour forwards; it must see what at() sees, jumps included.
    const Contour c{{0.01, 0.2}, {0.03, 1.0}, {0.03, 0.4}, {0.05, 0.4}, {0.08, 0.0}};
    // On ones, apply_contour leaves the contour's own value in each sample. The first point at
    // 0.01 s and the last at 0.08 s lie inside the 0.1 s buffer, so the flat stretches outside
    // them are compared too.
    Samples s = ones(0.1);
    scenes::apply_contour(s, c);
    for (std::size_t i = 0; i < s.size(); ++i) {
        ASSERT_NEAR(s[i], c.at(static_cast<double>(i) / kRate), 1e-6) << "sample " << i;
    }
}

// ---- envelopes ---------------------------------------------------------------------------------

TEST(Adsr, RisesDecaysHoldsAndReleasesToSilenceAtTheLastSample) {
    Samples s = ones(1.0);
    // In order: 0.1 s attack, 0.2 s decay, a sustain level of 0.5 and 0.25 s release. In a
    // one-second note the decay ends at 0.3 s and the release starts at 0.75 s.
    scenes::apply_adsr(s, Adsr{0.1, 0.2, 0.5f, 0.25});
    struct Row {
        double t;
        float level;
    };
    // Each ramp is read at its middle: 0.5 in the attack at 0.05 s, 0.75 in the decay at 0.2 s
    // (from 1 to 0.5), and 0.25 in the release at 0.875 s (from 0.5 to 0).
    const Row rows[] = {{0.0, 0.0f},  {0.05, 0.5f}, {0.1, 1.0f},   {0.2, 0.75f},
                        {0.3, 0.5f},  {0.6, 0.5f},  {0.875, 0.25f}};
    for (const Row& row : rows) {
        // The tolerance covers rounding a time to a sample: the steepest ramp, the attack, moves
        // by about 0.00045 per sample.
        EXPECT_NEAR(s[scenes::sample_count(row.t, kSynthRate)], row.level, 0.002)
            << "at " << row.t << " s";
    }
    // Exactly zero, with no tolerance, so that nothing is left to click when the note stops.
    EXPECT_EQ(s.back(), 0.0f);
}

TEST(Adsr, OnANoteShorterThanItsStagesStillEndsSilentAndInRange) {
    // The note lasts 0.05 s while its stages add up to 0.55 s; even the attack has time for only
    // half its length. The edges must still be silent and the gain must not pass 1.
    Samples s = ones(0.05);
    scenes::apply_adsr(s, Adsr{0.1, 0.2, 0.5f, 0.25});
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
    EXPECT_LE(scenes::peak_of(s), 1.0f);
}

TEST(Decay, FallsToOneOverEAfterOneTimeConstant) {
    Samples s = ones(1.0);
    scenes::apply_decay(s, 0.2);
    EXPECT_FLOAT_EQ(s[0], 1.0f);
    // One time constant of 0.2 s leaves 1/e, about 0.368; three of them, at 0.6 s, leave about
    // 0.050. Checking two places tells an exponential from a straight fall.
    EXPECT_NEAR(s[scenes::sample_count(0.2, kSynthRate)], std::exp(-1.0), 1e-4);
    EXPECT_NEAR(s[scenes::sample_count(0.6, kSynthRate)], std::exp(-3.0), 1e-4);
}

TEST(RoughVoice, JittersShimmersAndGrowlsOnlyAsMuchAsItIsAsked) {
    // A 200 Hz buzz for a second. Jitter spreads the pitch (zero crossings per 50 ms vary),
    // shimmer the level (RMS per 5 ms varies), and a subharmonic puts a tone at 100 Hz.
    const auto spread = [](const std::vector<double>& v) {
        double mean = 0, var = 0;
        for (const double x : v) mean += x / static_cast<double>(v.size());
        for (const double x : v) var += (x - mean) * (x - mean) / static_cast<double>(v.size());
        return std::sqrt(var) / mean;
    };
    // A steady 200 Hz buzz crosses zero 20 times in each 50 ms window, so one crossing more or
    // less is a 5 % change. The loop condition keeps the last window inside the one-second clip.
    const auto pitch_spread = [&](const Samples& s) {
        std::vector<double> counts;
        for (double t = 0.0; t + 0.05 <= 1.0; t += 0.05) {
            counts.push_back(zero_crossings(s, t, t + 0.05));
        }
        return spread(counts);
    };
    // A 5 ms window is one period at 200 Hz, so a steady buzz has nearly the same RMS in each and
    // what varies is the level itself.
    const auto level_spread = [&](const Samples& s) {
        std::vector<double> levels;
        for (double t = 0.0; t + 0.005 <= 1.0; t += 0.005) {
            levels.push_back(rms_between(s, t, t + 0.005));
        }
        return spread(levels);
    };
    // Strength of one frequency: the signal is correlated with a cosine and a sine, and hypot
    // removes the dependence on phase. The factor 2 / N makes a sine of amplitude A read as A. At
    // 100 Hz one second holds whole cycles, so the buzz's harmonics at 200 Hz and above cancel out
    // of the sum.
    const auto at_hz = [](const Samples& s, double hz) {
        double re = 0, im = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            re += s[i] * std::cos(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
            im -= s[i] * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate);
        }
        return 2 * std::hypot(re, im) / static_cast<double>(s.size());
    };
    const Samples plain = scenes::rough_voice(200.0, 1.0, {}, kSynthRate);
    // Exact equality: with the roughness left at its defaults, the voice must be the saw tone
    // sample for sample.
    EXPECT_EQ(plain, scenes::tone(Wave::Saw, 200.0, 1.0)) << "no roughness: the plain buzz";
    // These three calls each set one kind of roughness and leave the others at their defaults, so
    // a spread or a tone measured below can be put down to that one setting.
    const Samples jittery = scenes::rough_voice(200.0, 1.0, {.jitter = 0.05}, kSynthRate);
    const Samples shaky = scenes::rough_voice(200.0, 1.0, {.shimmer = 0.4}, kSynthRate);
    const Samples growling = scenes::rough_voice(200.0, 1.0, {.subharmonic = 0.5}, kSynthRate);
    EXPECT_LT(pitch_spread(plain), 0.02);
    EXPECT_GT(pitch_spread(jittery), 0.02);
    EXPECT_LT(level_spread(plain), 0.05);
    EXPECT_GT(level_spread(shaky), 0.1);
    // The plain buzz has nothing below its 200 Hz fundamental, so a tone an octave lower can come
    // only from the subharmonic.
    EXPECT_LT(at_hz(plain, 100.0), 0.01);
    EXPECT_GT(at_hz(growling, 100.0), 0.2);
    EXPECT_EQ(jittery, scenes::rough_voice(200.0, 1.0, {.jitter = 0.05}, kSynthRate))
        << "the same seed, the same throat";
}

TEST(Fade, SilencesTheEdgesAndLeavesTheMiddle) {
    Samples s = ones(0.1);
    // Fades in over 0.01 s and out over 0.02 s. At 0.005 s the fade-in is halfway, hence 0.5; at
    // 0.05 s neither fade reaches, so the sample must be exactly 1.
    scenes::fade(s, 0.01, 0.02);
    EXPECT_EQ(s.front(), 0.0f);
    EXPECT_EQ(s.back(), 0.0f);
    EXPECT_NEAR(s[scenes::sample_count(0.005, kSynthRate)], 0.5f, 0.01f);
    EXPECT_EQ(s[scenes::sample_count(0.05, kSynthRate)], 1.0f);
}

// ---- filters -----------------------------------------------------------------------------------

TEST(Filter, PassesAndStopsWhereItsKindSays) {
    // A test tone is sent through a filter, and its gain must lie between min_gain and max_gain:
    // near 1 where the filter passes, near 0 where it stops.
    struct Row {
        const char* what;
        Filter kind;
        double cutoff;
        double q;
        double tone;
        double min_gain;
        double max_gain;
    };
    const Row rows[] = {
        {"low-pass, far below", Filter::LowPass, 1000, 0.707, 100, 0.97, 1.03},
        {"low-pass, far above", Filter::LowPass, 1000, 0.707, 8000, 0.0, 0.03},
        {"high-pass, far above", Filter::HighPass, 1000, 0.707, 8000, 0.97, 1.03},
        {"high-pass, far below", Filter::HighPass, 1000, 0.707, 100, 0.0, 0.03},
        {"band-pass, at centre", Filter::BandPass, 1000, 5.0, 1000, 0.97, 1.03},
        {"band-pass, two octaves off", Filter::BandPass, 1000, 5.0, 4000, 0.0, 0.1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Samples s = scenes::tone(Wave::Sine, row.tone, 1.0);
        scenes::filter(s, row.kind, row.cutoff, row.q);
        // The first half second is left out so that the filter's start-up does not count. A
        // full-scale sine has an RMS of sqrt(0.5), so the division turns the measured RMS into a
        // gain.
        const double gain = rms_between(s, 0.5, 1.0) / std::sqrt(0.5); // steady state
        EXPECT_GE(gain, row.min_gain);
        EXPECT_LE(gain, row.max_gain);
    }
}

TEST(Filter, StaysStableWithAResonantCutoffSweptUpToNyquist) {
    Samples s = scenes::noise(1.0, 3);
    // The cutoff rises in a straight line from 50 to 20000 Hz, passing half the sample rate (11025
    // Hz) at about 0.55 s, so the rest of the sweep asks for more than the rate can represent. The
    // high Q makes the filter ring strongly on the way.
    scenes::filter(s, Filter::BandPass, Contour{{0.0, 50.0}, {1.0, 20000.0}}, 20.0);
    for (const float x : s) {
        // Assertions rather than expectations: an unstable filter would spoil thousands of
        // samples, and the first one is enough. The limit of 5 leaves room for resonance above the
        // input's full scale.
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::abs(x), 5.0f);
    }
}

// ---- combining ---------------------------------------------------------------------------------

TEST(Mix, NeverExceedsFullScaleWhenTwoFullScaleClipsMeet) {
    struct Row {
        const char* what;
        Samples a;
        Samples b;
    };
    // The cases range from signals that add up fully, such as the same sine twice, to unrelated
    // noise. Two rows pair clips of different lengths, so full scale must also hold where one has
    // already ended.
    const Row rows[] = {
        {"the same sine twice", scenes::tone(Wave::Sine, 440, 0.5),
         scenes::tone(Wave::Sine, 440, 0.5)},
        {"two squares", scenes::tone(Wave::Square, 200, 0.5), scenes::tone(Wave::Square, 300, 0.5)},
        {"sine and saw", scenes::tone(Wave::Sine, 110, 0.5), scenes::tone(Wave::Saw, 330, 0.3)},
        {"two noises", scenes::noise(0.5, 1), scenes::noise(0.5, 2)},
        {"constant full scale", ones(0.1), ones(0.2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const Samples m = scenes::mix({row.a, row.b});
        // The mix lasts as long as its longer part; the shorter one counts as silence after its
        // end.
        EXPECT_EQ(m.size(), std::max(row.a.size(), row.b.size()));
        EXPECT_LE(scenes::peak_of(m), 1.0f);
    }
}

TEST(Mix, ScalesALoudSumDownWholeRatherThanClampingIt) {
    // Clamping would flatten the peaks of 2·sine; scaling gives back the sine itself.
    Samples sine = scenes::tone(Wave::Sine, 440, 0.2);
    scenes::normalise(sine); // exactly full scale, so the mix peaks at exactly twice that
    const Samples m = scenes::mix({sine, sine});
    ASSERT_EQ(m.size(), sine.size());
    for (std::size_t i = 0; i < m.size(); ++i) {
        // The sum peaks at 2, so scaling it back to full scale halves each sample and returns the
        // input.
        ASSERT_NEAR(m[i], sine[i], 1e-6) << "sample " << i;
    }
}

TEST(Mix, LeavesAQuietSumAsSummed) {
    Samples a = scenes::tone(Wave::Sine, 440, 0.2);
    Samples b = scenes::tone(Wave::Triangle, 660, 0.1);
    // At a quarter of full scale each, the two tones cannot sum past 0.5, so the mix has no reason
    // to scale anything.
    scenes::scale(a, 0.25f);
    scenes::scale(b, 0.25f);
    const Samples m = scenes::mix({a, b});
    for (std::size_t i = 0; i < m.size(); ++i) {
        // The second tone lasts only half as long, so past its end the mix must be the first tone
        // alone.
        ASSERT_FLOAT_EQ(m[i], a[i] + (i < b.size() ? b[i] : 0.0f)) << "sample " << i;
    }
}

TEST(Overlay, CutsOrWrapsWhatRunsPastTheEndAndNeverGrows) {
    const Samples src = {1.0f, 2.0f, 3.0f};
    Samples cut(4, 0.0f);
    // Placed at index 2 of a 4-sample buffer, only two of the three samples fit; the 3 is dropped
    // and the buffer keeps its size.
    scenes::overlay(cut, src, 2, 1.0f, Overflow::Cut);
    EXPECT_EQ(cut, (Samples{0.0f, 0.0f, 1.0f, 2.0f}));
    Samples wrapped(4, 0.0f);
    // The gain of 2 makes the samples 2, 4 and 6. The first two fill indices 2 and 3, and the 6
    // carries on at index 0.
    scenes::overlay(wrapped, src, 2, 2.0f, Overflow::Wrap);
    EXPECT_EQ(wrapped, (Samples{6.0f, 0.0f, 2.0f, 4.0f}));
    Samples beyond(4, 0.0f);
    // A start beyond the buffer with Cut writes nothing; it is not an error.
    scenes::overlay(beyond, src, 10, 1.0f, Overflow::Cut);
    EXPECT_EQ(beyond, Samples(4, 0.0f));
}

TEST(Concat, PutsThePartsOneAfterAnother) {
    const Samples a = {1.0f, 2.0f};
    const Samples b = {3.0f};
    // The same part may appear more than once. An empty list, on the next line, gives an empty
    // buffer.
    EXPECT_EQ(scenes::concat({a, b, a}), (Samples{1.0f, 2.0f, 3.0f, 1.0f, 2.0f}));
    EXPECT_TRUE(scenes::concat({}).empty());
}

TEST(Normalise, BringsThePeakToTheTargetAndEveryValueWithinIt) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        Samples in;
        float target;
        Samples out;
    };
    // The loud row has a peak of 4, so it is scaled by 0.25; the quiet one has a peak of 0.2 and
    // is scaled by 4 to reach 0.8. In the non-finite row the bad values become 0 and do not count
    // towards the peak, so 0.5 is doubled to 1. Silence has no peak to scale from and stays as it
    // is.
    const Row rows[] = {
        {"loud, down to full scale", {4.0f, -2.0f, 1.0f}, 1.0f, {1.0f, -0.5f, 0.25f}},
        {"quiet, up to a peak", {0.1f, -0.2f}, 0.8f, {0.4f, -0.8f}},
        {"silence stays silence", {0.0f, 0.0f}, 1.0f, {0.0f, 0.0f}},
        {"non-finite becomes silence", {nan, 0.5f, inf, -inf}, 1.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        {"a target above full scale is full scale", {0.5f}, 2.0f, {1.0f}},
        {"empty", {}, 1.0f, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Samples s = row.in;
        scenes::normalise(s, row.target);
        // Asserted before the loop, which indexes the expected samples by the size of the result.
        ASSERT_EQ(s.size(), row.out.size());
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_FLOAT_EQ(s[i], row.out[i]) << "sample " << i;
        }
    }
}

TEST(Normalise, NeverLeavesASampleOverTheTargetThroughRounding) {
    // Tries 71 targets from 0.3 to 1.0, each on noise from its own seed, since whether a product
    // rounds up depends on the exact values.
    for (int step = 0; step <= 70; ++step) {
        const float target = 0.3f + 0.01f * static_cast<float>(step);
        Samples s = scenes::noise(0.05, static_cast<std::uint32_t>(step + 1));
        // Brings the noise to a peak of about 0.37, so the low targets need scaling down and the
        // others scaling up.
        scenes::scale(s, 0.37f);
        scenes::normalise(s, target);
        // No tolerance upwards: multiplying by target / peak in floats can land one rounding step
        // above the target. The next line allows a tiny shortfall and no more.
        EXPECT_LE(scenes::peak_of(s), target) << "target " << target;
        EXPECT_NEAR(scenes::peak_of(s), target, 1e-6f) << "target " << target;
    }
}

// ---- notes -------------------------------------------------------------------------------------

TEST(NoteFrequency, ReadsLetterAccidentalAndOctave) {
    struct Row {
        const char* name;
        double hz;
    };
    // Octave numbers change at C, so Cb4 is the B just below C4 and equals B3. A#4 and Bb4 are one
    // pitch, and E#4 sounds as F4.
    const Row rows[] = {{"A4", 440.0},     {"A5", 880.0},     {"C4", 261.6256},
                        {"C5", 523.2511},  {"A#4", 466.1638}, {"Bb4", 466.1638},
                        {"Cb4", 246.9417}, {"B3", 246.9417},  {"E#4", 349.2282},
                        {"C0", 16.3516},   {"G9", 12543.85}};
    for (const Row& row : rows) {
        // The tolerance is relative, so 16 Hz and 12.5 kHz are held to the same precision in
        // pitch.
        EXPECT_NEAR(scenes::note_frequency(row.name), row.hz, row.hz * 1e-5) << row.name;
    }
}

TEST(NoteFrequency, RejectsWhatIsNotANoteName) {
    // A name is one capital letter from A to G, at most one accidental, and a single octave digit,
    // with nothing after it. The "-" that sequence() takes as a rest is not a pitch and is refused
    // here.
    for (const char* bad : {"", "A", "H4", "a4", "C#", "C##4", "C-1", "C10", "C4 ", "Cx4", "-"}) {
        EXPECT_THROW(scenes::note_frequency(bad), std::invalid_argument) << '"' << bad << '"';
    }
}

// googletest builds this fixture anew for each test. Tests that need another gate, ring or
// transposition change a copy of the voice, so the settings they differ in stand next to their
// checks.
class SequenceTest : public ::testing::Test {
protected:
    // A plain voice whose notes sound for their whole slot, so the pitch is easy to count.
    Voice sine{Wave::Sine, Adsr{0.005, 0.0, 1.0f, 0.005}, 1.0, 1.0f, 0};
};

TEST_F(SequenceTest, LastsExactlyItsBeatsAndStartsEachNoteOnItsSample) {
    // 120 bpm: half a second a beat. The note in the middle follows a rest.
    const Samples s = scenes::sequence({{"A4", 0.5}, {"-", 0.25}, {"E5", 0.75}}, sine, 120.0);
    // The beats add up to 1.5, or 0.75 s. The expected count is rounded once from that total, so
    // rounding note by note must not make the tune longer or shorter.
    ASSERT_EQ(s.size(), scenes::sample_count(1.5 * 0.5, kSynthRate));
    EXPECT_EQ(rms_between(s, 0.25, 0.375), 0.0) << "the rest is silent";
    EXPECT_NEAR(zero_crossings(s, 0.0, 0.25), 2 * 440.0 * 0.25, 2.0);
    // The E5 starts after 0.25 s of A4 and a rest of 0.125 s, and fills the remaining 0.375 s.
    EXPECT_NEAR(zero_crossings(s, 0.375, 0.75), 2 * 659.255 * 0.375, 2.0);
    // The second note begins right at its beat: there is sound in its first millisecond.
    EXPECT_GT(rms_between(s, 0.376, 0.377), 0.0);
}

TEST_F(SequenceTest, RingsNoNotePastItsSlotSoATuneLoopsCleanly) {
    Voice voice = sine;
    // At 60 bpm a beat is one second, so with this gate a note sounds for 0.8 s and its slot is
    // silent for the last 0.2 s. The windows below start 10 ms after the gate closes and must be
    // exactly zero.
    voice.gate = 0.8;
    const Samples s = scenes::sequence({{"C5", 1}, {"G4", 1}}, voice, 60.0);
    ASSERT_EQ(s.size(), 2u * 22050u);
    EXPECT_EQ(rms_between(s, 0.81, 1.0), 0.0) << "the gap after the first note";
    EXPECT_EQ(rms_between(s, 1.81, 2.0), 0.0) << "the gap at the end";
    EXPECT_EQ(s.front(), 0.0f);
}

TEST_F(SequenceTest, ARingCarriesEachNoteIntoTheNextAndItsLastRoundToTheStart) {
    Voice voice = sine;
    voice.gate = 0.8;
    // The note is held to 0.8 s and then rings for 0.15 s, until 0.95 s. That is why sound is
    // expected from 0.81 s and exact silence from 0.96 s.
    voice.ring = 0.15;
    const Samples s = scenes::sequence({{"C5", 1}, {"G4", 1}}, voice, 60.0);
    ASSERT_EQ(s.size(), 2u * 22050u) << "as long as its beats, ring or none";
    EXPECT_GT(rms_between(s, 0.81, 0.9), 0.0) << "the first note rings on past its gate";
    EXPECT_GT(rms_between(s, 0.8, 0.81), rms_between(s, 0.9, 0.94)) << "and dies away";
    EXPECT_EQ(rms_between(s, 0.96, 1.0), 0.0) << "within its ring";
    // A ring past the end of the tune is heard at its start, as the loop comes round.
    voice.ring = 0.3;
    // The C5 fills the second slot: it is held to 1.8 s and rings until 2.1 s, 0.1 s past the end
    // of the tune. That tail wraps to the first 0.1 s, where the opening rest leaves nothing else
    // to hear.
    const Samples rest_first = scenes::sequence({{"-", 1}, {"C5", 1}}, voice, 60.0);
    ASSERT_EQ(rest_first.size(), 2u * 22050u);
    EXPECT_GT(rms_between(rest_first, 0.0, 0.05), 0.0);
    EXPECT_EQ(rms_between(rest_first, 0.11, 1.0), 0.0);
    EXPECT_LE(std::abs(rest_first.front() - rest_first.back()), 0.05f) << "the seam is smooth";
}

TEST_F(SequenceTest, TransposesEveryNoteBySemitones) {
    Voice up = sine;
    // Twelve semitones double the frequency, so A3 at 220 Hz sounds as A4 at 440 Hz and crosses
    // zero 880 times in a second.
    up.transpose = 12;
    const Samples s = scenes::sequence({{"A3", 2}}, up, 120.0); // 1 s of A4
    EXPECT_NEAR(zero_crossings(s), 880.0, 2.0);
}

// A tempo of zero gives a beat no length, a note cannot last less than nothing, and Q is not a
// note letter; the three are refused with the same exception type.
TEST_F(SequenceTest, RejectsABadTempoOrLength) {
    EXPECT_THROW(scenes::sequence({{"A4", 1}}, sine, 0.0), std::invalid_argument);
    EXPECT_THROW(scenes::sequence({{"A4", -1}}, sine, 120.0), std::invalid_argument);
    EXPECT_THROW(scenes::sequence({{"Q4", 1}}, sine, 120.0), std::invalid_argument);
}

// ---- clips -------------------------------------------------------------------------------------

TEST(MakeClip, SetsTheLengthFromTheSamplesAndGuardsTheRange) {
    // Out-of-range samples are clamped one by one, not scaled together: 2 becomes 1 and -3 becomes
    // -1 while 0.5 keeps its value. NaN becomes silence.
    const auto clip = scenes::make_clip("beep", {0.5f, 2.0f, -3.0f, std::nanf("")}, 8000);
    EXPECT_EQ(clip->name, "beep");
    EXPECT_EQ(clip->sample_rate, 8000);
    // Four samples at 8000 Hz last 0.0005 s. The length follows from the count and the rate, so a
    // rate of 0, tried below, has to be refused.
    EXPECT_EQ(clip->length, 4.0 / 8000.0);
    EXPECT_EQ(clip->samples.get(), (Samples{0.5f, 1.0f, -1.0f, 0.0f}));
    EXPECT_EQ(scenes::make_clip("none", {}, 8000)->length, 0.0);
    EXPECT_THROW(scenes::make_clip("bad", {0.0f}, 0), std::invalid_argument);
}

// ---- the classroom's catalogue -----------------------------------------------------------------

enum class Kind { Loop, OneShot };

// What the catalogue should hold for one clip. The kind decides how its edges are judged: a
// one-shot must start and end at zero, while a loop's last sample must lead into its first.
struct Expected {
    const char* name;
    double seconds;
    Kind kind;
};

/// The catalogue as the journal names it, in the order of ClassroomSounds::all().
const std::vector<Expected>& expected_clips() {
    // Built on the first call and kept, so the returned reference stays valid. Tests pair these
    // rows with all() by index, so a clip added to the catalogue needs its row at the same
    // position here.
    static const std::vector<Expected> clips = [] {
        std::vector<Expected> v = {{"start-music", 8.0, Kind::Loop},
                                   {"school-music", 8.0, Kind::Loop},
                                   {"quiz-music", 8.0, Kind::Loop},
                                   {"ui-start", 0.15, Kind::OneShot},
                                   {"ui-menu", 0.15, Kind::OneShot},
                                   {"show-answers", 0.5, Kind::OneShot}};
        static const char* const problems[] = {"problem-1", "problem-2", "problem-3", "problem-4",
                                               "problem-5", "problem-6", "problem-7"};
        static const char* const cinematics[] = {"cinematic-1", "cinematic-2", "cinematic-3",
                                                 "cinematic-4", "cinematic-5", "cinematic-6",
                                                 "cinematic-7"};
        for (const char* name : problems) {
            v.push_back({name, 0.8, Kind::OneShot});
        }
        for (const char* name : cinematics) {
            v.push_back({name, 1.5, Kind::OneShot});
        }
        v.push_back({"wrong-answer", 0.6, Kind::OneShot});
        v.push_back({"laugh-1", 1.5, Kind::OneShot});
        v.push_back({"laugh-2", 1.5, Kind::OneShot});
        for (const char* name : {"dab-1", "dab-2", "dab-3", "dab-4", "dab-5", "dab-6"}) {
            v.push_back({name, 3.0, Kind::Loop});
        }
        for (const char* name : {"praise-1", "praise-2", "praise-3"}) {
            v.push_back({name, 1.2, Kind::OneShot});
        }
        v.insert(v.end(), {{"final-win", 2.5, Kind::OneShot},
                           {"ruler-slap", 0.25, Kind::OneShot},
                           {"sweep", 0.8, Kind::OneShot},
                           {"throw", 0.5, Kind::OneShot},
                           {"ruler-hit", 0.2, Kind::OneShot},
                           {"fail", 0.8, Kind::OneShot},
                           {"comment-1", 1.0, Kind::OneShot},
                           {"comment-2", 1.0, Kind::OneShot}});
        return v;
    }();
    return clips;
}

// The fixture is rebuilt for each test but refers to the same shared sounds, so samples made in
// one test are still there for the next in the same process.
class ClassroomSoundsTest : public ::testing::Test {
protected:
    const ClassroomSounds& sounds = scenes::classroom_sounds();
    const std::vector<ClipPtr> clips = sounds.all();
};

TEST_F(ClassroomSoundsTest, HoldsEveryClipUnderItsJournalNameAtItsLength) {
    const auto& expected = expected_clips();
    // Must stop the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(clips.size(), expected.size());
    std::set<std::string> names;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // Checked before the trace line below, which already reads through the pointer.
        ASSERT_NE(clips[i], nullptr) << expected[i].name;
        SCOPED_TRACE(clips[i]->name);
        EXPECT_EQ(clips[i]->name, expected[i].name);
        // Cymbals and the slap's crack need the highs of the brighter rate.
        const std::string& name = clips[i]->name;
        const bool bright = name == "start-music" || name.starts_with("dab-") ||
                            name == "final-win" || name == "ruler-slap";
        EXPECT_EQ(clips[i]->sample_rate, bright ? scenes::kBrightRate : kSynthRate);
        // One sample of slack, since a nominal length need not be a whole number of samples: 0.15
        // s is 3307.5 samples at 22050 Hz.
        EXPECT_NEAR(clips[i]->length, expected[i].seconds, 1.0 / kRate);
        names.insert(clips[i]->name);
    }
    // The set drops repeated names, so a duplicate would leave it smaller than the list.
    EXPECT_EQ(names.size(), clips.size()) << "names are unique";
}

TEST_F(ClassroomSoundsTest, NumberedMembersHoldTheirNumbers) {
    // Index 0 holds number 1. One loop serves both arrays, so there must be at least as many
    // cinematic clips as problem clips.
    for (std::size_t i = 0; i < sounds.problem.size(); ++i) {
        EXPECT_EQ(sounds.problem[i]->name, "problem-" + std::to_string(i + 1));
        EXPECT_EQ(sounds.cinematic[i]->name, "cinematic-" + std::to_string(i + 1));
    }
    for (std::size_t i = 0; i < sounds.dab.size(); ++i) {
        EXPECT_EQ(sounds.dab[i]->name, "dab-" + std::to_string(i + 1));
    }
    EXPECT_EQ(sounds.ball_throw->name, "throw");
}

TEST_F(ClassroomSoundsTest, EveryClipsLengthIsItsSampleCountOverItsRate) {
    for (const ClipPtr& clip : clips) {
        // An exact comparison. get() supplies the real samples, so a length declared up front that
        // differs from what was synthesized shows up here.
        EXPECT_EQ(clip->length, static_cast<double>(clip->samples.get().size()) / clip->sample_rate)
            << clip->name;
    }
}

TEST_F(ClassroomSoundsTest, EverySampleIsFiniteAndWithinFullScale) {
    for (const ClipPtr& clip : clips) {
        SCOPED_TRACE(clip->name);
        for (const float x : clip->samples.get()) {
            ASSERT_TRUE(std::isfinite(x));
            ASSERT_LE(std::abs(x), 1.0f);
        }
    }
}

TEST_F(ClassroomSoundsTest, EveryClipIsAudible) {
    constexpr double kFloor = 0.02; // RMS, of full scale: about -34 dB
    for (const ClipPtr& clip : clips) {
        // The RMS is taken over the whole clip, so long silent stretches count against the floor
        // as much as a low level does.
        EXPECT_GT(scenes::rms_of(clip->samples.get()), kFloor) << clip->name;
    }
}

TEST_F(ClassroomSoundsTest, OneShotsStartAndEndSilentAndLoopsMeetThemselvesWithoutAClick) {
    constexpr float kLargestSeamStep = 0.05f; // of full scale
    const auto& expected = expected_clips();
    ASSERT_EQ(clips.size(), expected.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(clips[i]->name);
        const Samples& s = clips[i]->samples.get();
        ASSERT_FALSE(s.empty());
        if (expected[i].kind == Kind::OneShot) {
            EXPECT_EQ(s.front(), 0.0f);
            EXPECT_EQ(s.back(), 0.0f);
        } else {
            // When a loop repeats, its last sample is followed directly by its first, so the
            // difference between the two is the step heard at the seam.
            EXPECT_LE(std::abs(s.front() - s.back()), kLargestSeamStep);
        }
    }
}

TEST_F(ClassroomSoundsTest, EachQuestionsMotifIsHigherThanTheLast) {
    for (std::size_t i = 1; i < sounds.problem.size(); ++i) {
        // Crossing counts can stand for pitch here because the problem clips share one nominal
        // length (0.8 s) and one sample rate. The comparison is strict, so two equal motifs fail.
        EXPECT_GT(zero_crossings(sounds.problem[i]->samples.get()),
                  zero_crossings(sounds.problem[i - 1]->samples.get()))
            << sounds.problem[i]->name;
    }
}

TEST_F(ClassroomSoundsTest, IsBuiltOnceAndSharedByEveryCaller) {
    EXPECT_EQ(&scenes::classroom_sounds(), &sounds);
    EXPECT_EQ(scenes::classroom_sounds().start_music, sounds.start_music);
    // Sized before the threads start and never resized; each thread writes only its own slot, so
    // no lock is needed.
    std::vector<const ClassroomSounds*> seen(8, nullptr);
    std::vector<std::thread> callers;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        callers.emplace_back([&seen, i] { seen[i] = &scenes::classroom_sounds(); });
    }
    // The slots may be read only after their writers have been joined.
    for (std::thread& t : callers) {
        t.join();
    }
    for (const ClassroomSounds* p : seen) {
        EXPECT_EQ(p, &sounds);
    }
}

TEST(ClipLengths, EveryClipKeepsToTheSampleTheLengthTheGameIsTimedBy) {
    // The engine times a sound by its clip's length (its samples over its rate), and every
    // journal's times follow from it: whatever rate a clip is made at, its length is exactly the
    // one it had when every clip was made at 22 050 Hz, this many samples of it.
    struct Row {
        const char* name;
        std::size_t frames_at_22050;
    };
    // The counts are written out rather than derived from seconds, which fixes the rounding too:
    // 0.25 s would be 5512.5 samples, and the ruler slap is held to 5513.
    static constexpr Row kRows[] = {
        {"start-music", 176400}, {"school-music", 176400}, {"quiz-music", 176400},
        {"ui-start", 3308},      {"ui-menu", 3308},        {"show-answers", 11025},
        {"problem-1", 17640},    {"problem-2", 17640},     {"problem-3", 17640},
        {"problem-4", 17640},    {"problem-5", 17640},     {"problem-6", 17640},
        {"problem-7", 17640},    {"cinematic-1", 33075},   {"cinematic-2", 33075},
        {"cinematic-3", 33075},  {"cinematic-4", 33075},   {"cinematic-5", 33075},
        {"cinematic-6", 33075},  {"cinematic-7", 33075},   {"wrong-answer", 13230},
        {"laugh-1", 33075},      {"laugh-2", 33075},       {"dab-1", 66150},
        {"dab-2", 66150},        {"dab-3", 66150},         {"dab-4", 66150},
        {"dab-5", 66150},        {"dab-6", 66150},         {"praise-1", 26460},
        {"praise-2", 26460},     {"praise-3", 26460},      {"final-win", 55125},
        {"ruler-slap", 5513},    {"sweep", 17640},         {"throw", 11025},
        {"ruler-hit", 4410},     {"fail", 17640},          {"comment-1", 22050},
        {"comment-2", 22050},    {"ida-tune", 220500},     {"ida-scream", 39690},
        {"mopwick-tune", 220500}, {"mopwick-scream", 44100}, {"gristlepot-tune", 189000},
        {"gristlepot-scream", 48510}, {"rewards-music", 165375}, {"gentle-chime", 33075},
    };
    // A fresh build, not the shared set, whose samples other tests may already have made: the
    // first length check below has to come before synthesis.
    std::vector<ClipPtr> clips = scenes::build_classroom_sounds().all();
    for (const scenes::CharacterAssets& c : scenes::build_characters()) {
        clips.push_back(c.tune);
        clips.push_back(c.scream);
    }
    clips.push_back(scenes::rewards_music());
    clips.push_back(scenes::gentle_chime());
    // With equal counts, and each differently named row found below, no clip can be left without a
    // row. A new clip therefore needs its length recorded in the table.
    ASSERT_EQ(clips.size(), std::size(kRows));
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Looked up by name, so the order in which the lists were joined does not matter.
        const auto it = std::find_if(clips.begin(), clips.end(),
                                     [&](const ClipPtr& c) { return c->name == row.name; });
        ASSERT_NE(it, clips.end());
        const double promised = static_cast<double>(row.frames_at_22050) / kSynthRate;
        EXPECT_EQ((*it)->length, promised) << "before its samples are made";
        const Samples& made = (*it)->samples.get();
        // A clip at another rate has a different number of samples, but count over rate must give
        // exactly the same double as the count at 22050 Hz.
        EXPECT_EQ(static_cast<double>(made.size()) / (*it)->sample_rate, promised)
            << made.size() << " samples at " << (*it)->sample_rate << " Hz";
        EXPECT_EQ((*it)->length, promised) << "after";
    }
}

TEST(OnDemandSounds, ABuildMakesNoSamplesYetKnowsEveryLength) {
    // A headless run builds every scene and never plays a sample: building the sets must not
    // synthesize anything, and each clip's length must still be its final sample count's.
    std::vector<ClipPtr> clips = scenes::build_classroom_sounds().all();
    for (const scenes::CharacterAssets& c : scenes::build_characters()) {
        clips.push_back(c.tune);
        clips.push_back(c.scream);
    }
    for (const ClipPtr& clip : clips) {
        SCOPED_TRACE(clip->name);
        // ready() reports samples without making them, so it has to be asked before get() is
        // called on the clip. any() below must still say that there is sound to come.
        EXPECT_EQ(clip->samples.ready(), nullptr) << "synthesized while the scene was built";
        EXPECT_TRUE(clip->samples.any());
        EXPECT_GT(clip->length, 0.0);
    }
    // Made afterwards, each has exactly the samples its length promised.
    clips.push_back(scenes::rewards_music());
    for (const ClipPtr& clip : clips) {
        SCOPED_TRACE(clip->name);
        const Samples& made = clip->samples.get();
        // frame_count() is what the clip declared without its samples; a change to a synthesis
        // that alters its length has to change the declared figure as well.
        EXPECT_EQ(made.size(), clip->frame_count())
            << "declare " << made.size() << " samples (" << static_cast<double>(made.size()) / kRate
            << " s) beside its synthesis";
        EXPECT_EQ(clip->length, static_cast<double>(made.size()) / clip->sample_rate);
        EXPECT_NE(clip->samples.ready(), nullptr);
    }
}

TEST_F(ClassroomSoundsTest, ABuildSoundsTheSameEveryTime) {
    const ClassroomSounds fresh = scenes::build_classroom_sounds();
    const std::vector<ClipPtr> again = fresh.all();
    ASSERT_EQ(again.size(), clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) {
        // The pointers must differ, or the next line would compare a clip with itself. Equal
        // samples then show that synthesis, noise included, depends on nothing that changes
        // between builds.
        EXPECT_NE(again[i], clips[i]) << "a fresh build makes fresh clips";
        EXPECT_EQ(again[i]->samples.get(), clips[i]->samples.get()) << clips[i]->name;
    }
}

} // namespace
