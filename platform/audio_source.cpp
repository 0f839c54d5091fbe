/*
 * Keeps sound playback on the engine clock and builds clip samples on demand. A source stores only
 * a start time and a playing flag; whether it still sounds is worked out from the clip's length,
 * so no samples are needed for timing. Changes are journaled and passed to the audio output when
 * there is one, while advance() turns a clip that has run out into a stop.
 */
#include "platform/audio_source.hpp"

#include "platform/engine.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

ClipSamples::ClipSamples(std::vector<float> made)
    : made_(std::make_shared<const std::vector<float>>(std::move(made))), ready_(true) {}

ClipSamples::ClipSamples(Synthesis synthesis) : synthesis_(std::move(synthesis)) {}

const std::vector<float>* ClipSamples::ready() const noexcept {
    // The acquire load pairs with the release store in get(): a thread that sees true also sees
    // the finished made_.
    return ready_.load(std::memory_order_acquire) ? made_.get() : nullptr;
}

const std::vector<float>& ClipSamples::get() const {
    static const std::vector<float> kNone;
    if (const std::vector<float>* s = ready()) {
        return *s;
    }
    if (!synthesis_) {
        return kNone;
    }
    // If the synthesis throws, the flag stays unset and the next caller tries again. A null result
    // becomes an empty buffer, so the dereference below always has a vector.
    std::call_once(once_, [this] {
        Buffer made = synthesis_();
        made_ = made ? std::move(made) : std::make_shared<const std::vector<float>>();
        ready_.store(true, std::memory_order_release);
    });
    return *made_;
}

ClipSamples::Buffer ClipSamples::shared() const {
    get();
    return ready() != nullptr ? made_ : std::make_shared<const std::vector<float>>();
}

AudioClip::AudioClip(std::string clip_name, double seconds)
    : name(std::move(clip_name)), length(seconds) {}

AudioClip::AudioClip(std::string clip_name, int rate, std::vector<float> made)
    : name(std::move(clip_name)),
      length(rate > 0 ? static_cast<double>(made.size()) / rate : 0.0), sample_rate(rate),
      samples(std::move(made)) {}

AudioClip::AudioClip(std::string clip_name, std::size_t frames, int rate,
                     ClipSamples::Synthesis synthesis)
    : name(std::move(clip_name)), length(rate > 0 ? static_cast<double>(frames) / rate : 0.0),
      sample_rate(rate), samples(std::move(synthesis)) {}

std::size_t AudioClip::frame_count() const {
    if (sample_rate <= 0 || length <= 0) {
        return 0;
    }
    // Rounds because length is a quotient: frames / rate * rate can land just under the whole
    // number, and truncating would lose a sample.
    return static_cast<std::size_t>(std::llround(length * sample_rate));
}

AudioSource::AudioSource(AudioSourceDef def)
    : clip_(std::move(def.clip)), volume_(std::clamp(def.volume, 0.0f, 1.0f)), loop_(def.loop),
      play_on_start_(def.play_on_start), music_(def.music) {}

void AudioSource::play() {
    if (!live()) {
        engine().log("Warning: cannot play the audio source on \"" + game_object().name() +
                     "\": it is inactive");
        return;
    }
    if (!clip_) {
        return;
    }
    playing_ = true;
    // Set before the output is told, so started() can already read the new start time.
    started_at_ = engine().time();
    engine().record(EffectKind::SoundPlayed, game_object(), clip_->name);
    if (AudioOutput* out = engine().audio_output()) {
        out->started(*this);
    }
}

void AudioSource::stop() {
    if (!is_playing()) {
        playing_ = false;
        return;
    }
    playing_ = false;
    engine().record(EffectKind::SoundStopped, game_object(), clip_->name);
    if (AudioOutput* out = engine().audio_output()) {
        out->stopped(*this);
    }
}

bool AudioSource::is_playing() const {
    if (!playing_ || !clip_) {
        return false;
    }
    // A 2 s clip started at 5 s counts as ended once the clock is within kTimeEpsilon of 7 s.
    return loop_ || engine().time() - started_at_ + kTimeEpsilon < clip_->length;
}

void AudioSource::set_clip(std::shared_ptr<const AudioClip> clip) {
    // Must come before the swap: stop() journals the old clip's name and judges playback by its
    // length.
    stop();
    clip_ = std::move(clip);
    engine().record(EffectKind::ClipSet, game_object(), clip_ ? clip_->name : "");
}

void AudioSource::set_volume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    engine().record(EffectKind::VolumeSet, game_object(), {}, volume_);
    if (AudioOutput* out = engine().audio_output()) {
        out->volume_changed(*this);
    }
}

void AudioSource::advance() {
    if (playing_ && !is_playing()) {
        playing_ = false; // ran its length: no journal entry, nobody stopped it
        if (AudioOutput* out = engine().audio_output()) {
            out->stopped(*this);
        }
    }
}

void AudioSource::on_enabled() {
    if (play_on_start_) {
        play();
    }
}

void AudioSource::on_disabled() { stop(); }

} // namespace platform
