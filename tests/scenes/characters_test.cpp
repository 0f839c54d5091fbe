// The jump scare's screams are throats, not sirens or kettles: their level shakes in the band
// the ear hears as roughness, and there is noise between their harmonics (jitter smears them,
// a growl sits under them, breath runs through the mouth), yet each is still a voice, not hiss.
//
// Two measures over the body of each scream (0.3 s to 1.5 s):
// - envelope roughness: the level's fluctuation between 20 and 150 Hz (the rate the ear hears as
//   rough), as a fraction of the level. A clean siren reads about 0.02; 0.05 is already audibly
//   rough; past 0.4 the scream would be chopped to pieces.
// - spectral flatness between 300 Hz and 8 kHz: geometric over arithmetic mean of the power, 0
//   for pure lines and 1 for white noise. A clean siren reads about 0.03; a rough voice 0.05 to
//   0.1; past 0.3 the harmonics would be lost in noise.

#include "scenes/characters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using Samples = std::vector<float>;

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= turn;
            }
        }
    }
}

struct Span {
    std::size_t begin, end;
};

Span body(const Samples& s, int rate) {
    return {static_cast<std::size_t>(0.3 * rate),
            std::min(s.size(), static_cast<std::size_t>(1.5 * rate))};
}

double spectral_flatness(const Samples& s, int rate) {
    // 2048 samples at 22 050 Hz: about 93 ms a frame, at whatever rate the scream is made.
    const std::size_t kFrame = rate > 22050 ? 4096 : 2048;
    const auto frame = static_cast<double>(kFrame);
    const Span b = body(s, rate);
    const auto lo = static_cast<std::size_t>(300.0 * frame / rate);
    const auto hi = static_cast<std::size_t>(8000.0 * frame / rate);
    double total = 0;
    int frames = 0;
    for (std::size_t at = b.begin; at + kFrame <= b.end; at += kFrame / 2) {
        std::vector<std::complex<double>> bins(kFrame);
        for (std::size_t i = 0; i < kFrame; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (frame - 1));
            bins[i] = w * s[at + i];
        }
        fft(bins);
        double log_sum = 0, sum = 0;
        for (std::size_t k = lo; k < hi; ++k) {
            const double p = std::norm(bins[k]) + 1e-20;
            log_sum += std::log(p);
            sum += p;
        }
        const auto n = static_cast<double>(hi - lo);
        total += std::exp(log_sum / n) / (sum / n);
        ++frames;
    }
    return total / frames;
}

double envelope_roughness(const Samples& s, int rate) {
    // The level every 2 ms; its fluctuation between 20 and 150 Hz is the difference of a short
    // and a long moving average.
    const auto hop = static_cast<std::size_t>(rate / 500);
    const Span b = body(s, rate);
    std::vector<double> level;
    for (std::size_t at = b.begin; at + hop <= b.end; at += hop) {
        double sum = 0;
        for (std::size_t i = 0; i < hop; ++i) {
            sum += static_cast<double>(s[at + i]) * s[at + i];
        }
        level.push_back(std::sqrt(sum / static_cast<double>(hop)));
    }
    const auto average = [&](std::size_t i, std::size_t width) {
        double sum = 0;
        for (std::size_t k = i - width / 2; k <= i + width / 2; ++k) {
            sum += level[k];
        }
        return sum / static_cast<double>(width / 2 * 2 + 1);
    };
    constexpr std::size_t kShort = 3;  // 6 ms: keeps what is under 150 Hz
    constexpr std::size_t kLong = 25;  // 50 ms: keeps what is under 20 Hz
    double fluctuation = 0, mean = 0;
    std::size_t n = 0;
    for (std::size_t i = kLong / 2; i + kLong / 2 < level.size(); ++i) {
        const double slow = average(i, kLong);
        const double d = average(i, kShort) - slow;
        fluctuation += d * d;
        mean += slow;
        ++n;
    }
    return std::sqrt(fluctuation / static_cast<double>(n)) / (mean / static_cast<double>(n));
}

TEST(Screams, AreRoughThroatsNotCleanSirens) {
    for (const scenes::CharacterAssets& c : scenes::characters()) {
        SCOPED_TRACE(c.scream->name);
        const Samples& s = c.scream->samples.get();
        const int rate = c.scream->sample_rate;
        const double roughness = envelope_roughness(s, rate);
        EXPECT_GE(roughness, 0.05);
        EXPECT_LE(roughness, 0.4);
        const double flatness = spectral_flatness(s, rate);
        EXPECT_GE(flatness, 0.045) << flatness;
        EXPECT_LE(flatness, 0.3) << flatness;
    }
}

} // namespace
