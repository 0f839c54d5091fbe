// One seeded round, played headless by the autoplayer, against the journal kept beside this
// file. Any change to what the classroom does, or in what order, or when, shows up here as a
// changed line. On a mismatch the test prints the first line that differs and the whole new
// journal, and writes it next to the build; if the change is meant, copy that file over the
// kept one (the failure message gives the command) and review the diff like code.

#include "app/model/autoplay.hpp"
#include "app/sound/render_audio.hpp"
#include "platform/engine.hpp"
#include "platform/journal.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "scenes/scenes.hpp"

#if QUILLON_HAS_BULLET_WORLD
#include "platform/bullet_world.hpp"
#endif

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char *kGolden = QUILLON_GOLDEN_DIR "/classroom_round.golden.txt";
constexpr const char *kActual = QUILLON_ACTUAL_DIR "/classroom_round.actual.txt";
constexpr std::uint64_t kSeed = 1;

/// The journal of one round: seed 1, the Math quiz, answers at random, as
/// `quillon --frontend headless --seed 1 --autoplay 1 --quiz math --trace` plays it with fresh
/// preferences (without the summary line and the save at quit), but offline: the review-status
/// request fails at once instead of whenever the network answers. With `heard_in` the sound is
/// mixed into that WAV file as it plays, as --render-audio does.
std::string play_one_round(const std::string& heard_in = "") {
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    engine.set_random(std::make_unique<platform::SeededRandom>(kSeed));
    engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
#if QUILLON_HAS_BULLET_WORLD
    engine.set_physics(std::make_unique<platform::BulletWorld>());
#endif
    scenes::register_all(engine);
    platform::JournalRecorder journal(engine.journal());
    std::unique_ptr<app::OfflineAudio> heard;
    if (!heard_in.empty()) {
        heard = std::make_unique<app::OfflineAudio>(engine, heard_in, window::AudioLevels{});
    }
    engine.load_scene(scenes::kClassroom);
    app::autoplay(engine, {.rounds = 1,
                           .quiz = app::QuizChoice::Math,
                           .answers = app::AnswerChoice::Random,
                           .seed = kSeed});
    if (heard) {
        heard->finish();
    }
    return journal.transcript();
}

std::string read_file(const char *path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// "line N: expected … / actual …" for the first line where the two texts part.
std::string first_difference(const std::string &expected, const std::string &actual) {
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string le;
    std::string la;
    for (int line = 1;; ++line) {
        const bool more_e = static_cast<bool>(std::getline(e, le));
        const bool more_a = static_cast<bool>(std::getline(a, la));
        if (!more_e && !more_a) {
            return "no line differs";
        }
        if (!more_e || !more_a || le != la) {
            return "line " + std::to_string(line) + ":\n  kept: " + (more_e ? le : "(end)") +
                   "\n  now:  " + (more_a ? la : "(end)");
        }
    }
}

TEST(GoldenRound, ASeededMathRoundPlaysAsKept) {
    const std::string actual = play_one_round();
    const std::string golden = read_file(kGolden);
    if (actual == golden) {
        return;
    }
    std::ofstream(kActual, std::ios::binary) << actual;
    ADD_FAILURE() << "the round's journal changed ("
                  << (golden.empty() ? "no kept journal at " : "kept in ") << kGolden
                  << ")\nfirst difference, " << first_difference(golden, actual)
                  << "\n\nthe new journal:\n"
                  << actual << "\nwritten to " << kActual
                  << "\nif the change is meant, accept it with:\n  cp " << kActual << ' '
                  << kGolden;
}

TEST(GoldenRound, MixingItsSoundOfflineChangesNothingInTheJournal) {
    const std::string heard = QUILLON_ACTUAL_DIR "/classroom_round.wav";
    const std::string actual = play_one_round(heard);
    EXPECT_EQ(first_difference(read_file(kGolden), actual), "no line differs");
    EXPECT_GT(read_file(heard.c_str()).size(), 48000u * 4u * 40u) << "and the round was heard";
}

TEST(GoldenRound, TheSameSeedPlaysTheSameRoundTwiceInOneProcess) {
    // Class-wide fields outlive an engine; a second run must not notice the first.
    const std::string first = play_one_round();
    const std::string second = play_one_round();
    EXPECT_EQ(first_difference(first, second), "no line differs");
}

} // namespace
