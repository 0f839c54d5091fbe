#pragma once
// The window's sound: every clip the game plays is synthesized in code (platform::AudioClip
// samples, mono), and this mixer sums the voices that are playing into the audio device's
// buffer. Each voice is resampled to the device's rate (linear interpolation), scaled by its
// source's volume times the music or the effects volume, and the sum passes a soft limiter, so
// however many loud clips play at once the output never goes past full scale.
//
// The engine tells the mixer what starts and stops through platform::AudioOutput, on the main
// thread; the device's callback calls mix() on its own thread. One mutex guards the voices; the
// callback holds it while it mixes a buffer, the engine's calls hold it to change one voice.
// mix() allocates nothing and never waits for a synthesis: a clip whose samples are not made
// yet plays silence in its place (the sample worker makes them ahead of need).

#include "app/window/window_options.hpp"
#include "platform/audio_source.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace window {

/// Level above which the limiter starts to bend the mix; past it the output approaches full
/// scale smoothly and never reaches it.
inline constexpr float kLimiterKnee = 0.8f; // of full scale

/// The limiter's curve: the identity up to the knee, then a tanh shoulder towards ±1. Anything
/// that is not a number becomes silence.
float soft_limit(float x);

class Mixer final : public platform::AudioOutput {
public:
    explicit Mixer(int device_rate = 48000, int channels = 2);

    /// The device's format, once it is open (before its callback first runs).
    void set_format(int device_rate, int channels);
    int device_rate() const { return rate_; }
    int channels() const { return channels_; }
    void set_levels(const AudioLevels& levels);
    AudioLevels levels() const;

    void started(const platform::AudioSource& source) override;
    void stopped(const platform::AudioSource& source) override;
    void volume_changed(const platform::AudioSource& source) override;

    /// Fills `out` (interleaved frames of `channels()` samples) with the next stretch of every
    /// voice; voices that run out end here.
    void mix(std::span<float> out);
    /// Voices playing now.
    std::size_t voice_count() const;
    /// Ends every voice (a scene going away).
    void clear();

private:
    struct Voice {
        const platform::AudioSource* source = nullptr;
        std::shared_ptr<const platform::AudioClip> clip;
        double position = 0; ///< in the clip's samples
        double step = 1;     ///< clip samples per device frame
        float volume = 1;    ///< the source's own volume
        bool music = false;
        bool loop = false;
    };
    /// Adds the voice's next `frames` samples into `mono`; false when it has ended.
    bool render(Voice& v, std::span<float> mono, float gain) const;

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<float> mono_; // one block of the sum
    int rate_;
    int channels_;
    AudioLevels levels_;
};

} // namespace window
