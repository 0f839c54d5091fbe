#include "app/sound/room_reverb.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace window {

namespace {

/// Wall-to-wall echo times of the combs: no two in a simple ratio, so their echoes never pile up
/// on the same sample and ring as a pitch.
constexpr double kCombDelays[] = {0.0297, 0.0331, 0.0359, 0.0389, 0.0419, 0.0451}; // seconds
constexpr double kAllPassDelays[] = {0.0051, 0.0017};                              // seconds
constexpr float kAllPassGain = 0.6f;
/// Brings the six combs' sum, for a steady noise, back to about the level sent in.
constexpr float kWetScale = 0.37f;
/// Below this a tail is inaudible many times over (-300 dB): it is set to zero.
constexpr float kFlush = 1e-15f;

std::size_t samples_of(double seconds, int rate) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(seconds * rate)));
}

float flushed(float x) { return std::fabs(x) < kFlush ? 0.0f : x; }

} // namespace

RoomReverb::RoomReverb(int rate, RoomSettings settings) : settings_(settings) { reset(rate); }

void RoomReverb::reset(int rate) {
    rate = std::max(rate, 1);
    damping_ = static_cast<float>(
        std::exp(-2.0 * std::numbers::pi * settings_.damping_hz / static_cast<double>(rate)));
    pre_ = Line{std::vector<float>(samples_of(settings_.pre_delay, rate), 0.0f)};
    for (std::size_t i = 0; i < kCombs; ++i) {
        Line& comb = combs_[i];
        comb = Line{std::vector<float>(samples_of(kCombDelays[i], rate), 0.0f)};
        // Each pass round the loop is one delay: -60 dB over the decay time.
        const double seconds = static_cast<double>(comb.buffer.size()) / rate;
        comb.feedback = static_cast<float>(std::pow(10.0, -3.0 * seconds / settings_.decay));
    }
    for (std::size_t i = 0; i < kAllPasses; ++i) {
        all_passes_[i] = Line{std::vector<float>(samples_of(kAllPassDelays[i], rate), 0.0f)};
        all_passes_[i].feedback = kAllPassGain;
    }
}

float RoomReverb::process(float x) {
    const float sent = pre_.buffer[pre_.at];
    pre_.buffer[pre_.at] = x;
    pre_.at = (pre_.at + 1) % pre_.buffer.size();

    float sum = 0.0f;
    for (Line& comb : combs_) {
        const float echo = comb.buffer[comb.at];
        comb.low = flushed(echo + damping_ * (comb.low - echo));
        comb.buffer[comb.at] = flushed(sent + comb.feedback * comb.low);
        comb.at = (comb.at + 1) % comb.buffer.size();
        sum += echo;
    }
    float y = sum * kWetScale;
    for (Line& pass : all_passes_) {
        const float delayed = pass.buffer[pass.at];
        const float into = flushed(y + pass.feedback * delayed);
        pass.buffer[pass.at] = into;
        pass.at = (pass.at + 1) % pass.buffer.size();
        y = delayed - pass.feedback * into;
    }
    return y;
}

} // namespace window
