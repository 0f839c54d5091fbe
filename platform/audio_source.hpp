#pragma once
// Audio sources play clips on the engine clock: is-playing is true from play until the clip's
// length of engine time has passed (unless it loops) or it is stopped, so "has the scream ended"
// is exact in tests. What is heard goes to an AudioOutput: none headless, captions in a terminal,
// a mixer in a window.
//
// A clip knows its length without its samples. Only a front end that plays sound needs them, so
// a synthesized clip makes its samples on demand: the first call of samples() runs the
// synthesis (another caller waits for it), and ready_samples() never waits, so an audio callback
// plays what is made and hears silence for what is not made yet. Headless runs never make one.

#include "platform/component.hpp"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

/// The samples of a clip: none, made already, or made by the first caller who needs them.
class ClipSamples {
public:
    using Buffer = std::shared_ptr<const std::vector<float>>;
    /// Runs once, on whichever thread first asks; returns the mono samples, -1…1.
    using Synthesis = std::function<Buffer()>;

    ClipSamples() = default; ///< no samples: the clip only counts time
    ClipSamples(std::vector<float> made); // implicit: a clip of ready samples reads best so
    explicit ClipSamples(Synthesis synthesis);
    ClipSamples(const ClipSamples&) = delete;
    ClipSamples& operator=(const ClipSamples&) = delete;

    /// The samples if they are made, else nullptr. Never waits; safe from any thread.
    const std::vector<float>* ready() const noexcept;
    /// The samples, making them first when nobody has (other callers wait). Empty for a clip
    /// without samples.
    const std::vector<float>& get() const;
    /// The made buffer, shared (made first when needed): an on-demand clip adopts another's.
    Buffer shared() const;
    /// True when this clip has or can make samples.
    bool any() const noexcept { return synthesis_ != nullptr || ready() != nullptr; }

private:
    Synthesis synthesis_;
    mutable std::once_flag once_;
    mutable Buffer made_;
    mutable std::atomic<bool> ready_{false};
};

struct AudioClip {
    AudioClip() = default;
    /// A clip without samples: it only counts time.
    AudioClip(std::string clip_name, double seconds);
    /// A clip of made samples, as long as they are.
    AudioClip(std::string clip_name, int rate, std::vector<float> made);
    /// A clip of `frames` samples at `rate` that `synthesis` makes when they are first needed.
    AudioClip(std::string clip_name, std::size_t frames, int rate, ClipSamples::Synthesis synthesis);

    std::string name;
    double length = 0;   ///< seconds
    int sample_rate = 0; ///< samples per second of `samples`; 0 when there are none
    ClipSamples samples; ///< mono, -1…1; made on demand for synthesized clips

    /// Samples in the clip's length at its rate (what the samples will number once made).
    std::size_t frame_count() const;
};

class AudioSource;

/// Where sounds are heard. Every call comes from the engine's main thread.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void started(const AudioSource& source) = 0;
    virtual void stopped(const AudioSource& source) = 0;
    virtual void volume_changed(const AudioSource& source) = 0;
};

struct AudioSourceDef {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1.0f;
    bool loop = false;
    bool play_on_start = false;
    bool music = false; ///< mixed with the music volume rather than the effects volume
};

class AudioSource final : public Component {
public:
    explicit AudioSource(AudioSourceDef def = {});

    /// Plays the clip from its start (restarting it when playing). Without a clip nothing
    /// plays; on an inactive source it logs a warning and does nothing.
    void play();
    void stop();
    bool is_playing() const;

    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
    /// Assigning a clip stops the current one and does not start the new one.
    void set_clip(std::shared_ptr<const AudioClip> clip);
    float volume() const { return volume_; }
    /// Volume 0…1 (clamped).
    void set_volume(float volume);
    bool loop() const { return loop_; }
    bool music() const { return music_; }
    /// Engine time at which the current playback began.
    double started_at() const { return started_at_; }

    /// Called by the engine once a frame: a clip that has run its length ends here.
    void advance();

protected:
    void on_enabled() override;
    void on_disabled() override;

private:
    std::shared_ptr<const AudioClip> clip_;
    float volume_;
    bool loop_;
    bool play_on_start_;
    bool music_;
    bool playing_ = false;
    double started_at_ = 0;
};

} // namespace platform
