#pragma once
// The window's sound: every clip the game plays is synthesized in code (platform::AudioClip
// samples, mono, already set to the loudness of its kind), and this mixer sums the voices that
// are playing into the audio device's buffer. Plain C++ over platform::AudioOutput: no audio
// library, so a headless run can mix with it offline just as the window does live.
//
// A voice is read at the device's rate through a polyphase filter (resampler.hpp) and scaled by
// its source's volume times the music or the effects volume. Nothing it does jumps: a stopped
// voice ramps out over a few milliseconds instead of vanishing mid-wave, a volume change ramps,
// and while a newer music voice plays every older one is ducked (the dance over the quiz music
// keeps the quiz music under it). A scream hushes every music voice while it sounds (the
// rewards screen's tune plays on under the jump scare, as the game says, but far back), and the
// music comes back once the scream is over. Music and voices (the teacher's lines, the class
// laughing) are also sent into a small room (room_reverb.hpp), so notes ring into each other and
// the room never drops to dead silence between two of them; clicks, slaps and screams stay dry
// and close. The sum and the room's echo get the master gain and go through a look-ahead
// limiter (limiter.hpp) whose ceiling holds for the true peak.
//
// What a voice is (music, a spoken voice, a scream, any other effect) is read once, when it
// starts, from its source's music flag and its clip's name, as the game names its clips.
//
// The engine tells the mixer what starts and stops through platform::AudioOutput, on the main
// thread; the device's callback calls mix() on its own thread. One mutex guards the voices; the
// callback holds it while it mixes a buffer, the engine's calls hold it to change one voice.
// mix() allocates nothing and never waits for a synthesis: a clip whose samples are not made
// yet plays silence in its place (the sample worker makes them ahead of need).

#include "app/sound/limiter.hpp"
#include "app/sound/resampler.hpp"
#include "app/sound/room_reverb.hpp"
#include "app/window/window_options.hpp"
#include "platform/audio_source.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace window {

/// A stopped voice falls from its level to silence over this long.
inline constexpr double kStopRamp = 0.008; // seconds
/// A volume or level change moves the whole way, 0 to 1, in this long (less for less).
inline constexpr double kVolumeRamp = 0.005; // seconds
/// Older music under a newer music voice.
inline constexpr double kDuckDepth = -12.0; // dB
inline constexpr double kDuckDown = 0.05;   // seconds into the duck
inline constexpr double kDuckUp = 0.25;     // seconds back out of it
/// Every music voice under a scream: the scream lands in a hush.
inline constexpr double kHushDepth = -18.0; // dB
inline constexpr double kHushDown = 0.03;   // seconds into the hush, as the scream bursts in
inline constexpr double kHushUp = 0.6;      // seconds back out of it once the scream is over
/// How much of each kind of voice is sent into the room; effects and screams are not.
inline constexpr double kMusicRoomSend = -12.0; // dB
inline constexpr double kVoiceRoomSend = -14.0; // dB
/// The mix is made louder by this before the limiter: clips are set well under full scale so
/// that several can sound at once, and this brings the whole up to where a player listens.
inline constexpr double kMasterGain = 1.0; // dB
/// The limiter's ceiling, attack (and look-ahead) and release.
inline constexpr LimiterSettings kMasterLimiter{-1.0, 0.001, 0.1};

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
    /// voice; voices that run out or finish ramping out end here.
    void mix(std::span<float> out);
    /// Voices sounding now, those still ramping out included.
    std::size_t voice_count() const;
    /// Ends every voice at once (a scene going away).
    void clear();
    /// Lets every voice ramp out, and the room's echo with them, as when the window closes.
    void stop_all();
    /// Frames between the mixer taking a voice's sample and the device getting it.
    std::size_t latency() const;
    /// The room's echo on music and voices, on unless turned off (a dry mix, for measuring the
    /// voices alone).
    void set_room(bool on);

    /// What a voice is to the mix.
    enum class Role { Music, Speech, Scream, Effect };
    static Role role_of(const platform::AudioSource& source);

private:
    struct Voice {
        const platform::AudioSource* source = nullptr; ///< null once it is ramping out
        std::shared_ptr<const platform::AudioClip> clip;
        std::shared_ptr<const Resampler> resampler; ///< null at the device's own rate
        std::size_t index = 0; ///< in the clip's samples
        double fraction = 0;   ///< of a sample past index
        double step = 1;       ///< clip samples per device frame
        float volume = 1;      ///< the source's own volume
        float gain = 0;        ///< what is applied now, ramping towards the target
        float duck = 1;        ///< ducking gain now
        float duck_target = 1;
        float hush = 1;        ///< hushing gain now, under a scream
        float hush_target = 1;
        float send = 0;        ///< share of the voice sent into the room
        Role role = Role::Effect;
        float fade = 1;        ///< 1 while playing, falling to 0 when stopping
        bool stopping = false;
        bool music = false;
        bool loop = false;
        bool wrapped = false;  ///< a loop that has gone round once reads its end before its start
    };
    float target_gain(const Voice& v) const;
    std::shared_ptr<const Resampler> resampler_for(int source_rate);
    /// The clip's value at the voice's position.
    float sample_at(const Voice& v, const std::vector<float>& samples) const;
    /// Adds the voice's next samples into `mono`, and its share for the room into `room`;
    /// false when it has ended.
    bool render(Voice& v, std::span<float> mono, std::span<float> room) const;
    void update_ducking();
    /// The room's echo of `sent`, ramping out while the room closes.
    float room_echo(float sent);
    void begin_stop(Voice& v);

    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    /// One per clip rate heard; only the main thread touches the list (voices share the tables).
    std::vector<std::shared_ptr<const Resampler>> resamplers_;
    std::vector<float> mono_; // one block of the sum
    std::vector<float> room_; // one block of what is sent into the room
    int rate_;
    int channels_;
    AudioLevels levels_;
    Limiter limiter_;
    RoomReverb reverb_;
    bool room_on_ = true;
    bool room_closing_ = false; ///< stop_all(): the echo ramps out like the voices
    float room_fade_ = 1;       ///< 1 while the room is open
    float master_;
};

} // namespace window
