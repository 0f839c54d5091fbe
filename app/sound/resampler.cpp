#include "app/sound/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace window {

namespace {

/// The passband's edge, as a fraction of the lower of the two rates: a little under its half,
/// so the transition band ends at the half rate and nothing above it comes through.
constexpr double kCutoff = 0.43;
/// Kaiser window shape: about 70 dB down in the stopband with kTaps taps.
constexpr double kKaiserBeta = 7.0;
/// The widest kernel a clip far above the device's rate gets.
constexpr int kMaxTaps = 128;


} // namespace

double bessel_i0(double x) {
    double sum = 1.0;
    double term = 1.0;
    const double quarter = x * x / 4.0;
    for (int k = 1; k < 50; ++k) {
        term *= quarter / (static_cast<double>(k) * k);
        sum += term;
        if (term < sum * 1e-17) {
            break;
        }
    }
    return sum;
}

Resampler::Resampler(int source_rate, int device_rate)
    : source_rate_(std::max(source_rate, 1)), device_rate_(std::max(device_rate, 1)) {
    // Cutoff in cycles per clip sample; when the device is slower the kernel must stop the
    // clip's content above the device's half rate, and grows to keep the same steepness.
    const double ratio =
        std::min(1.0, static_cast<double>(device_rate_) / static_cast<double>(source_rate_));
    const double cutoff = kCutoff * ratio;
    taps_ = std::min(kMaxTaps, 2 * static_cast<int>(std::ceil(kTaps / 2 / ratio)));
    const int half = taps_ / 2;
    const double window_half = static_cast<double>(half); // the window reaches zero past the last tap
    const double norm = bessel_i0(kKaiserBeta);
    table_.assign(static_cast<std::size_t>((kPhases + 1) * taps_), 0.0f);
    std::vector<double> c(static_cast<std::size_t>(taps_));
    for (int p = 0; p <= kPhases; ++p) {
        const double fraction = static_cast<double>(p) / kPhases;
        float* row = table_.data() + static_cast<std::ptrdiff_t>(p) * taps_;
        double sum = 0.0;
        for (int k = 0; k < taps_; ++k) {
            // Tap k holds the sample at index - (half - 1) + k; t is its distance in samples
            // from the point read.
            const double t = static_cast<double>(k - (half - 1)) - fraction;
            const double x = 2.0 * cutoff * t;
            const double sinc = t == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            const double r = t / window_half;
            const double w = std::abs(r) >= 1.0 ? 0.0 : bessel_i0(kKaiserBeta * std::sqrt(1.0 - r * r)) / norm;
            c[static_cast<std::size_t>(k)] = sinc * w;
            sum += c[static_cast<std::size_t>(k)];
        }
        for (int k = 0; k < taps_; ++k) {
            // Each phase passes a constant unchanged: no ripple at the sample rate.
            row[k] = static_cast<float>(c[static_cast<std::size_t>(k)] / sum);
        }
    }
}

float Resampler::read(const float* window, double fraction) const {
    const double scaled = fraction * kPhases;
    const auto p = std::min(static_cast<int>(scaled), kPhases - 1);
    const auto blend = static_cast<float>(scaled - p);
    const float* a = table_.data() + static_cast<std::ptrdiff_t>(p) * taps_;
    const float* b = a + taps_;
    float sa = 0.0f;
    float sb = 0.0f;
    for (int k = 0; k < taps_; ++k) {
        sa += window[k] * a[k];
        sb += window[k] * b[k];
    }
    return sa + (sb - sa) * blend;
}

} // namespace window
