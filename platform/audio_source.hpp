#pragma once
// Audio sources play clips on the engine clock: is-playing is true from play until the clip's
// length of engine time has passed (unless it loops) or it is stopped, so "has the scream ended"
// is exact in tests. What is heard goes to an AudioOutput: none headless, captions in a terminal,
// a mixer in a window. Clips carry their samples when a scene synthesized them.

#include "platform/component.hpp"

#include <memory>
#include <string>
#include <vector>

namespace platform {

struct AudioClip {
    std::string name;
    double length = 0;        ///< seconds
    int sample_rate = 0;      ///< samples per second of `samples`; 0 when there are none
    std::vector<float> samples; ///< mono, -1…1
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
