// --render-audio: a seeded headless run mixed offline, as the window mixes it, into a WAV file.
// The autoplayed round sits where games sit (-16 to -14 LUFS integrated, true peak under
// -1 dBTP), the same seed gives the same bytes, the file is as long as the run in engine time,
// and a file that cannot be written is one clear line, status 2, and nothing left behind.

#include "app/game/front_ends.hpp"
#include "app/game/options.hpp"
#include "app/sound/render_audio.hpp"
#include "scenes/loudness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The zeros are also what read_wav hands back when the header is not the one expected.
struct Wav {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    std::vector<float> samples; ///< interleaved
};

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Reads four bytes, lowest first, as WAV stores them: 44 AC 00 00 is 0xAC44, or 44100. The cast to
// unsigned char matters where char is signed, as a byte such as AC would otherwise spread ones
// over the upper bits. The caller makes sure that at + 3 is inside the string.
std::uint32_t u32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

std::uint16_t u16(const std::string& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

// Expects the plain 44-byte header with the data chunk straight after the format chunk, and reads
// each field at its fixed offset. It does not search for chunks, so an extra one before the data
// would be reported as a failure.
Wav read_wav(const fs::path& path) {
    const std::string b = read_bytes(path);
    Wav w;
    // The size is tested first because compare throws when its start lies past the end of the
    // string.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        b.compare(36, 4, "data") != 0) {
        ADD_FAILURE() << path << " is not the WAV file expected";
        return w;
    }
    // The RIFF size leaves out the eight bytes of the tag and of the size itself.
    EXPECT_EQ(u32(b, 4), b.size() - 8) << "the RIFF size";
    EXPECT_EQ(u16(b, 20), 1) << "integer PCM";
    w.channels = u16(b, 22);
    w.rate = static_cast<int>(u32(b, 24));
    w.bits = u16(b, 34);
    const std::uint32_t data = u32(b, 40);
    EXPECT_EQ(data, b.size() - 44) << "the data size";
    // Each pair of bytes is one signed 16-bit sample, scaled to the range from -1 up to just under
    // 1: 0x4000 becomes 0.5 and 0x8000 becomes -1. A stray last byte is not read.
    for (std::size_t at = 44; at + 1 < b.size(); at += 2) {
        w.samples.push_back(static_cast<std::int16_t>(u16(b, at)) / 32768.0f);
    }
    return w;
}

class RenderAudio : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quillon-render-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left under the same name, so no
        // old output can pass for new.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// Runs quillon with `args` (and its own preferences file); returns the exit status.
    int run(std::vector<std::string> args) {
        // Preferences and log go into the test's own folder, which keeps the runs away from the
        // user's files and lets TearDown remove them.
        args.insert(args.end(), {"--prefs", (dir_ / "prefs").string(), "--log", (dir_ / "log").string()});
        const app::ParseResult parsed = app::parse_options(args);
        if (!parsed.options) {
            ADD_FAILURE() << parsed.output;
            // A status that no test here expects, so options that fail to parse cannot be taken
            // for the status 2 of a refused run.
            return -1;
        }
        return app::run(*parsed.options);
    }

    fs::path dir_;
};

TEST_F(RenderAudio, ASeededRoundSitsAtAGamesLoudnessUnderTheTruePeakCeiling) {
    const fs::path file = dir_ / "round.wav";
    ASSERT_EQ(run({"--frontend", "headless", "--seed", "1", "--autoplay", "1", "--render-audio",
                   file.string()}),
              0);
    const Wav w = read_wav(file);
    EXPECT_EQ(w.rate, app::kRenderRate);
    EXPECT_EQ(w.channels, app::kRenderChannels);
    EXPECT_EQ(w.bits, 16);
    // The samples are interleaved, so dividing by the channels gives frames, and dividing those by
    // the rate gives seconds.
    const double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
    EXPECT_GT(seconds, 40.0) << "a whole round";
    const scenes::Loudness heard = scenes::measure_loudness(w.samples, w.rate, w.channels);
    EXPECT_GE(heard.lufs, -16.0);
    EXPECT_LE(heard.lufs, -14.0);
    EXPECT_LE(heard.true_peak, -1.0);
    // After a finished render just the file under its final name may remain.
    EXPECT_FALSE(fs::exists(dir_ / "round.wav.partial"));
}

TEST_F(RenderAudio, TheRoundsMusicNeverFallsToDigitalSilenceBetweenItsNotes) {
    // The music alone (effects at 0) from its first sound to the round's end: no stretch of
    // 5 ms or more that the file stores as zero on both channels.
    const fs::path file = dir_ / "music.wav";
    ASSERT_EQ(run({"--frontend", "headless", "--seed", "1", "--autoplay", "1", "--effects-volume",
                   "0", "--render-audio", file.string()}),
              0);
    const Wav w = read_wav(file);
    // The loop below takes the samples in pairs, so anything but stereo would mix up the frames.
    ASSERT_EQ(w.channels, 2);
    // A two-hundredth of the rate is the number of frames in 5 ms, 240 at a rate of 48000.
    const std::size_t five_ms = static_cast<std::size_t>(w.rate / 200);
    std::size_t gaps = 0;
    std::size_t run = 0;
    bool heard = false;
    for (std::size_t f = 0; f + 1 < w.samples.size(); f += 2) {
        // Comparing floats with zero is exact here: a sample stored as 0 reads back as exactly 0,
        // and the smallest other one as 1/32768.
        if (w.samples[f] == 0.0f && w.samples[f + 1] == 0.0f) {
            ++run;
            continue;
        }
        // A silent stretch is judged when sound returns. Silence before the first note is skipped
        // because heard is still false, and silence after the last one is never followed by a
        // sound, so neither counts as a gap.
        gaps += heard && run >= five_ms ? 1 : 0;
        heard = true;
        run = 0;
    }
    // Without this a wholly silent file would pass, as it has no gaps between notes either.
    EXPECT_TRUE(heard);
    EXPECT_EQ(gaps, 0u) << "stretches of digital silence between notes";
}

TEST_F(RenderAudio, TheSameSeedGivesTheSameFileAndTheFramesTheirLength) {
    // 120 frames of 1/60 s on the rewards screen are two seconds of engine time; its music
    // ramps out after them.
    for (const char* name : {"a.wav", "b.wav"}) {
        ASSERT_EQ(run({"--frontend", "headless", "--seed", "7", "--scene", "1", "--frames", "120", "--render-audio",
                       (dir_ / name).string()}),
                  0);
    }
    const std::string a = read_bytes(dir_ / "a.wav");
    // Two files that could not be read would both be empty strings and compare equal.
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == read_bytes(dir_ / "b.wav")) << "byte for byte";
    const Wav w = read_wav(dir_ / "a.wav");
    const double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
    // 120 frames of 1/60 s make 2 seconds, and 0.05 s more leaves room for the music to ramp out.
    // The tolerance is one frame.
    EXPECT_NEAR(seconds, 2.0 + 0.05, 1.0 / 60.0);
    float loudest = 0;
    for (const float s : w.samples) {
        loudest = std::max(loudest, std::abs(s));
    }
    EXPECT_GT(loudest, 0.01f) << "the rewards screen's music plays";
    // At the end of the run the music ramps out over a few milliseconds, not cut off.
    const auto at = [&](double t) {
        return static_cast<std::size_t>(t * w.rate) * static_cast<std::size_t>(w.channels);
    };
    float fading = 0;
    // Looks from 3 to 7 ms after the last frame: a hard cut would leave nothing there, while a
    // ramp is still above the threshold.
    for (std::size_t i = at(2.0 + 0.003); i < at(2.0 + 0.007); ++i) {
        fading = std::max(fading, std::abs(w.samples[i]));
    }
    EXPECT_GT(fading, 1e-3f) << "still sounding just after the last frame";
    // From 15 ms on the ramp must be over. The limit of 1e-4 lets through stored values of up to 3
    // steps out of 32768.
    for (std::size_t i = at(2.0 + 0.015); i < w.samples.size(); ++i) {
        ASSERT_LT(std::abs(w.samples[i]), 1e-4f) << "silent once ramped out, at " << i;
    }
}

TEST_F(RenderAudio, ANamedChoicesFileSetsTheLevelsAndTheCommandLineWinsOverIt) {
    // A second of the rewards screen's music, heard at the levels of a choices file.
    const auto peak_of = [](const Wav& w) {
        float loudest = 0;
        for (const float s : w.samples) {
            loudest = std::max(loudest, std::abs(s));
        }
        return loudest;
    };
    // Renders one second with the given choices text and extra flags. Empty text means no
    // --choices flag at all, which is how the reference file is made.
    const auto render = [this](const std::string& name, const std::string& choices,
                               std::vector<std::string> more) {
        std::vector<std::string> args{"--frontend", "headless", "--seed", "7", "--scene", "1",
                                      "--frames", "60", "--render-audio", (dir_ / name).string()};
        if (!choices.empty()) {
            // The stream is a temporary, closed at the end of this statement, so the choices are
            // on disk before the run reads them.
            std::ofstream(dir_ / (name + ".toml")) << choices;
            args.insert(args.end(), {"--choices", (dir_ / (name + ".toml")).string()});
        }
        args.insert(args.end(), more.begin(), more.end());
        // EXPECT rather than ASSERT, because this lambda returns a value and ASSERT compiles only
        // in functions returning void.
        EXPECT_EQ(run(args), 0) << name;
        return read_wav(dir_ / name);
    };
    const Wav full = render("full.wav", "", {});
    const float peak = peak_of(full);
    ASSERT_GT(peak, 0.05f);
    ASSERT_LT(peak, 0.8f) << "under the limiter, so levels scale the peak as they are";
    const Wav half = render("half.wav", "version = 1\nmusic = 50\n", {});
    // The level in the file is a percentage, so 50 halves the peak. The slack is 2 percent of the
    // full peak: a full peak of 0.4 must give 0.2, give or take 0.008.
    EXPECT_NEAR(peak_of(half), peak * 0.5f, peak * 0.02f);
    const Wav muted = render("muted.wav", "version = 1\nmute = true\n", {});
    EXPECT_EQ(peak_of(muted), 0.0f);
    EXPECT_EQ(muted.samples.size(), full.samples.size()) << "silent, but as long";
    // The file asks for silence and the flag for full level, so equal bytes with the first render
    // show that the flag decided. The flag counts from 0 to 1, not in percent.
    render("over.wav", "version = 1\nmusic = 0\n", {"--music-volume", "1"});
    EXPECT_TRUE(read_bytes(dir_ / "over.wav") == read_bytes(dir_ / "full.wav")) << "the flag over the file";
    EXPECT_EQ(read_bytes(dir_ / "over.wav.toml"), "version = 1\nmusic = 0\n") << "and not written back";
}

TEST_F(RenderAudio, AFileThatCannotBeWrittenIsOneLineAndStatusTwo) {
    const fs::path file = dir_ / "no-such-folder" / "round.wav";
    testing::internal::CaptureStderr();
    const int status =
        run({"--frontend", "headless", "--seed", "1", "--frames", "10", "--render-audio", file.string()});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("--render-audio"), std::string::npos) << err;
    EXPECT_NE(err.find("no-such-folder"), std::string::npos) << err;
    // The failed run must not create the missing folder to make room for its output.
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST_F(RenderAudio, WorksOnlyInHeadlessRunsAndKeepsAnEarlierFileWhenItCannotStart) {
    const fs::path file = dir_ / "kept.wav";
    // Stands in the output's place, so the check after the loop shows that both refused runs left
    // the target untouched.
    std::ofstream(file) << "an earlier take";
    for (const char* frontend : {"terminal", "window"}) {
        SCOPED_TRACE(frontend);
        testing::internal::CaptureStderr();
        const int status = run({"--frontend", frontend, "--render-audio", file.string()});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2);
        EXPECT_NE(err.find("headless"), std::string::npos) << err;
    }
    EXPECT_EQ(read_bytes(file), "an earlier take");
    // An empty file name is already refused while the options are parsed, with the same status 2,
    // so no run starts.
    const app::ParseResult empty = app::parse_options({"--render-audio", ""});
    EXPECT_FALSE(empty.options);
    EXPECT_EQ(empty.exit_status, 2);
}

} // namespace
