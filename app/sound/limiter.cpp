#include "app/sound/limiter.hpp"

#include "app/sound/resampler.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace window {

namespace {

/// The detector reads between samples at quarter steps, so a peak falling between two of its
/// points can be read up to a few tenths of a decibel low: aim that much under the ceiling.
constexpr double kDetectorMargin = 0.2; // dB
/// Kaiser shape of the detector's short interpolator.
constexpr double kDetectorBeta = 5.0;

} // namespace

Limiter::Limiter(int rate, LimiterSettings settings) : settings_(settings) { reset(rate); }

void Limiter::reset(int rate) {
    rate = std::max(rate, 1);
    ceiling_ = static_cast<float>(std::pow(10.0, (settings_.ceiling_db - kDetectorMargin) / 20.0));
    lookahead_ = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(settings_.attack * rate)));
    release_step_ = settings_.release > 0.0 ? 1.0 - std::exp(-1.0 / (settings_.release * rate)) : 1.0;

    constexpr std::size_t kWidth = 2 * kDetectorHalf;
    recent_.assign(kWidth, 0.0f);
    recent_at_ = 0;
    delay_.assign(latency() + 1, 0.0f);
    delay_at_ = 0;
    need_.assign(lookahead_ + 1, 1.0f);
    queue_.assign(lookahead_ + 1, 0);
    queue_head_ = 0;
    queue_size_ = 0;
    count_ = 0;
    held_.assign(lookahead_, 1.0);
    held_sum_ = static_cast<double>(lookahead_);
    released_ = 1.0;
    last_gain_ = 1.0f;

    // Phase p reads the point p/kOversample of a sample after the centre sample, which is tap
    // kDetectorHalf - 1 of the window.
    phases_.assign(static_cast<std::size_t>(kOversample - 1) * kWidth, 0.0f);
    const double norm = bessel_i0(kDetectorBeta);
    for (int p = 1; p < kOversample; ++p) {
        double c[kWidth];
        double sum = 0.0;
        for (std::size_t k = 0; k < kWidth; ++k) {
            const double t = static_cast<double>(k) - static_cast<double>(kDetectorHalf - 1) -
                             static_cast<double>(p) / kOversample;
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = t / static_cast<double>(kDetectorHalf);
            const double w = std::abs(r) >= 1.0 ? 0.0 : bessel_i0(kDetectorBeta * std::sqrt(1.0 - r * r)) / norm;
            c[k] = sinc * w;
            sum += c[k];
        }
        for (std::size_t k = 0; k < kWidth; ++k) {
            phases_[static_cast<std::size_t>(p - 1) * kWidth + k] = static_cast<float>(c[k] / sum);
        }
    }
}

float Limiter::true_peak_at_centre() const {
    constexpr std::size_t kWidth = 2 * kDetectorHalf;
    float window[kWidth];
    for (std::size_t k = 0; k < kWidth; ++k) {
        window[k] = recent_[(recent_at_ + k) % kWidth]; // oldest first
    }
    float peak = std::fabs(window[kDetectorHalf - 1]);
    for (int p = 0; p < kOversample - 1; ++p) {
        const float* c = phases_.data() + static_cast<std::size_t>(p) * kWidth;
        float v = 0.0f;
        for (std::size_t k = 0; k < kWidth; ++k) {
            v += window[k] * c[k];
        }
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

float Limiter::process(float x) {
    if (!std::isfinite(x)) {
        x = 0.0f;
    }
    constexpr std::size_t kWidth = 2 * kDetectorHalf;
    recent_[recent_at_] = x;
    recent_at_ = (recent_at_ + 1) % kWidth;
    delay_[delay_at_] = x;
    delay_at_ = (delay_at_ + 1) % delay_.size();

    // The gain the centre moment needs, and the least of those over the look-ahead.
    const float peak = true_peak_at_centre();
    const float need = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    const std::size_t slots = queue_.size();
    while (queue_size_ > 0) {
        const std::size_t back = (queue_head_ + queue_size_ - 1) % slots;
        if (need_[back] < need) {
            break; // it stays the least while it is in the look-ahead
        }
        --queue_size_;
    }
    const std::size_t tail = (queue_head_ + queue_size_) % slots;
    queue_[tail] = count_;
    need_[tail] = need;
    ++queue_size_;
    if (count_ >= lookahead_ && queue_[queue_head_] <= count_ - lookahead_) {
        queue_head_ = (queue_head_ + 1) % slots;
        --queue_size_;
    }
    const double lowest = need_[queue_head_];

    // Down at once, up slowly; then the average over the look-ahead turns the drop into a ramp.
    released_ = std::min(lowest, released_ + (1.0 - released_) * release_step_);
    const std::size_t slot = count_ % lookahead_;
    held_sum_ += released_ - held_[slot];
    held_[slot] = released_;
    ++count_;
    const double gain = std::min(1.0, held_sum_ / static_cast<double>(lookahead_));
    last_gain_ = static_cast<float>(gain);

    const float out = delay_[delay_at_]; // the oldest: written latency() samples ago
    return std::clamp(out * last_gain_, -1.0f, 1.0f);
}

} // namespace window
