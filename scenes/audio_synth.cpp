/*
 * Builds sounds as buffers of float samples and wraps them as audio clips. Oscillators and noise
 * create a buffer, envelopes, filters and saturation rework it in place, and overlay, mix and
 * concat join several into one. Contours describe values that change over time, such as pitch,
 * cutoff or gain, and the sample loops read them through a forward-moving walk. Buffers carry no
 * sample rate of their own, so each stage working on one must be given the same rate. Intermediate
 * levels may pass 1; make_clip limits them at the end.
 */
#include "scenes/audio_synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

namespace scenes {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
/// Lowest and highest filter cutoff, the top as a fraction of the rate (just under Nyquist).
constexpr double kMinCutoff = 10.0;       // Hz
// The margin below one half matters to run_filter, whose tangent has its pole there; at 0.49 it is
// tan(0.49 * pi), about 31.8.
constexpr double kMaxCutoffOfRate = 0.49; // fraction of the sample rate
constexpr double kMinQ = 0.05; // resonance, no unit
/// A moving cutoff is re-read this often: under a millisecond, far below what the ear follows.
constexpr std::size_t kControlInterval = 16; // samples

/// Band-limiting correction around a unit step at phase 0 (polyBLEP); `dt` is the phase step.
double poly_blep(double t, double dt) {
    // `t` is the phase in [0, 1). Just after the step the correction climbs from -1 to 0 over one
    // sample: with dt = 0.1 and t = 0.05, t becomes 0.5 and the result is -0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    // The mirror case in the last sample before the step, climbing from 0 towards 1: with dt = 0.1
    // and t = 0.95, t becomes -0.5 and the result is 0.25.
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

/// One period of sine, read with linear interpolation: within 1e-6 of std::sin and many times
/// cheaper. The phase stays a double, so frequencies are exact.
constexpr std::size_t kSineTableSize = 4096;

// The table has one entry more than its size so that interpolation from the last cell, 4095, can
// read its right neighbour without a wrap. It is filled on the first call and shared afterwards.
const std::array<float, kSineTableSize + 1>& sine_table() {
    static const auto table = [] {
        std::array<float, kSineTableSize + 1> t{};
        for (std::size_t i = 0; i <= kSineTableSize; ++i) {
            t[i] = static_cast<float>(
                std::sin(kTwoPi * static_cast<double>(i) / static_cast<double>(kSineTableSize)));
        }
        return t;
    }();
    return table;
}

// Gives the value of one wave at a phase that must lie in [0, 1); a phase of 1 would make the sine
// branch read past its table. `dt` sets the width of the corrected edges and matters just to the
// square and the saw.
template <Wave W>
double wave_at(double phase, double dt, const float* sine) {
    if constexpr (W == Wave::Sine) {
        const double x = phase * static_cast<double>(kSineTableSize);
        const auto i = static_cast<std::size_t>(x);
        const double frac = x - static_cast<double>(i);
        return sine[i] + (sine[i + 1] - sine[i]) * frac;
    } else if constexpr (W == Wave::Square) {
        double half = phase + 0.5;
        if (half >= 1.0) {
            half -= 1.0;
        }
        // The square rises at phase 0 and falls at phase 0.5. `half` is the phase seen from the
        // falling edge, so the same correction is added for the rise and subtracted for the fall.
        return (phase < 0.5 ? 1.0 : -1.0) + poly_blep(phase, dt) - poly_blep(half, dt);
    } else if constexpr (W == Wave::Triangle) {
        double shifted = phase + 0.25; // so the triangle starts at 0 rising, like the sine
        if (shifted >= 1.0) {
            shifted -= 1.0;
        }
        // Phase 0 gives 1 - 4 * 0.25 = 0, phase 0.25 gives 1 and phase 0.75 gives -1. The wave has
        // corners but no jumps, so it takes no step correction.
        return 1.0 - 4.0 * std::abs(shifted - 0.5);
    } else {
        // The saw climbs from -1 to 1 and drops at the wrap, hence the minus sign on the
        // correction.
        return 2.0 * phase - 1.0 - poly_blep(phase, dt);
    }
}

template <Wave W, class FrequencyAt>
void oscillate_into(Samples& out, int rate, FrequencyAt& frequency_at) {
    const float* sine = sine_table().data();
    const double inverse_rate = 1.0 / rate;
    // The phase is accumulated step by step instead of being computed from the index, so the wave
    // stays continuous when the frequency changes between samples.
    double phase = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Past half the rate a tone only aliases; a step of at most half a period also keeps
        // the wrap below to one subtraction.
        const double step = std::clamp(frequency_at(i) * inverse_rate, -0.5, 0.5);
        // A negative frequency runs the phase backwards, but the edge width has to be positive,
        // hence the absolute value. The floor covers a frequency of 0.
        out[i] = static_cast<float>(wave_at<W>(phase, std::max(std::abs(step), 1e-9), sine));
        phase += step;
        if (phase >= 1.0) {
            phase -= 1.0;
        } else if (phase < 0.0) {
            phase += 1.0;
            if (phase >= 1.0) { // a tiny negative phase rounds up to exactly 1
                phase = 0.0;
            }
        }
    }
}

/// `count` samples of `wave` whose frequency at sample i is `frequency_at(i)`, called in order.
template <class FrequencyAt>
Samples oscillate(Wave wave, std::size_t count, int rate, FrequencyAt frequency_at) {
    // The wave is selected once, outside the loop, so the per-sample code contains no switch.
    Samples out(count);
    switch (wave) {
    case Wave::Sine:
        oscillate_into<Wave::Sine>(out, rate, frequency_at);
        break;
    case Wave::Square:
        oscillate_into<Wave::Square>(out, rate, frequency_at);
        break;
    case Wave::Triangle:
        oscillate_into<Wave::Triangle>(out, rate, frequency_at);
        break;
    case Wave::Saw:
        oscillate_into<Wave::Saw>(out, rate, frequency_at);
        break;
    }
    return out;
}

/// Reads a contour at times that only move forward, keeping the current segment instead of
/// searching for it at every sample.
class ContourWalk {
public:
    // Holds a reference to the contour's points, so the contour must outlive the walk.
    explicit ContourWalk(const Contour& contour) : points_(contour.points()) { enter(); }

    // Times must not decrease between calls: an earlier time does not step back but is computed
    // from the current segment's line. Code that needs a second pass over a contour has to make a
    // new walk.
    double at(double seconds) {
        if (seconds >= until_) {
            // The `<=` steps over points that share a time, so at a jump the last value given for
            // that time wins and the segment entered has a length above zero. For (0, 1), (1, 1),
            // (1, 5), reading at 1 gives 5.
            while (next_ < points_.size() && points_[next_].seconds <= seconds) {
                ++next_;
            }
            enter();
        }
        return base_ + slope_ * (seconds - from_);
    }

private:
    /// Takes up the segment that ends at points_[next_]: flat before the first point and
    /// after the last.
    void enter() {
        // A contour without points reads as 0 at every time; the infinite end keeps `at` from
        // coming back here.
        if (points_.empty()) {
            base_ = slope_ = from_ = 0.0;
            until_ = std::numeric_limits<double>::infinity();
            return;
        }
        if (next_ == 0 || next_ == points_.size()) {
            base_ = next_ == 0 ? points_.front().value : points_.back().value;
            slope_ = from_ = 0.0;
            until_ = next_ == 0 ? points_.front().seconds : std::numeric_limits<double>::infinity();
            return;
        }
        // Between (1 s, 200) and (3 s, 600) the slope is 200 per second, so reading at 2 s gives
        // 200 + 200 * (2 - 1) = 400.
        const Contour::Point& a = points_[next_ - 1];
        const Contour::Point& b = points_[next_];
        base_ = a.value;
        from_ = a.seconds;
        slope_ = (b.value - a.value) / (b.seconds - a.seconds); // b is strictly later than a
        until_ = b.seconds;
    }

    const std::vector<Contour::Point>& points_;
    std::size_t next_ = 0;
    double base_ = 0.0;
    double slope_ = 0.0;
    double from_ = 0.0;
    double until_ = 0.0; ///< the segment holds for times before this
};

Samples steady(Wave wave, double frequency_hz, std::size_t count, int rate) {
    return oscillate(wave, count, rate, [frequency_hz](std::size_t) { return frequency_hz; });
}

double seconds_of(std::size_t index, int rate) {
    return static_cast<double>(index) / rate;
}

} // namespace

std::size_t sample_count(double seconds, int rate) {
    // Written as a negation so that NaN fails too. Such lengths and a rate of 0 or less yield an
    // empty buffer instead of an error.
    if (!(seconds > 0.0) || !std::isfinite(seconds) || rate <= 0) {
        return 0;
    }
    return static_cast<std::size_t>(std::llround(seconds * rate));
}

std::size_t clip_frames(double seconds, int rate) {
    // At a multiple of the synthesis rate the length is rounded at the synthesis rate first, then
    // multiplied, so it is a whole number of synthesis samples. If the synthesis rate were 1000,
    // 0.0016 s at 2000 would give 2 * 2 = 4 frames, where rounding directly gives 3.
    if (rate > 0 && rate % kSynthRate == 0) {
        return sample_count(seconds, kSynthRate) * static_cast<std::size_t>(rate / kSynthRate);
    }
    return sample_count(seconds, rate);
}

// Cuts the end off a longer buffer and pads a shorter one with silence.
void fit(Samples& samples, std::size_t frames) { samples.resize(frames, 0.0f); }

// ---- contours ----------------------------------------------------------------------------------

Contour::Contour(double constant) : points_{{0.0, constant}} {}

Contour::Contour(std::initializer_list<Point> points) : Contour(std::vector<Point>(points)) {}

Contour::Contour(std::vector<Point> points) : points_(std::move(points)) {
    // Both `at` and ContourWalk rely on points in time order. The sort is stable so that two
    // points at one time, which describe a jump, keep the order they were given in.
    std::stable_sort(points_.begin(), points_.end(),
                     [](const Point& a, const Point& b) { return a.seconds < b.seconds; });
}

double Contour::at(double seconds) const {
    if (points_.empty()) {
        return 0.0;
    }
    if (seconds <= points_.front().seconds) {
        return points_.front().value;
    }
    if (seconds >= points_.back().seconds) {
        return points_.back().value;
    }
    // Finds the first point strictly later than `seconds`. The two end tests above ensure that it
    // exists and has a point before it. Unlike ContourWalk, this searches on each call and accepts
    // times in any order.
    const auto after = std::upper_bound(points_.begin(), points_.end(), seconds,
                                        [](double t, const Point& p) { return t < p.seconds; });
    const Point& b = *after;
    const Point& a = *(after - 1);
    const double span = b.seconds - a.seconds;
    if (span <= 0.0) {
        return b.value;
    }
    return a.value + (b.value - a.value) * (seconds - a.seconds) / span;
}

// ---- oscillators and noise --------------------------------------------------------------------

Samples tone(Wave wave, double frequency_hz, double seconds, int rate) {
    return steady(wave, frequency_hz, sample_count(seconds, rate), rate);
}

Samples tone_along(Wave wave, const Contour& frequency_hz, double seconds, int rate) {
    // A single point means a constant frequency, which needs no walk.
    if (frequency_hz.points().size() == 1) {
        return tone(wave, frequency_hz.points().front().value, seconds, rate);
    }
    ContourWalk walk(frequency_hz);
    return oscillate(wave, sample_count(seconds, rate), rate,
                     [&](std::size_t i) { return walk.at(seconds_of(i, rate)); });
}

Samples glide(Wave wave, double from_hz, double to_hz, double seconds, int rate) {
    // The glide works by ratios, which zero or negative ends cannot give; the negated tests reject
    // NaN as well.
    if (!(from_hz > 0.0) || !(to_hz > 0.0)) {
        throw std::invalid_argument("glide: both ends must be positive frequencies");
    }
    const std::size_t count = sample_count(seconds, rate);
    // Multiplying by the same ratio at each sample makes the pitch move evenly in musical
    // intervals. From 220 to 880 Hz in 4 samples the ratio is 4^(1/4), about 1.414, giving 220,
    // 311, 440 and 622; 880 itself would fall on the sample after the last.
    const double ratio =
        count > 0 ? std::pow(to_hz / from_hz, 1.0 / static_cast<double>(count)) : 1.0;
    double frequency = from_hz;
    return oscillate(wave, count, rate, [&](std::size_t) {
        // The value is kept before the step so that sample 0 sounds exactly at `from_hz`. This
        // depends on oscillate asking once per sample, in order.
        const double now = frequency;
        frequency *= ratio;
        return now;
    });
}

Samples noise(double seconds, std::uint32_t seed, int rate) {
    Samples out(sample_count(seconds, rate));
    std::uint32_t state = seed != 0 ? seed : 0x9E3779B9u; // xorshift never leaves 0
    for (float& sample : out) {
        // One xorshift round per sample. The sequence depends on the seed alone, so the same seed
        // gives the same noise, and altering a shift would change the sound of every seed.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The top 24 bits are exact in a float: [0, 2) in steps of 2^-23, moved to [-1, 1).
        sample = static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
    }
    return out;
}

namespace {

/// Random values in [-1, 1] every 1/rate_hz seconds, joined by straight lines: a wander.
Contour wander(double seconds, double rate_hz, std::uint32_t seed) {
    const double step = 1.0 / std::max(rate_hz, 1.0);
    // Two extra points let the wander reach past the end of the sound: 1 s at 4 per second has a
    // step of 0.25 s and 6 points, the last at 1.25 s.
    const auto points = static_cast<std::size_t>(std::ceil(seconds / step)) + 2;
    // With a rate of 1, a length in seconds is also a number of samples, so this yields exactly
    // one random value per point.
    const Samples values = noise(static_cast<double>(points), seed, 1);
    std::vector<Contour::Point> out;
    out.reserve(points);
    for (std::size_t i = 0; i < points; ++i) {
        out.push_back({static_cast<double>(i) * step, values[i]});
    }
    return Contour(std::move(out));
}

} // namespace

Samples rough_voice(const Contour& frequency_hz, double seconds, const Roughness& roughness,
                    int rate) {
    const Contour pitch_wander = wander(seconds, roughness.rate_hz, roughness.seed);
    // Another seed and a slightly faster rate keep the level from moving in step with the pitch.
    const Contour level_wander = wander(seconds, roughness.rate_hz * 1.3, roughness.seed + 7);
    ContourWalk base(frequency_hz);
    ContourWalk jitter(pitch_wander);
    const auto at = [&](std::size_t i) {
        const double t = seconds_of(i, rate);
        // Jitter is a fraction of the pitch: 0.02 around 200 Hz wanders between 196 and 204 Hz.
        return base.at(t) * (1.0 + roughness.jitter * jitter.at(t));
    };
    const std::size_t count = sample_count(seconds, rate);
    Samples buzz = oscillate(Wave::Saw, count, rate, at);
    if (roughness.subharmonic > 0.0) {
        // New walks are needed because the first oscillator has already moved `base` and `jitter`
        // to the end of the sound, and a walk cannot go back.
        ContourWalk base_low(frequency_hz);
        ContourWalk jitter_low(pitch_wander);
        // The same wander, so the growl stays locked an octave under the voice.
        const Samples growl = oscillate(Wave::Saw, count, rate, [&](std::size_t i) {
            const double t = seconds_of(i, rate);
            return 0.5 * base_low.at(t) * (1.0 + roughness.jitter * jitter_low.at(t));
        });
        overlay(buzz, growl, 0, static_cast<float>(roughness.subharmonic));
    }
    // Applied after the growl is added, so voice and growl swell together. The floor at 0 stops a
    // shimmer above 1 from turning the wave upside down.
    if (roughness.shimmer > 0.0) {
        ContourWalk level(level_wander);
        for (std::size_t i = 0; i < buzz.size(); ++i) {
            const double wobble = 1.0 + roughness.shimmer * level.at(seconds_of(i, rate));
            buzz[i] = static_cast<float>(buzz[i] * std::max(wobble, 0.0));
        }
    }
    return buzz;
}

void saturate(Samples& samples, double drive) {
    // Dividing by tanh(d) maps an input of 1 back to 1, so drive bends the curve without lowering
    // full scale: at drive 2, a sample of 0.5 becomes tanh(1) / tanh(2), about 0.79. The floor
    // keeps a drive of 0 from dividing by zero and leaves the curve practically straight.
    const double d = std::max(drive, 1e-6);
    const double norm = 1.0 / std::tanh(d);
    for (float& sample : samples) {
        sample = static_cast<float>(std::tanh(d * sample) * norm);
    }
}

// ---- envelopes ---------------------------------------------------------------------------------

void apply_adsr(Samples& samples, const Adsr& envelope, int rate) {
    const std::size_t count = samples.size();
    // The stages are limited to the buffer. In a buffer shorter than the attack, the ramp is
    // squeezed into the samples there are and the later stages are empty.
    const std::size_t attack_end = std::min(count, sample_count(envelope.attack, rate));
    const std::size_t decay_end =
        std::min(count, attack_end + sample_count(envelope.decay, rate));
    const double sustain = envelope.sustain;
    for (std::size_t i = 0; i < attack_end; ++i) {
        samples[i] = static_cast<float>(samples[i] * static_cast<double>(i) /
                                        static_cast<double>(attack_end));
    }
    // With a sustain of 0.6 and 4 decay samples the step is 0.1: the gains run 1, 0.9, 0.8, 0.7,
    // and the sustain loop carries on at 0.6.
    const double decay_step =
        decay_end > attack_end ? (1.0 - sustain) / static_cast<double>(decay_end - attack_end)
                               : 0.0;
    for (std::size_t i = attack_end; i < decay_end; ++i) {
        samples[i] = static_cast<float>(samples[i] *
                                        (1.0 - static_cast<double>(i - attack_end) * decay_step));
    }
    for (std::size_t i = decay_end; i < count; ++i) {
        samples[i] = static_cast<float>(samples[i] * sustain);
    }
    // The release runs over the last samples whatever stage they were in, counted back from
    // the last sample, which ends exactly silent.
    const double release = envelope.release * rate; // samples
    if (release > 0.0 && count > 0) {
        // The divisor stays the full release even when the buffer is shorter, so a release of 100
        // samples over a buffer of 50 starts at a gain of 0.49 instead of being squeezed. A
        // fractional release keeps its slope: 2.5 samples give 0, 0.4 and 0.8, counted from the
        // end.
        const std::size_t span = std::min(count, static_cast<std::size_t>(std::ceil(release)));
        for (std::size_t k = 0; k < span; ++k) {
            samples[count - 1 - k] =
                static_cast<float>(samples[count - 1 - k] * (static_cast<double>(k) / release));
        }
    }
}

void apply_decay(Samples& samples, double time_constant, int rate) {
    // A time constant of zero, below zero or NaN means instant decay, so the whole buffer is
    // silenced.
    if (!(time_constant > 0.0)) {
        std::fill(samples.begin(), samples.end(), 0.0f);
        return;
    }
    // The gain falls to 1/e, about 0.37, after each time constant. Multiplying by a fixed factor
    // per sample gives that curve with a single call to exp.
    const double step = std::exp(-1.0 / (time_constant * rate));
    double gain = 1.0;
    for (float& sample : samples) {
        sample = static_cast<float>(sample * gain);
        gain *= step;
    }
}

void apply_contour(Samples& samples, const Contour& gain, int rate) {
    ContourWalk walk(gain);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(samples[i] * walk.at(seconds_of(i, rate)));
    }
}

void fade(Samples& samples, double in, double out, int rate) {
    const std::size_t count = samples.size();
    // The two ramps are limited to the buffer separately and may overlap, in which case their
    // gains multiply. A fade-in of 4 samples uses 0, 0.25, 0.5 and 0.75, and the fifth sample is
    // left as it was.
    const std::size_t in_count = std::min(count, sample_count(in, rate));
    const std::size_t out_count = std::min(count, sample_count(out, rate));
    for (std::size_t i = 0; i < in_count; ++i) {
        samples[i] *= static_cast<float>(static_cast<double>(i) / static_cast<double>(in_count));
    }
    for (std::size_t k = 0; k < out_count; ++k) {
        // k counts back from the last sample, which ends exactly silent.
        samples[count - 1 - k] *=
            static_cast<float>(static_cast<double>(k) / static_cast<double>(out_count));
    }
}

// ---- filters -----------------------------------------------------------------------------------

namespace {

template <Filter Kind>
void run_filter(Samples& samples, const Contour& cutoff_hz, double q, int rate) {
    // `k` is the damping, the inverse of the resonance: a higher q rings more. The floor on q
    // limits it to 20.
    const double k = 1.0 / std::max(q, kMinQ);
    const bool moving = cutoff_hz.points().size() > 1;
    ContourWalk walk(cutoff_hz);
    double a1 = 0.0;
    double a2 = 0.0;
    double a3 = 0.0;
    // Derives the coefficients of a state-variable filter from a cutoff. The tangent makes up for
    // the frequency warping of the digital form, so the cutoff lands where it was asked for.
    // std::clamp needs its bounds in order, so the rate must be at least 21 samples per second.
    const auto set_cutoff = [&](double hz) {
        const double clamped = std::clamp(hz, kMinCutoff, kMaxCutoffOfRate * rate);
        const double g = std::tan(std::numbers::pi * clamped / rate);
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    };
    // For a fixed cutoff this is the one place the coefficients are set; the loop refreshes them
    // just for contours of several points.
    set_cutoff(walk.at(0.0));
    // The filter's memory. It is kept when the cutoff moves, which lets a sweep run on without
    // restarting the filter, and it begins at zero in each call, so filtering a sound in pieces
    // differs from filtering it whole.
    double ic1 = 0.0;
    double ic2 = 0.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (moving && i % kControlInterval == 0) {
            set_cutoff(walk.at(seconds_of(i, rate)));
        }
        const double v0 = samples[i];
        const double v3 = v0 - ic2;
        // `v1` is the band-pass and `v2` the low-pass output for this sample. The two updates
        // below then carry the integrators forward, and they need the old `ic1` and `ic2`, so they
        // must come after both outputs.
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        if constexpr (Kind == Filter::LowPass) {
            samples[i] = static_cast<float>(v2);
        } else if constexpr (Kind == Filter::BandPass) {
            // Scaling by the damping holds the gain at the centre frequency at 1 whatever the
            // resonance.
            samples[i] = static_cast<float>(k * v1);
        } else {
            // What remains of the input after taking away the band and low parts is the high-pass.
            samples[i] = static_cast<float>(v0 - k * v1 - v2);
        }
    }
}

} // namespace

void filter(Samples& samples, Filter kind, const Contour& cutoff_hz, double q, int rate) {
    switch (kind) {
    case Filter::LowPass:
        run_filter<Filter::LowPass>(samples, cutoff_hz, q, rate);
        break;
    case Filter::BandPass:
        run_filter<Filter::BandPass>(samples, cutoff_hz, q, rate);
        break;
    case Filter::HighPass:
        run_filter<Filter::HighPass>(samples, cutoff_hz, q, rate);
        break;
    }
}

// ---- combining ---------------------------------------------------------------------------------

void overlay(Samples& dst, std::span<const float> src, std::size_t at, float gain,
             Overflow overflow) {
    // `dst` keeps its length in both modes; an empty one has nowhere to write, and the wrap below
    // would take a remainder by zero.
    const std::size_t size = dst.size();
    if (size == 0) {
        return;
    }
    if (overflow == Overflow::Cut) {
        // Tested before the subtraction, because `size - at` is unsigned and would wrap to a huge
        // count.
        if (at >= size) {
            return;
        }
        const std::size_t count = std::min(src.size(), size - at);
        float* out = dst.data() + at;
        for (std::size_t i = 0; i < count; ++i) {
            out[i] += src[i] * gain;
        }
        return;
    }
    // In a buffer of 10, five samples placed at 8 land on 8, 9, 0, 1 and 2. A start past the end
    // is wrapped too, and a source longer than `dst` goes round again, adding to what it wrote
    // before.
    std::size_t j = at % size;
    for (const float sample : src) {
        dst[j] += sample * gain;
        if (++j == size) {
            j = 0;
        }
    }
}

Samples mix(std::initializer_list<std::span<const float>> layers) {
    std::size_t longest = 0;
    for (const auto& layer : layers) {
        longest = std::max(longest, layer.size());
    }
    Samples out(longest, 0.0f);
    for (const auto& layer : layers) {
        overlay(out, layer, 0);
    }
    // Scales down a sum that is too loud but leaves a quieter one alone: two layers that add up to
    // a peak of 1.6 are multiplied by 0.625, which keeps their balance.
    if (peak_of(out) > 1.0f) {
        normalise(out, 1.0f);
    }
    return out;
}

Samples concat(std::initializer_list<std::span<const float>> parts) {
    Samples out;
    std::size_t total = 0;
    for (const auto& part : parts) {
        total += part.size();
    }
    out.reserve(total);
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

void scale(Samples& samples, float gain) {
    for (float& sample : samples) {
        sample *= gain;
    }
}

void normalise(Samples& samples, float peak) {
    const float target = std::clamp(peak, 0.0f, 1.0f);
    float current = 0.0f;
    for (float& sample : samples) {
        // Bad samples are silenced before the peak is measured; an infinite one would otherwise
        // force the gain to 0.
        if (!std::isfinite(sample)) {
            sample = 0.0f;
        }
        current = std::max(current, std::abs(sample));
    }
    // Silence has no peak to divide by and stays as it is. Otherwise the buffer is brought up or
    // down to the target: a peak of 0.25 with a target of 0.5 doubles it.
    if (current == 0.0f) {
        return;
    }
    const float gain = target / current;
    for (float& sample : samples) {
        // The clamp only ever catches a rounding ulp over the target.
        sample = std::clamp(sample * gain, -target, target);
    }
}

float peak_of(std::span<const float> samples) {
    float peak = 0.0f;
    for (const float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

double rms_of(std::span<const float> samples) {
    if (samples.empty()) {
        return 0.0;
    }
    // Summed in double, since a float total would lose small squares in a long buffer.
    double sum = 0.0;
    for (const float sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// ---- notes -------------------------------------------------------------------------------------

double note_frequency(std::string_view name) {
    const auto bad = [name]() {
        return std::invalid_argument("not a note name: \"" + std::string(name) + "\"");
    };
    // A name is a capital letter A to G, an optional # or b, and one octave digit. The length is
    // checked first so that the first two characters can be read.
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G') {
        throw bad();
    }
    // Semitones above C of A, B, C, D, E, F, G.
    constexpr int kLetterSemitones[] = {9, 11, 0, 2, 4, 5, 7};
    int semitone = kLetterSemitones[name[0] - 'A'];
    std::size_t next = 1;
    if (name[next] == '#' || name[next] == 'b') {
        semitone += name[next] == '#' ? 1 : -1;
        ++next;
    }
    // The digit must be the last character. The length test comes first, so "A#" is refused before
    // the missing digit is read.
    if (next + 1 != name.size() || name[next] < '0' || name[next] > '9') {
        throw bad();
    }
    // "Bb3" is 11 - 1 = 10 semitones, note number 12 * 4 + 10 = 58, about 233.1 Hz. The octave
    // belongs to the letter, so "Cb4" is the same pitch as "B3".
    const int octave = name[next] - '0';
    const int midi = 12 * (octave + 1) + semitone; // A4 is 69
    return 440.0 * std::exp2((midi - 69) / 12.0);
}

Samples sequence(const std::vector<Note>& notes, const Voice& voice, double bpm, int rate) {
    if (!(bpm > 0.0)) {
        throw std::invalid_argument("sequence: tempo must be positive");
    }
    const double seconds_per_beat = 60.0 / bpm;
    // The total is needed before any sound is made, as the buffer has a fixed length; every note's
    // duration is checked on the way, NaN included.
    double total_beats = 0.0;
    for (const Note& note : notes) {
        if (!(note.beats >= 0.0)) {
            throw std::invalid_argument("sequence: a note cannot last negative beats");
        }
        total_beats += note.beats;
    }
    Samples out(sample_count(total_beats * seconds_per_beat, rate), 0.0f);
    const double transpose = std::exp2(voice.transpose / 12.0);
    const double gate = std::clamp(voice.gate, 0.0, 1.0);
    double beat = 0.0;
    for (const Note& note : notes) {
        // Start and end are both rounded from the running beat count, so rounding errors do not
        // add up: notes of 10.4 samples begin at 0, 10, 21 and 31, not at multiples of 10.
        const std::size_t start = sample_count(beat * seconds_per_beat, rate);
        beat += note.beats;
        const std::size_t end = sample_count(beat * seconds_per_beat, rate);
        // A rest takes its time because `beat` has already moved on. Skipped notes do not have
        // their pitch parsed, so a malformed name on a note of zero length raises no error.
        if (note.pitch == "-" || end <= start) {
            continue;
        }
        // The gate is the sounding share of the note's slot; the remainder is silence unless a
        // ring fills it.
        const double sounding = static_cast<double>(end - start) * gate;
        const auto count = static_cast<std::size_t>(std::llround(sounding));
        // A ring lengthens the note and its release alike: the release begins where it did
        // and fades over the longer span.
        const std::size_t ring = std::min(sample_count(voice.ring, rate), out.size());
        Adsr envelope = voice.envelope;
        envelope.release += static_cast<double>(ring) / rate;
        Samples part =
            steady(voice.wave, note_frequency(note.pitch) * transpose, count + ring, rate);
        apply_adsr(part, envelope, rate);
        // With a ring, the tail of the last notes wraps onto the start of the buffer, so the
        // sequence can loop without its ending being chopped off.
        overlay(out, part, start, voice.gain, ring > 0 ? Overflow::Wrap : Overflow::Cut);
    }
    return out;
}

// ---- clips -------------------------------------------------------------------------------------

std::shared_ptr<const platform::AudioClip> make_clip(std::string name, std::vector<float> samples,
                                                     int sample_rate) {
    if (sample_rate <= 0) {
        throw std::invalid_argument("make_clip: sample rate must be positive");
    }
    // Limits each sample separately, which flattens peaks above 1 instead of lowering the whole
    // sound; normalise first to keep the shape. Non-finite values are tested for because clamp
    // lets NaN through.
    for (float& sample : samples) {
        sample = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
    }
    return std::make_shared<const platform::AudioClip>(std::move(name), sample_rate,
                                                       std::move(samples));
}

std::shared_ptr<const platform::AudioClip>
on_demand_clip(std::string name, double seconds,
               std::function<std::shared_ptr<const platform::AudioClip>()> synthesize,
               int sample_rate) {
    if (sample_rate <= 0) {
        throw std::invalid_argument("on_demand_clip: sample rate must be positive");
    }
    // The frame count is fixed here, before anything is synthesised, so `synthesize` should
    // produce clip_frames(seconds, sample_rate) samples. Its result is dereferenced, so it must
    // not return null, and since the clip keeps the callable, whatever that refers to has to live
    // as long.
    return std::make_shared<const platform::AudioClip>(
        std::move(name), clip_frames(seconds, sample_rate), sample_rate,
        [make = std::move(synthesize)] { return make()->samples.shared(); });
}

} // namespace scenes
