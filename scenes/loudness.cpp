/*
 * Reads integrated loudness and true peak through libebur128 and turns them into a single gain for
 * a whole buffer. normalise_loudness() measures, compares the reading with loudness_target() and
 * the peak cap, then scales in place. Nothing is kept between calls: each measurement owns its
 * meter, which is released on return and on a throw alike.
 */
#include "scenes/loudness.hpp"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace scenes {

namespace {

// ebur128_destroy() wants the address of the pointer because it nulls it; here that is the
// parameter's own copy.
struct MeterDeleter {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

// Zero has no logarithm, so silence becomes minus infinity, which normalise_loudness() recognises
// with isfinite(). A linear 0.5 gives about -6 dB.
double to_db(double linear) { return linear > 0.0 ? 20.0 * std::log10(linear) : -HUGE_VAL; }

} // namespace

double loudness_target(SoundKind kind) {
    switch (kind) {
    case SoundKind::Music:
        return -23.0;
    case SoundKind::Stinger:
        return -18.0;
    case SoundKind::Effect:
    case SoundKind::Voice:
        return -20.0;
    case SoundKind::Scream:
        return -12.0;
    }
    return -23.0;
}

Loudness measure_loudness(std::span<const float> samples, int rate, int channels) {
    if (rate <= 0 || channels <= 0) {
        throw std::runtime_error("measure_loudness: the rate and the channel count must be positive");
    }
    const auto width = static_cast<std::size_t>(channels);
    Meter meter(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                             EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!meter) {
        throw std::runtime_error("measure_loudness: cannot set up the loudness meter");
    }
    // Whole frames only: 7 stereo samples make 3 frames and the last sample is ignored.
    const std::size_t frames = samples.size() / width;
    if (frames > 0 && ebur128_add_frames_float(meter.get(), samples.data(), frames) != EBUR128_SUCCESS) {
        throw std::runtime_error("measure_loudness: the meter refused the samples");
    }
    // At 8000 Hz a block is 3200 frames, so a 2000-frame click gets 1200 frames of silence.
    // Without them the meter has no complete block, and the click would read as silent and stay
    // unscaled.
    const auto block = static_cast<std::size_t>(std::ceil(kLoudnessBlock * rate));
    if (frames < block) {
        const std::vector<float> silence((block - frames) * width, 0.0f);
        ebur128_add_frames_float(meter.get(), silence.data(), block - frames);
    }
    Loudness out;
    double lufs = 0.0;
    if (ebur128_loudness_global(meter.get(), &lufs) == EBUR128_SUCCESS && std::isfinite(lufs)) {
        out.lufs = lufs;
    }
    double peak = 0.0;
    for (unsigned c = 0; c < static_cast<unsigned>(channels); ++c) {
        double p = 0.0;
        if (ebur128_true_peak(meter.get(), c, &p) == EBUR128_SUCCESS) {
            peak = std::max(peak, p);
        }
    }
    out.true_peak = to_db(peak);
    return out;
}

double normalise_loudness(std::vector<float>& samples, SoundKind kind, int rate) {
    // Must come before measuring: one NaN would spoil the meter's running sums and with them the
    // gain for the whole clip.
    for (float& s : samples) {
        if (!std::isfinite(s)) {
            s = 0.0f;
        }
    }
    const Loudness now = measure_loudness(samples, rate);
    if (!std::isfinite(now.lufs) || !std::isfinite(now.true_peak)) {
        return 0.0; // silence (or as good as): nothing to set
    }
    // The smaller gain wins. An Effect at -30 LUFS with a peak of -6 dBTP wants +10 dB but has
    // room for +5, so it gets +5, a factor of about 1.78.
    const double gain_db = std::min(loudness_target(kind) - now.lufs, kClipPeakCap - now.true_peak);
    const auto gain = static_cast<float>(std::pow(10.0, gain_db / 20.0));
    for (float& s : samples) {
        s *= gain;
    }
    return gain_db;
}

} // namespace scenes
