// The record kept per quiz: after seeded runs it says what the round lines said, it lives in a
// file of its own and leaves the preferences their own keys, and --stats prints it for people
// and for tools. (The record file itself: record_store_test.cpp.)

#include "app/model/autoplay.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "platform/engine.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "platform/services.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/scenes.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app::QuizRecord;
using app::Record;
using app::ReviewRow;
using app::RoundReview;

/// This file's own scratch folder.
class TempFolder : public tests::TempFolder {
public:
    TempFolder() : tests::TempFolder("quillon-record") {}
};

void write_file(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

using app::empty_record;

// Reads the whole file in binary, so a comparison sees the exact bytes on disk. A file that cannot
// be opened reads as an empty string.
std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

/// Plays `rounds` autoplayed rounds with the preferences file `file` and its record file, as
/// `quillon --autoplay --prefs FILE` does: the record is kept at each round's end. Returns the
/// round lines and the reviews.
struct PlayedRun {
    // Both lists run in parallel: index k is the same round in each, and count_into pairs them
    // that way.
    std::vector<app::RoundSummary> summaries;
    std::vector<RoundReview> reviews;
};
// The engine, the watch and the record store all live inside this call. A second call on the same
// file therefore starts from what the first one left on disk, as a second run of the program
// would.
PlayedRun play_into(const fs::path& file, int rounds, app::AnswerChoice answers, std::uint64_t seed) {
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    engine.set_random(std::make_unique<platform::SeededRandom>(seed));
    // Neither store has anything to log in a good run, so each line one of them logs is turned
    // into a test failure with its text.
    engine.set_prefs(std::make_unique<platform::FilePrefsStore>(
        file, [](std::string_view line) { ADD_FAILURE() << "the store logged: " << line; }));
    scenes::register_all(engine);
    app::FileRecordStore record(app::record_path_for(file, true),
                                [](std::string_view line) { ADD_FAILURE() << "the record logged: " << line; });
    PlayedRun run;
    // Declared after run, because the callback below holds a reference to run. Locals are
    // destroyed in reverse order, so the watch is gone before the reviews it writes to.
    app::RoundWatch watch(engine);
    app::keep_records(watch, record);
    watch.on_round_end([&](const RoundReview& r) { run.reviews.push_back(r); });
    engine.load_scene(scenes::kClassroom);
    run.summaries = app::autoplay(engine, {.rounds = rounds, .quiz = app::QuizChoice::Cycle,
                                           .answers = answers, .seed = seed, .rewards_every = 0});
    // No save at quit: what the record holds was saved at the rounds' ends.
    return run;
}

/// What the round lines and the reviews say the record is, counted here on their own.
void count_into(Record& expected, const PlayedRun& run) {
    // An ASSERT leaves just this helper, which must return void for it to compile. The check comes
    // first because the loop indexes the reviews by the summaries' count.
    ASSERT_EQ(run.summaries.size(), run.reviews.size());
    for (std::size_t k = 0; k < run.summaries.size(); ++k) {
        const app::RoundSummary& s = run.summaries[k];
        // Counts on the entries that empty_record() has put in place: at() finds an entry but does
        // not make one.
        QuizRecord& q = expected.at(s.quiz);
        ++q.played;
        q.won += s.win ? 1 : 0;
        q.best_score = std::max(q.best_score, s.score);
        // The streak is brought up to date before best_streak looks at it; the other way round,
        // the latest win would be left out. Win, win, loss, win gives streaks 1, 2, 0, 1 and a
        // best of 2.
        q.streak = s.win ? q.streak + 1 : 0;
        q.best_streak = std::max(q.best_streak, q.streak);
        for (const ReviewRow& row : run.reviews[k].rows) {
            // Tallies are keyed by the question's text, so a question met again in a later round
            // adds to the same entry. The brackets create the tally at zero on first sight.
            ++q.questions[row.question].asked;
            q.questions[row.question].right += row.correct ? 1 : 0;
        }
    }
}

TEST(Record, AfterSeededRunsItEqualsTheRoundLinesAndThePreferencesKeepOnlyTheGamesKeys) {
    const TempFolder folder;
    const fs::path file = folder.path() / "preferences";
    // Written before the first run so that the byte comparison further down has something to
    // protect: the two keys and the heading must come through both runs unchanged.
    write_file(file, "# quillon preferences 1\nCharacter=2\nRewards=0\n");

    Record expected = empty_record();
    // Two runs of the program on one file: mostly misses first, then only right answers, so
    // the streaks both break and grow.
    const PlayedRun first = play_into(file, 6, app::AnswerChoice::Random, 3);
    // The same expected record goes through both counts without a reset, so a streak open at the
    // end of the first run carries into the second, as it must in the file.
    count_into(expected, first);
    const PlayedRun second = play_into(file, 4, app::AnswerChoice::Right, 8);
    count_into(expected, second);
    // Cycling through three quizzes, six rounds give math two and the next four give it two more.
    // With the streak check below, this shows that the comparison is not between two nearly empty
    // records.
    EXPECT_EQ(expected.at("math").played, 4);
    EXPECT_GT(expected.at("math").best_streak, 0);

    // The file is read back in two ways, through the function behind --stats and through a freshly
    // opened store, and both must agree with the count made from the round lines.
    EXPECT_EQ(app::read_record_for_stats(file, app::record_path_for(file, true)), expected);
    EXPECT_EQ(app::FileRecordStore(app::record_path_for(file, true), {}).record(), expected);
    EXPECT_EQ(read_text(file), "# quillon preferences 1\nCharacter=2\nRewards=0\n")
        << "the record has a file of its own";
    int asked = 0;
    for (const auto& [quiz, r] : expected) {
        for (const auto& [question, t] : r.questions) {
            asked += t.asked;
        }
    }
    // Six rounds and then four, with seven questions each, make 70 questions.
    EXPECT_EQ(asked, 7 * 10) << "every question of every round counted once";
}

TEST(Record, EachRoundAddsToItsQuizAndTheStreaksFollowTheWins) {
    struct Row {
        const char* name;
        std::vector<int> scores; ///< of successive math rounds
        QuizRecord expected;     ///< questions left out
    };
    // In the row {5, 5, 5, 0, 6} the streak runs 1, 2, 3, 0, 1: four wins of five, best score 6,
    // current streak 1 and best streak 3. Scores of 4 and 5 in the first rows pin both sides of
    // the winning line.
    const Row rows[] = {
        {"nothing played", {}, {}},
        {"one loss", {4}, {.played = 1, .won = 0, .best_score = 4, .streak = 0, .best_streak = 0, .questions = {}}},
        {"five right is a win", {5}, {.played = 1, .won = 1, .best_score = 5, .streak = 1, .best_streak = 1, .questions = {}}},
        {"a loss ends the streak", {7, 6, 2}, {.played = 3, .won = 2, .best_score = 7, .streak = 0, .best_streak = 2, .questions = {}}},
        {"a new streak below the best", {5, 5, 5, 0, 6}, {.played = 5, .won = 4, .best_score = 6, .streak = 1, .best_streak = 3, .questions = {}}},
        {"a new streak beyond the best", {5, 0, 5, 5}, {.played = 4, .won = 3, .best_score = 5, .streak = 2, .best_streak = 2, .questions = {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Record record = empty_record();
        for (const int score : row.scores) {
            RoundReview round{"math", {}};
            for (int q = 1; q <= 7; ++q) {
                // The first score questions are marked right and the rest wrong, so a score of 5
                // gives five right and two wrong. All seven rows carry the same text and so share
                // one tally.
                round.rows.push_back({q, "1 + 2 =", "3", "3", q <= score, 1.0});
            }
            app::add_round(record, round);
        }
        QuizRecord got = record.at("math");
        // That one tally grows by seven a round: the scores {7, 6, 2} leave it at 21. With nothing
        // played there is no tally to look up, hence the test for empty first.
        EXPECT_EQ(got.questions.empty() ? 0 : got.questions.at("1 + 2 =").asked,
                  7 * static_cast<int>(row.scores.size()));
        // The expected rows leave the questions out, and the comparison below covers the whole
        // struct, so they are dropped from this copy once checked.
        got.questions.clear();
        EXPECT_EQ(got, row.expected);
        EXPECT_EQ(record.at("capitals"), QuizRecord{}) << "other quizzes untouched";
    }
}

TEST(Record, APreferencesFileWithoutItsKeysReadsAsAnEmptyRecord) {
    const TempFolder folder;
    struct Row {
        const char* name;
        const char* bytes; ///< nullptr: no file at all
    };
    // The last row holds near misses of the form Record.<quiz>.<field>: one names a quiz that is
    // not among the three, the other lacks the dot after Record.
    const Row rows[] = {
        {"no file", nullptr},
        {"the game's keys only", "# quillon preferences 1\nCharacter=2\nRewards=0\n"},
        {"no keys at all", "# quillon preferences 1\n"},
        {"keys that only look like ours", "# quillon preferences 1\nRecord.history.played=4\nRecordmath.played=3\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = folder.path() / "preferences";
        // The rows share one folder, so the file of the row before must go, or the row without a
        // file would depend on its place in the table. Removing a file that does not exist is no
        // error.
        fs::remove(file);
        if (row.bytes != nullptr) {
            write_file(file, row.bytes);
        }
        // No record.toml is ever written here, so anything found would have to come from the
        // preferences file.
        const Record record = app::read_record_for_stats(file, folder.path() / "record.toml");
        EXPECT_EQ(record, empty_record());
        EXPECT_EQ(app::menu_lines(record),
                  (std::vector<std::string>{"Math: not played yet", "Capitals: not played yet",
                                            "Countries: not played yet"}));
    }
}

TEST(Record, ARoundOfNoQuizOfOursKeepsNothing) {
    app::MemoryRecordStore store;
    RoundReview round{"", {{1, "What is the time?", "3", "4", false, 1.0}}};
    // Having nothing to keep counts as success. The save count of zero below shows that the round
    // was skipped, not stored as an unchanged record.
    EXPECT_TRUE(app::keep_round(store, round));
    EXPECT_EQ(store.record(), empty_record());
    EXPECT_FALSE(store.holds("math"));
    EXPECT_EQ(store.saves(), 0);
}

TEST(Record, EveryBankQuestionHasItsOwnKeyAndItsQuiz) {
    std::set<std::string> texts;
    for (const std::string_view quiz : app::quiz_names()) {
        SCOPED_TRACE(std::string(quiz));
        const auto bank = app::bank_of(quiz);
        EXPECT_GE(bank.size(), 20u);
        std::set<std::string> ids;
        for (const std::string_view question : bank) {
            EXPECT_EQ(app::quiz_of(question), quiz) << question;
            const std::string id = app::question_id(question);
            EXPECT_EQ(id.size(), 8u);
            // The id becomes part of a preferences key, for example Record.math.qe40c292c.asked,
            // so the whole key must pass the store's own rule for names.
            EXPECT_TRUE(platform::valid_pref_key("Record." + std::string(quiz) + ".q" + id + ".asked"));
            ids.insert(id);
            texts.insert(std::string(question));
        }
        // A set drops duplicates, so a smaller count than the bank's means that two questions hash
        // to the same id.
        EXPECT_EQ(ids.size(), bank.size()) << "two questions of one quiz would share their tally";
    }
    // The texts of all quizzes go into one set because quiz_of finds the quiz from the text alone:
    // a question in two banks could not be told apart.
    EXPECT_EQ(texts.size(), 85u) << "45 math, 20 capitals and 20 countries questions, all different";
    EXPECT_EQ(app::quiz_of("What is the time?"), "");
    EXPECT_EQ(app::question_id(""), "811c9dc5") << "FNV-1a's starting value";
    EXPECT_EQ(app::question_id("a"), "e40c292c");
}

/// A small record: math played twice, capitals not at all, countries once.
Record sample() {
    Record r = empty_record();
    // Each pair is asked, then right, so {2, 0} is a question missed twice. The three questions
    // have 0, 2 and 1 misses, an order that matches neither output below.
    r.at("math") = {.played = 2, .won = 1, .best_score = 6, .streak = 1, .best_streak = 1,
                    .questions = {{"1 + 2 =", {2, 2}}, {"6 x 7 =", {2, 0}}, {"9 - 5 =", {1, 0}}}};
    r.at("countries") = {.played = 1, .won = 0, .best_score = 3, .streak = 0, .best_streak = 0,
                         .questions = {{"What country was known as Ceylon until 1972?", {1, 1}}}};
    return r;
}

TEST(Stats, PlainTextIsTheMenuLinesWithTheMostMissedQuestionsFirst) {
    // Misses are asked minus right: "6 x 7 =" was asked twice and never right, so it leads with 2
    // of 2. Questions without a miss are still listed, at the end.
    EXPECT_EQ(app::format_stats(sample()),
              "Math: 2 played, 1 won, best 6/7, streak 1 (best 1)\n"
              "  missed 2 of 2: \"6 x 7 =\"\n"
              "  missed 1 of 1: \"9 - 5 =\"\n"
              "  missed 0 of 2: \"1 + 2 =\"\n"
              "Capitals: not played yet\n"
              "Countries: 1 played, 0 won, best 3/7, streak 0 (best 0)\n"
              "  missed 0 of 1: \"What country was known as Ceylon until 1972?\"\n");
}

TEST(Stats, JsonIsOneObjectOnOneLineWithTheQuestionsInBankOrder) {
    // "9 - 5 =" comes before "6 x 7 =" here, the reverse of the plain text, since misses play no
    // part in this order. A quiz not yet played keeps its object, with zeros and an empty list, so
    // a tool finds the same fields for each quiz.
    EXPECT_EQ(app::format_stats_json(sample()),
              "{\"quizzes\":["
              "{\"quiz\":\"math\",\"played\":2,\"won\":1,\"best_score\":6,\"streak\":1,\"best_streak\":1,"
              "\"questions\":[{\"question\":\"1 + 2 =\",\"asked\":2,\"right\":2},"
              "{\"question\":\"9 - 5 =\",\"asked\":1,\"right\":0},"
              "{\"question\":\"6 x 7 =\",\"asked\":2,\"right\":0}]},"
              "{\"quiz\":\"capitals\",\"played\":0,\"won\":0,\"best_score\":0,\"streak\":0,\"best_streak\":0,"
              "\"questions\":[]},"
              "{\"quiz\":\"countries\",\"played\":1,\"won\":0,\"best_score\":3,\"streak\":0,\"best_streak\":0,"
              "\"questions\":[{\"question\":\"What country was known as Ceylon until 1972?\",\"asked\":1,\"right\":1}]}"
              "]}\n");
}

} // namespace
