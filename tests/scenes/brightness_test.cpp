// The clips whose brightness is the point of them (the screams, the cymbals, the slap's crack)
// carry real content above 10 kHz and up to 16 kHz, rolled off above it; the rest of a scream's
// sound is where it was. Measured as the share of each clip's energy in a band, over its whole
// length, Hann-windowed frames of about 46 ms.

#include "scenes/audio_synth.hpp"
#include "scenes/characters.hpp"
#include "scenes/classroom_sounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

namespace {

using scenes::ClipPtr;
using scenes::Samples;

void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(a[i], a[j]);
        }
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> turn(std::cos(angle), std::sin(angle));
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

/// Energy of `s` at `rate` between `low` and `high` Hz, as a share of all of it.
double share_between(const Samples& s, int rate, double low, double high) {
    const std::size_t frame = rate > 30000 ? 2048 : 1024;
    const double bin_hz = static_cast<double>(rate) / static_cast<double>(frame);
    double in_band = 0;
    double all = 0;
    for (std::size_t at = 0; at + frame <= s.size(); at += frame / 2) {
        std::vector<std::complex<double>> bins(frame);
        for (std::size_t i = 0; i < frame; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                  static_cast<double>(frame - 1));
            bins[i] = w * s[at + i];
        }
        fft(bins);
        for (std::size_t k = 1; k < frame / 2; ++k) {
            const double hz = static_cast<double>(k) * bin_hz;
            const double e = std::norm(bins[k]);
            all += e;
            in_band += hz >= low && hz < high ? e : 0.0;
        }
    }
    return all > 0 ? in_band / all : 0.0;
}

double db(double share) { return 10 * std::log10(share); }

TEST(Brightness, ScreamsCymbalsAndTheCrackReachUpTo16KHz) {
    // A scream or a crack is bright through and through; in a tune only the cymbals are, so
    // less of its energy lies up there.
    struct Row {
        ClipPtr clip;
        double above_10k_db; ///< share of the energy above 10 kHz, at least
        double air_db;       ///< share between 12 and 16 kHz, at least
    };
    constexpr double kScream = -25.0;
    constexpr double kScreamAir = -30.0;
    constexpr double kTune = -32.0;
    constexpr double kTuneAir = -36.0;
    const auto& sounds = scenes::classroom_sounds();
    std::vector<Row> rows;
    for (const scenes::CharacterAssets& c : scenes::characters()) {
        rows.push_back({c.scream, kScream, kScreamAir});
    }
    rows.push_back({sounds.ruler_slap, kScream, kScreamAir});
    rows.push_back({sounds.final_win, kScream, kScreamAir});
    rows.push_back({sounds.start_music, kTune, kTuneAir});
    for (const ClipPtr& dance : sounds.dab) {
        rows.push_back({dance, kTune, kTuneAir});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.clip->name);
        const Samples& s = row.clip->samples.get();
        const int rate = row.clip->sample_rate;
        EXPECT_GE(db(share_between(s, rate, 10000, 1e9)), row.above_10k_db);
        const double air = share_between(s, rate, 12000, 16000);
        EXPECT_GE(db(air), row.air_db);
        EXPECT_LT(db(share_between(s, rate, 19000, 1e9)), db(air) - 15.0)
            << "rolled off above 16 kHz";
    }
}

} // namespace
