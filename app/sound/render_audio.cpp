/*
 * Renders a run's sound to a 16-bit WAV file, with the engine's clock deciding how many frames to
 * mix. Engine events reach OfflineAudio, which mixes up to the current time in blocks, passes each
 * block to WavWriter and only then forwards the event to the mixer. WavWriter clamps and packs the
 * samples behind a provisional header, and remembers write errors until its finish().
 * OfflineAudio::finish() must run to ramp out the voices, complete the header and rename the
 * partial file; without it the destructor deletes that file.
 */
#include "app/sound/render_audio.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace app {

namespace {

constexpr std::size_t kHeaderBytes = 44;
/// The sizes in a WAV header are 32 bits: the data must leave room for the rest of the header.
constexpr std::uint64_t kMaxDataBytes = std::numeric_limits<std::uint32_t>::max() - kHeaderBytes;
constexpr std::size_t kMixBlock = 4096; // frames mixed at a time
/// Enough for the longest stop ramp of the mixer, with room to spare.
constexpr double kRampOutTail = 0.05; // seconds

void put_u16(unsigned char* at, std::uint16_t v) {
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>(v >> 8);
}

// Least significant byte first, as WAV requires, whatever the host's byte order: 48000 (0xBB80)
// becomes 80 BB 00 00.
void put_u32(unsigned char* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    }
}

std::array<unsigned char, kHeaderBytes> wav_header(int rate, int channels, std::uint32_t data) {
    std::array<unsigned char, kHeaderBytes> h{};
    const auto bytes_per_frame = static_cast<std::uint16_t>(2 * channels);
    std::memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own eight leading bytes, so it is 36 plus the data bytes.
    put_u32(h.data() + 4, static_cast<std::uint32_t>(kHeaderBytes - 8) + data);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    put_u32(h.data() + 16, 16);                       // size of the format chunk
    put_u16(h.data() + 20, 1);                        // integer PCM
    put_u16(h.data() + 22, static_cast<std::uint16_t>(channels));
    put_u32(h.data() + 24, static_cast<std::uint32_t>(rate));
    put_u32(h.data() + 28, static_cast<std::uint32_t>(rate) * bytes_per_frame);
    put_u16(h.data() + 32, bytes_per_frame);
    put_u16(h.data() + 34, 16);                       // bits per sample
    std::memcpy(h.data() + 36, "data", 4);
    put_u32(h.data() + 40, data);
    return h;
}

std::string io_error(const std::filesystem::path& path, const char* what) {
    return std::string("--render-audio: cannot ") + what + " \"" + path.string() +
           "\": " + std::strerror(errno);
}

} // namespace

// ---- WavWriter ---------------------------------------------------------------------------------

WavWriter::WavWriter(std::filesystem::path path, int rate, int channels)
    : path_(std::move(path)), rate_(rate), channels_(channels) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (file_ == nullptr) {
        throw std::runtime_error(io_error(path_, "create"));
    }
    // This header with a data size of zero reserves the first 44 bytes, so samples can be appended
    // before their total is known. A short write is only noted here; finish() throws for it.
    const auto header = wav_header(rate_, channels_, 0);
    failed_ = std::fwrite(header.data(), 1, header.size(), file_) != header.size();
}

WavWriter::~WavWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void WavWriter::write(std::span<const float> samples) {
    if (file_ == nullptr || full_) {
        return;
    }
    std::size_t count = samples.size();
    const std::uint64_t room = (kMaxDataBytes - bytes_) / 2;
    if (count > room) {
        // Cuts to whole frames so the channels stay paired. An empty stereo file has room for
        // 2147483625 samples, so at most 2147483624 are taken. Once full_ is set, later calls
        // return at the top.
        count = static_cast<std::size_t>(room - room % static_cast<unsigned>(channels_));
        full_ = true;
    }
    buffer_.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const float x = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range: -1 gives -32767 and 1 gives 32767. The cast
        // to unsigned below keeps the bit pattern, so -32767 is stored as 01 80.
        const auto v = static_cast<std::int16_t>(std::lrint(x * 32767.0f));
        put_u16(buffer_.data() + 2 * i, static_cast<std::uint16_t>(v));
    }
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        failed_ = true;
    }
    bytes_ += buffer_.size();
}

void WavWriter::finish() {
    if (file_ == nullptr) {
        return;
    }
    const auto header = wav_header(rate_, channels_, static_cast<std::uint32_t>(bytes_));
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file_) != header.size()) {
        failed_ = true;
    }
    // Closing flushes what stdio still buffers, so a full disk may show up only here. file_ is
    // cleared before the throw so the destructor cannot close it twice.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (failed_ || !closed) {
        throw std::runtime_error(io_error(path_, "write"));
    }
}

// ---- OfflineAudio ------------------------------------------------------------------------------

OfflineAudio::OfflineAudio(platform::Engine& engine, std::filesystem::path file,
                           const window::AudioLevels& levels)
    : engine_(engine), file_(std::move(file)), partial_(file_.string() + ".partial"),
      mixer_(kRenderRate, kRenderChannels), wav_(partial_, kRenderRate, kRenderChannels),
      block_(kMixBlock * kRenderChannels) {
    mixer_.set_levels(levels);
    // Attached last: if opening the file throws, the engine never holds a pointer to a half-built
    // object.
    engine_.set_audio_output(this);
}

OfflineAudio::~OfflineAudio() {
    // Another output may have been attached since; that one is left in place.
    if (engine_.audio_output() == this) {
        engine_.set_audio_output(nullptr);
    }
    if (!finished_) {
        std::error_code ignored;
        std::filesystem::remove(partial_, ignored); // a run that failed leaves nothing behind
    }
}

void OfflineAudio::started(const platform::AudioSource& source) {
    catch_up();
    if (const auto& clip = source.clip()) {
        clip->samples.get(); // offline there is time to wait: every sound is heard from its start
    }
    mixer_.started(source);
}

void OfflineAudio::stopped(const platform::AudioSource& source) {
    catch_up();
    mixer_.stopped(source);
}

void OfflineAudio::volume_changed(const platform::AudioSource& source) {
    // The frames before the change must be mixed at the old volume; in the other order the new one
    // would reach back to the last catch-up.
    catch_up();
    mixer_.volume_changed(source);
}

void OfflineAudio::catch_up() {
    // A negative time would wrap to a huge count once unsigned, hence the floor at zero. The
    // target comes from absolute time, so rounding errors don't add up: at 0.5 s it is 24000, and
    // with 20000 frames mixed, 4000 follow.
    const double now = std::max(engine_.time(), 0.0);
    const auto target = static_cast<std::uint64_t>(std::llround(now * kRenderRate));
    if (target > frames_) {
        mix_frames(target - frames_);
    }
}

void OfflineAudio::mix_frames(std::uint64_t count) {
    while (count > 0) {
        // block_ holds kMixBlock frames, so longer stretches are split: 10000 frames go out as
        // 4096, 4096 and 1808.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, kMixBlock));
        const std::span<float> out(block_.data(), n * kRenderChannels);
        mixer_.mix(out);
        wav_.write(out);
        frames_ += n;
        count -= n;
    }
}

std::string OfflineAudio::finish() {
    if (finished_) {
        return "";
    }
    catch_up();
    engine_.set_audio_output(nullptr);
    mixer_.stop_all();
    // 0.05 s is 2400 frames, mixed past the engine's time so the ramps begun by stop_all() reach
    // the file.
    mix_frames(static_cast<std::uint64_t>(std::llround(kRampOutTail * kRenderRate)));
    wav_.finish();
    std::error_code error;
    std::filesystem::rename(partial_, file_, error);
    if (error) {
        throw std::runtime_error("--render-audio: cannot move \"" + partial_.string() +
                                 "\" to \"" + file_.string() + "\": " + error.message());
    }
    // Set only after the rename, so a throw above leaves the destructor to remove the partial
    // file.
    finished_ = true;
    if (wav_.full()) {
        return "--render-audio: the run is longer than a WAV file holds; \"" + file_.string() +
               "\" stops after " + std::to_string(wav_.frames() / kRenderRate) + " s";
    }
    return "";
}

} // namespace app
