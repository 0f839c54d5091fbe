/*
 * Sums the playing voices into a mono block, bends that sum with the limiter and copies the result
 * to every output channel. A source starting adds a voice or rewinds the one it has; a voice
 * leaves when its source stops, when all are cleared, or when render() reports to mix() that it
 * has run out. render() takes no lock itself and relies on mix() holding the mutex.
 */
#include "app/window/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace window {

namespace {

constexpr std::size_t kBlock = 512; // frames mixed at a time

} // namespace

float soft_limit(float x) {
    if (!std::isfinite(x)) {
        // Infinity counts as silence too, not as full scale.
        return 0.0f;
    }
    const float a = std::fabs(x);
    if (a <= kLimiterKnee) {
        return x;
    }
    // The shoulder leaves the knee with slope 1, so the curve has no corner there: an input of 1.0
    // gives 0.8 + 0.2 * tanh(1), about 0.95.
    const float room = 1.0f - kLimiterKnee;
    // tanh stays below 1, but in floats it rounds to 1 for large arguments: keep a hair under.
    const float y = std::min(kLimiterKnee + room * std::tanh((a - kLimiterKnee) / room), 0.99999f);
    return std::copysign(y, x);
}

Mixer::Mixer(int device_rate, int channels)
    : mono_(kBlock), rate_(device_rate), channels_(channels) {
    voices_.reserve(64);
}

void Mixer::set_format(int device_rate, int channels) {
    std::lock_guard lock(mutex_);
    // Both are divisors later, the rate in each voice's step and the channels in mix(), so neither
    // may be zero.
    rate_ = std::max(device_rate, 1);
    channels_ = std::max(channels, 1);
    for (Voice& v : voices_) {
        // Positions count clip samples, not device frames, so a running voice keeps its place and
        // only its step changes: a 24000 Hz clip on a 48000 Hz device steps 0.5.
        v.step = static_cast<double>(v.clip->sample_rate) / rate_;
    }
}

void Mixer::set_levels(const AudioLevels& levels) {
    std::lock_guard lock(mutex_);
    levels_ = levels;
    levels_.music = std::clamp(levels.music, 0.0f, 1.0f);
    levels_.effects = std::clamp(levels.effects, 0.0f, 1.0f);
}

AudioLevels Mixer::levels() const {
    std::lock_guard lock(mutex_);
    return levels_;
}

void Mixer::started(const platform::AudioSource& source) {
    const auto& clip = source.clip();
    if (!clip || !clip->samples.any() || clip->sample_rate <= 0) {
        return; // nothing to hear: a clip without samples only counts time
    }
    std::lock_guard lock(mutex_);
    // One voice per source: starting a source that already plays rewinds its voice instead of
    // layering a second.
    auto it = std::find_if(voices_.begin(), voices_.end(),
                           [&](const Voice& v) { return v.source == &source; });
    if (it == voices_.end()) {
        voices_.emplace_back();
        it = voices_.end() - 1;
    }
    *it = Voice{&source, clip, 0.0, static_cast<double>(clip->sample_rate) / rate_,
                source.volume(), source.music(), source.loop()};
}

void Mixer::stopped(const platform::AudioSource& source) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.source == &source; });
}

void Mixer::volume_changed(const platform::AudioSource& source) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.source == &source) {
            // The voice holds a copy of the volume, so a change is heard only once it is copied
            // here.
            v.volume = source.volume();
        }
    }
}

std::size_t Mixer::voice_count() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

void Mixer::clear() {
    std::lock_guard lock(mutex_);
    voices_.clear();
}

bool Mixer::render(Voice& v, std::span<float> mono, float gain) const {
    const std::vector<float>* made = v.clip->samples.ready();
    if (made == nullptr || made->empty()) {
        // Not synthesized yet: the voice runs on in silence, so it is heard in step with the
        // game once its samples arrive (and ends when it would have).
        const auto n = static_cast<double>(v.clip->frame_count());
        v.position += v.step * static_cast<double>(mono.size());
        if (v.loop && n > 0) {
            v.position = std::fmod(v.position, n);
        }
        return v.loop || v.position < n;
    }
    const std::vector<float>& s = *made;
    const auto n = static_cast<double>(s.size());
    for (float& out : mono) {
        if (v.position >= n) {
            if (!v.loop) {
                return false;
            }
            // The remainder is kept rather than reset to 0, so a loop doesn't drift by a fraction
            // of a sample each time round.
            v.position = std::fmod(v.position, n);
        }
        const auto i = static_cast<std::size_t>(v.position);
        const auto frac = static_cast<float>(v.position - static_cast<double>(i));
        const float a = s[i];
        // The last sample blends into the first when looping, otherwise into silence.
        const float b = i + 1 < s.size() ? s[i + 1] : (v.loop ? s[0] : 0.0f);
        out += (a + (b - a) * frac) * gain;
        v.position += v.step;
    }
    return v.loop || v.position < n;
}

void Mixer::mix(std::span<float> out) {
    std::lock_guard lock(mutex_);
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t frames = out.size() / channels;
    for (std::size_t done = 0; done < frames; done += kBlock) {
        const std::size_t count = std::min(kBlock, frames - done);
        const std::span<float> mono(mono_.data(), count);
        std::fill(mono.begin(), mono.end(), 0.0f);
        // Muted voices still run on, so they end when they would have been heard to end.
        const float master = levels_.mute ? 0.0f : 1.0f;
        for (std::size_t k = 0; k < voices_.size();) {
            Voice& v = voices_[k];
            const float gain = master * v.volume * (v.music ? levels_.music : levels_.effects);
            if (render(v, mono, gain)) {
                ++k;
            } else {
                // The next voice slides into this index, so k stays put.
                voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        for (std::size_t f = 0; f < count; ++f) {
            const float y = soft_limit(mono[f]);
            for (std::size_t c = 0; c < channels; ++c) {
                out[(done + f) * channels + c] = y;
            }
        }
    }
    // Samples short of a whole frame are silenced: 7 samples in stereo make 3 frames and one zero.
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(frames * channels), out.end(), 0.0f);
}

} // namespace window
