#include "app/sound/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace window {

namespace {

constexpr std::size_t kBlock = 512; // frames mixed at a time
/// The widest kernel the resampler makes.
constexpr int kMaxTaps = 128;

float from_db(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }

/// The game's spoken clips: the teacher's praise and grumbles, the class laughing.
constexpr std::string_view kSpokenClips[] = {"praise-", "comment-", "laugh-"};

/// Moves `value` towards `target` by at most `step`.
float approach(float value, float target, float step) {
    if (value < target) {
        return std::min(value + step, target);
    }
    return std::max(value - step, target);
}

} // namespace

Mixer::Mixer(int device_rate, int channels)
    : mono_(kBlock), room_(kBlock), rate_(std::max(device_rate, 1)),
      channels_(std::max(channels, 1)), limiter_(rate_, kMasterLimiter), reverb_(rate_),
      master_(from_db(kMasterGain)) {
    voices_.reserve(64);
}

void Mixer::set_format(int device_rate, int channels) {
    std::lock_guard lock(mutex_);
    rate_ = std::max(device_rate, 1);
    channels_ = std::max(channels, 1);
    limiter_.reset(rate_);
    reverb_.reset(rate_);
    resamplers_.clear();
    for (Voice& v : voices_) {
        v.step = static_cast<double>(v.clip->sample_rate) / rate_;
        v.resampler = resampler_for(v.clip->sample_rate);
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

std::shared_ptr<const Resampler> Mixer::resampler_for(int source_rate) {
    if (source_rate == rate_) {
        return nullptr; // read sample by sample, untouched
    }
    for (const auto& r : resamplers_) {
        if (r->source_rate() == source_rate) {
            return r;
        }
    }
    resamplers_.push_back(std::make_shared<const Resampler>(source_rate, rate_));
    return resamplers_.back();
}

float Mixer::target_gain(const Voice& v) const {
    if (levels_.mute) {
        return 0.0f;
    }
    return v.volume * (v.music ? levels_.music : levels_.effects);
}

Mixer::Role Mixer::role_of(const platform::AudioSource& source) {
    if (source.music()) {
        return Role::Music;
    }
    const std::string_view name = source.clip() ? source.clip()->name : std::string_view();
    if (name.find("scream") != std::string_view::npos) {
        return Role::Scream;
    }
    for (const std::string_view stem : kSpokenClips) {
        if (name.starts_with(stem)) {
            return Role::Speech;
        }
    }
    return Role::Effect;
}

void Mixer::begin_stop(Voice& v) {
    v.stopping = true;
    v.source = nullptr;
}

void Mixer::started(const platform::AudioSource& source) {
    const auto& clip = source.clip();
    if (!clip || !clip->samples.any() || clip->sample_rate <= 0) {
        return; // nothing to hear: a clip without samples only counts time
    }
    // The table is built, the first time, before the device's thread is kept waiting: only the
    // main thread touches the list of tables.
    std::shared_ptr<const Resampler> resampler = resampler_for(clip->sample_rate);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.source == &source) {
            begin_stop(v); // playing again: the old pass ramps out under the new one
        }
    }
    room_closing_ = false; // a sound after stop_all() opens the room again
    Voice v;
    v.source = &source;
    v.clip = clip;
    v.resampler = std::move(resampler);
    v.step = static_cast<double>(clip->sample_rate) / rate_;
    v.volume = source.volume();
    v.music = source.music();
    v.loop = source.loop();
    v.role = role_of(source);
    v.send = v.role == Role::Music    ? from_db(kMusicRoomSend)
             : v.role == Role::Speech ? from_db(kVoiceRoomSend)
                                      : 0.0f;
    v.gain = target_gain(v); // a start is the clip's own attack, not a ramp
    voices_.push_back(std::move(v));
}

void Mixer::stopped(const platform::AudioSource& source) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.source == &source) {
            begin_stop(v);
        }
    }
}

void Mixer::volume_changed(const platform::AudioSource& source) {
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (v.source == &source) {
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
    reverb_.reset(rate_);
}

void Mixer::set_room(bool on) {
    std::lock_guard lock(mutex_);
    room_on_ = on;
    reverb_.reset(rate_);
}

void Mixer::stop_all() {
    std::lock_guard lock(mutex_);
    room_closing_ = true;
    for (Voice& v : voices_) {
        begin_stop(v);
    }
}

std::size_t Mixer::latency() const {
    std::lock_guard lock(mutex_);
    return limiter_.latency();
}

void Mixer::update_ducking() {
    // Newest last: a music voice is ducked while any music voice started after it still plays.
    const float ducked = from_db(kDuckDepth);
    bool newer_music = false;
    bool screaming = false;
    for (auto it = voices_.rbegin(); it != voices_.rend(); ++it) {
        it->duck_target = newer_music && it->music ? ducked : 1.0f;
        if (it->music && !it->stopping && it->volume > 0.0f) {
            newer_music = true;
        }
        // Only a scream that is heard: with the effects muted the music plays on as it was.
        screaming = screaming ||
                    (it->role == Role::Scream && !it->stopping && target_gain(*it) > 0.0f);
    }
    // A scream hushes all the music, older or newer than it.
    const float hushed = screaming ? from_db(kHushDepth) : 1.0f;
    for (Voice& v : voices_) {
        v.hush_target = v.music ? hushed : 1.0f;
    }
}

float Mixer::room_echo(float sent) {
    if (!room_on_) {
        return 0.0f;
    }
    const float step = 1.0f / (static_cast<float>(kStopRamp) * static_cast<float>(rate_));
    if (room_closing_ && room_fade_ > 0.0f) {
        room_fade_ = std::max(room_fade_ - step, 0.0f);
        if (room_fade_ == 0.0f) {
            reverb_.reset(rate_); // closed: the next sound starts in a quiet room
        }
    } else if (!room_closing_) {
        room_fade_ = std::min(room_fade_ + step, 1.0f);
    }
    if (room_fade_ == 0.0f) {
        return 0.0f;
    }
    const float fade = room_fade_ * room_fade_ * (3.0f - 2.0f * room_fade_);
    return reverb_.process(sent) * fade;
}

float Mixer::sample_at(const Voice& v, const std::vector<float>& s) const {
    if (!v.resampler) {
        return s[v.index];
    }
    const int taps = v.resampler->taps();
    const auto n = static_cast<std::ptrdiff_t>(s.size());
    const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(v.index) - (taps / 2 - 1);
    if (start >= 0 && start + taps <= n) {
        return v.resampler->read(s.data() + start, v.fraction);
    }
    // At an edge: a one-shot has silence either side, a loop its other end (once it has been
    // round; before its first pass there was nothing).
    float window[kMaxTaps];
    for (int k = 0; k < taps; ++k) {
        std::ptrdiff_t j = start + k;
        if (v.loop && (j >= n || (j < 0 && v.wrapped))) {
            j = ((j % n) + n) % n;
        }
        window[k] = j >= 0 && j < n ? s[static_cast<std::size_t>(j)] : 0.0f;
    }
    return v.resampler->read(window, v.fraction);
}

bool Mixer::render(Voice& v, std::span<float> mono, std::span<float> room) const {
    const std::vector<float>* made = v.clip->samples.ready();
    if (made == nullptr || made->empty()) {
        // Not synthesized yet: the voice runs on in silence, so it is heard in step with the
        // game once its samples arrive (and ends when it would have). A stop ends it at once:
        // there is nothing to ramp out.
        const std::size_t frames = v.clip->frame_count();
        if (v.stopping || frames == 0) {
            return false;
        }
        const double next = v.fraction + v.step * static_cast<double>(mono.size());
        const double whole = std::floor(next);
        v.index += static_cast<std::size_t>(whole);
        v.fraction = next - whole;
        if (v.index >= frames && v.loop) {
            v.index %= frames;
            v.wrapped = true;
        }
        return v.loop || v.index < frames;
    }
    const std::vector<float>& s = *made;
    const std::size_t n = s.size();
    const float target = target_gain(v);
    const auto rate = static_cast<float>(rate_);
    const float volume_step = 1.0f / (static_cast<float>(kVolumeRamp) * rate);
    const float duck_span = 1.0f - from_db(kDuckDepth);
    const float duck_step =
        duck_span / (static_cast<float>(v.duck_target < v.duck ? kDuckDown : kDuckUp) * rate);
    const float hush_step =
        (1.0f - from_db(kHushDepth)) /
        (static_cast<float>(v.hush_target < v.hush ? kHushDown : kHushUp) * rate);
    const float fade_step = 1.0f / (static_cast<float>(kStopRamp) * rate);
    const float send = room_on_ ? v.send : 0.0f;
    for (std::size_t f = 0; f < mono.size(); ++f) {
        if (v.index >= n) {
            if (!v.loop) {
                return false;
            }
            v.index %= n;
            v.wrapped = true;
        }
        if (v.stopping) {
            v.fade -= fade_step;
            if (v.fade <= 0.0f) {
                return false;
            }
        }
        v.gain = approach(v.gain, target, volume_step);
        v.duck = approach(v.duck, v.duck_target, duck_step);
        v.hush = approach(v.hush, v.hush_target, hush_step);
        // The fade follows an S-curve: no corner where it begins or ends, so no click of its own.
        const float fade = v.fade * v.fade * (3.0f - 2.0f * v.fade);
        const float y = sample_at(v, s) * v.gain * v.duck * v.hush * fade;
        mono[f] += y;
        room[f] += y * send;
        const double next = v.fraction + v.step;
        const double whole = std::floor(next);
        v.index += static_cast<std::size_t>(whole);
        v.fraction = next - whole;
    }
    return v.loop || v.index < n;
}

void Mixer::mix(std::span<float> out) {
    std::lock_guard lock(mutex_);
    const auto channels = static_cast<std::size_t>(channels_);
    const std::size_t frames = out.size() / channels;
    for (std::size_t done = 0; done < frames; done += kBlock) {
        const std::size_t count = std::min(kBlock, frames - done);
        const std::span<float> mono(mono_.data(), count);
        const std::span<float> room(room_.data(), count);
        std::fill(mono.begin(), mono.end(), 0.0f);
        std::fill(room.begin(), room.end(), 0.0f);
        update_ducking();
        // Muted voices still run on, so they end when they would have been heard to end.
        for (std::size_t k = 0; k < voices_.size();) {
            if (render(voices_[k], mono, room)) {
                ++k;
            } else {
                voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        for (std::size_t f = 0; f < count; ++f) {
            const float wet = room_echo(room[f]);
            const float y = limiter_.process((mono[f] + wet) * master_);
            for (std::size_t c = 0; c < channels; ++c) {
                out[(done + f) * channels + c] = y;
            }
        }
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(frames * channels), out.end(), 0.0f);
}

} // namespace window
