#pragma once
// The last stage of the window's sound: a look-ahead peak limiter. The mix is delayed by a
// millisecond; in that time the limiter sees a peak coming and lowers its gain smoothly to meet
// it, so the peak passes at the ceiling and not a sample of it is clipped or bent. The gain then
// recovers over about a tenth of a second. Below the ceiling the signal passes unchanged, only
// delayed.
//
// Peaks are read between the samples too (four times oversampled), because a converter draws
// the curve through the samples and that curve overshoots them: the ceiling holds for the true
// peak, not just the samples' peak.
//
// How the gain is made, per sample: the gain each moment needs (ceiling over its true peak, at
// most 1), the lowest of those over the look-ahead, a release that lets it rise only slowly,
// and a moving average over the look-ahead that turns every drop into a ramp. Because each
// average holds only values at or below the need of the sample leaving the delay, that sample
// is never over the ceiling. Everything is allocated when the rate is set; process() allocates
// nothing.

#include <cstddef>
#include <vector>

namespace window {

struct LimiterSettings {
    double ceiling_db = -1.0; ///< dBTP the output's true peak stays under
    double attack = 0.001;    ///< seconds: the look-ahead, and the ramp down into a peak
    double release = 0.1;     ///< seconds: time constant of the recovery
};

class Limiter {
public:
    explicit Limiter(int rate = 48000, LimiterSettings settings = {});

    /// Forgets everything heard and takes a new rate.
    void reset(int rate);
    /// Takes one sample in, gives the sample of latency() samples ago out, limited.
    float process(float x);
    /// Samples between a sample going in and coming out.
    std::size_t latency() const { return lookahead_ - 1 + kDetectorHalf; }
    /// The gain applied to the sample just given out (1 when nothing is limited).
    float gain() const { return last_gain_; }

private:
    /// Taps either side of the point the detector reads between two samples.
    static constexpr std::size_t kDetectorHalf = 4;
    static constexpr int kOversample = 4;

    float true_peak_at_centre() const;

    LimiterSettings settings_;
    float ceiling_ = 1.0f;
    std::size_t lookahead_ = 1;
    double release_step_ = 0.0; ///< share of the distance to 1 made up each sample

    // The raw input, the last 2 * kDetectorHalf samples, for the detector.
    std::vector<float> recent_;
    std::size_t recent_at_ = 0;
    // The input waiting to go out, lookahead_ + kDetectorHalf samples.
    std::vector<float> delay_;
    std::size_t delay_at_ = 0;
    // Gains needed over the look-ahead, with a monotonic queue of their minimum.
    std::vector<float> need_;
    std::vector<std::size_t> queue_; ///< ring of indices into the stream, need rising
    std::size_t queue_head_ = 0;
    std::size_t queue_size_ = 0;
    std::size_t count_ = 0; ///< samples taken in so far
    // The released gains over the look-ahead and their running sum, for the average.
    std::vector<double> held_;
    double held_sum_ = 0.0;
    double released_ = 1.0;
    float last_gain_ = 1.0f;
    // The detector's interpolation kernels, kOversample - 1 phases of 2 * kDetectorHalf taps.
    std::vector<float> phases_;
};

} // namespace window
