#pragma once
// A headless run heard offline: the window's own mixer, fed by the engine exactly as the window
// feeds it, but pulled in engine time instead of by a sound card. Before the mixer hears of any
// start, stop or volume change, it first mixes every frame of sound up to the engine's time of
// that change; at the end it mixes up to the last frame's time and lets the voices still playing
// ramp out, as they do when the window closes. The same seed gives the same file, byte for byte.
//
// The file is 16-bit PCM WAV at the window's device format (48 kHz, two channels). It is written
// beside its destination under a temporary name and moved over it only when the run has ended,
// so a run that fails leaves an earlier file of that name as it was.

#include "app/sound/mixer.hpp"
#include "app/window/window_options.hpp"
#include "platform/audio_source.hpp"
#include "platform/engine.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace app {

/// The device the window asks for, and so the format of a rendered run.
inline constexpr int kRenderRate = 48000;  // frames per second
inline constexpr int kRenderChannels = 2;

/// A 16-bit PCM WAV file being written; the sizes in its header are filled in by finish().
class WavWriter {
public:
    /// Opens `path` for writing (truncating it). Throws std::runtime_error naming the file when
    /// it cannot be created.
    WavWriter(std::filesystem::path path, int rate, int channels);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Appends interleaved samples (-1…1; beyond is clipped, not a number is silence). Past the
    /// 4 GiB a WAV file can hold, samples are dropped and full() turns true.
    void write(std::span<const float> samples);
    /// Fills in the header and closes the file. Throws std::runtime_error when writing failed.
    void finish();
    bool full() const { return full_; }
    std::uint64_t frames() const { return bytes_ / (2u * static_cast<unsigned>(channels_)); }

private:
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    int rate_;
    int channels_;
    std::uint64_t bytes_ = 0; ///< of sample data written
    bool full_ = false;
    bool failed_ = false;
    std::vector<unsigned char> buffer_;
};

/// The engine's audio output for --render-audio: a window::Mixer mixed in engine time into a
/// WAV file. Attaches itself to the engine on construction and detaches in finish() or the
/// destructor.
class OfflineAudio final : public platform::AudioOutput {
public:
    /// Throws std::runtime_error naming the file when it cannot be created.
    OfflineAudio(platform::Engine& engine, std::filesystem::path file,
                 const window::AudioLevels& levels);
    ~OfflineAudio() override;

    void started(const platform::AudioSource& source) override;
    void stopped(const platform::AudioSource& source) override;
    void volume_changed(const platform::AudioSource& source) override;

    /// Mixes up to the engine's time, ramps out what still plays, and puts the file in place.
    /// Returns a warning for the player ("" when none); throws std::runtime_error when the
    /// file could not be written.
    std::string finish();
    /// Frames of sound mixed so far.
    std::uint64_t frames_mixed() const { return frames_; }

private:
    /// Mixes the frames from the last one mixed up to the engine's time now.
    void catch_up();
    void mix_frames(std::uint64_t count);

    platform::Engine& engine_;
    std::filesystem::path file_;
    std::filesystem::path partial_;
    window::Mixer mixer_;
    WavWriter wav_;
    std::vector<float> block_;
    std::uint64_t frames_ = 0;
    bool finished_ = false;
};

} // namespace app
