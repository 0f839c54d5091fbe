// The window's look-ahead limiter on its own: under the ceiling it only delays; a peak coming
// is met by a gain that ramps down over the look-ahead (no sample over the ceiling, true peak
// included, and no step in the gain), then recovers with its release time.

#include "app/sound/limiter.hpp"
#include "scenes/audio_synth.hpp"
#include "scenes/loudness.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int kRate = 48000;

std::vector<float> run(window::Limiter& limiter, const std::vector<float>& in,
                       std::vector<float>* gains = nullptr) {
    std::vector<float> out;
    out.reserve(in.size());
    for (const float x : in) {
        out.push_back(limiter.process(x));
        if (gains != nullptr) {
            gains->push_back(limiter.gain());
        }
    }
    return out;
}

double db(double ratio) { return 20 * std::log10(ratio); }

TEST(WindowLimiter, UnderTheCeilingItOnlyDelays) {
    window::Limiter limiter(kRate);
    std::vector<float> in = scenes::tone(scenes::Wave::Square, 300.0, 0.2, kRate);
    scenes::scale(in, 0.5f); // a band-limited square: its overshoot stays well under -1 dBTP
    const std::vector<float> out = run(limiter, in);
    const std::size_t delay = limiter.latency();
    EXPECT_NEAR(static_cast<double>(delay) / kRate, 0.001, 0.0003) << "about a millisecond";
    for (std::size_t i = 0; i + delay < in.size(); ++i) {
        ASSERT_EQ(out[i + delay], in[i]) << "sample " << i;
    }
}

TEST(WindowLimiter, MeetsABurstAtTheCeilingWithARampNotAStep) {
    // Quiet, then a burst 12 dB over full scale, then quiet again.
    std::vector<float> in = scenes::tone(scenes::Wave::Saw, 220.0, 0.6, kRate);
    for (std::size_t i = 0; i < in.size(); ++i) {
        const bool burst = i >= kRate / 5 && i < 2 * kRate / 5;
        in[i] *= burst ? 4.0f : 0.2f;
    }
    window::Limiter limiter(kRate);
    std::vector<float> gains;
    const std::vector<float> out = run(limiter, in, &gains);

    const scenes::Loudness heard = scenes::measure_loudness(out, kRate);
    EXPECT_LE(heard.true_peak, -1.0);
    EXPECT_GT(heard.true_peak, -2.0) << "limited to the ceiling, not far below it";

    // The gain is a ramp: from 1 to the burst's need within the attack, never a step.
    float biggest_step = 0;
    for (std::size_t i = 1; i < gains.size(); ++i) {
        biggest_step = std::max(biggest_step, gains[i - 1] - gains[i]);
    }
    const auto attack = static_cast<float>(0.001 * kRate);
    EXPECT_LE(biggest_step, 1.0f / attack + 1e-4f);

    // It starts to fall only just before the burst comes out of the delay.
    const std::size_t burst_out = kRate / 5 + limiter.latency();
    std::size_t first_fall = 0;
    while (first_fall < gains.size() && gains[first_fall] == 1.0f) {
        ++first_fall;
    }
    EXPECT_GE(first_fall + static_cast<std::size_t>(attack) + 2, burst_out);
    EXPECT_LE(first_fall, burst_out);
}

TEST(WindowLimiter, RecoversWithItsReleaseTime) {
    // A burst that wants 12 dB off, then silence: after one release time the gain has come back
    // about 63 % of the way (in its linear scale), after five nearly all of it.
    std::vector<float> in(kRate, 0.0f);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kRate / 10); ++i) {
        in[i] = 3.56f; // 0.89 (-1 dB) times 4
    }
    window::Limiter limiter(kRate, {-1.0, 0.001, 0.1});
    std::vector<float> gains;
    run(limiter, in, &gains);
    const std::size_t end = kRate / 10 + limiter.latency();
    EXPECT_NEAR(db(gains[end - 200]), -12.2, 0.3) << "steady under the burst";
    // The lowest point is at the burst's edge, whose step overshoots between the samples.
    std::size_t lowest = end - 200;
    for (std::size_t i = lowest; i < end + 200; ++i) {
        lowest = gains[i] < gains[lowest] ? i : lowest;
    }
    const float low = gains[lowest];
    const float after_one = gains[lowest + kRate / 10];
    EXPECT_NEAR((after_one - low) / (1.0f - low), 1.0 - std::exp(-1.0), 0.05);
    EXPECT_GT(gains[end + kRate / 2], 0.99f);
}

TEST(WindowLimiter, TurnsWhatIsNotANumberIntoSilence) {
    window::Limiter limiter(kRate);
    std::vector<float> in(1000, 0.5f);
    in[300] = std::numeric_limits<float>::quiet_NaN();
    in[301] = std::numeric_limits<float>::infinity();
    const std::vector<float> out = run(limiter, in);
    for (const float y : out) {
        ASSERT_TRUE(std::isfinite(y));
    }
    EXPECT_EQ(out[300 + limiter.latency()], 0.0f);
    EXPECT_EQ(out[900], 0.5f) << "and the rest goes on as before";
}

} // namespace
