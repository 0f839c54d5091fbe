#pragma once
// The player's record, kept per quiz across runs: rounds played and won, the best score, the
// current and the best streak of won rounds, and for each question how often it was asked and
// answered right, so a player can see which questions they miss most.
//
// It lives in the preferences file beside the game's own keys, as integers under keys of its
// own, which the game never reads or writes ("Character" and "Rewards" are left alone):
//
//   Record.math.played=12          rounds played to their end
//   Record.math.won=5              of which won
//   Record.math.best_score=7       most right answers in one round
//   Record.math.streak=2           won rounds in a row, up to the last one
//   Record.math.best_streak=3      the longest such run
//   Record.math.q0095e113.asked=4  question "6 x 7 =" asked four times …
//   Record.math.q0095e113.right=3  … and answered right three times
//
// A question is keyed by `question_id`, a 32-bit hash of its text in eight hex digits, since a
// key holds only letters, digits, '_', '.' and '-'; the texts come back from the quiz's bank. A
// file without these keys is an empty record, and a file that has them is still read by any
// version of the game, because they are plain integer entries. A round counts once played to its
// seventh answer; one left half-way is not counted.

#include "app/round_review.hpp"
#include "platform/prefs_store.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// The quizzes a record is kept for, in menu order: "math", "capitals", "countries".
const std::vector<std::string_view>& quiz_names();

/// The quiz whose bank holds `question`, or "" when none does.
std::string_view quiz_of(std::string_view question);

/// The question texts of a quiz's bank, in bank order; empty for a name that is not a quiz.
std::vector<std::string_view> bank_of(std::string_view quiz);

/// Eight lower-case hex digits of a 32-bit FNV-1a hash of the text.
std::string question_id(std::string_view question);

struct QuestionTally {
    int asked = 0;
    int right = 0;
    friend bool operator==(const QuestionTally&, const QuestionTally&) = default;
};

struct QuizRecord {
    int played = 0;
    int won = 0;
    int best_score = 0;
    int streak = 0;
    int best_streak = 0;
    /// By question text, for the questions of the bank asked at least once.
    std::map<std::string, QuestionTally> questions;
    friend bool operator==(const QuizRecord&, const QuizRecord&) = default;
};

/// By quiz name; every quiz of quiz_names() is present, played or not.
using Record = std::map<std::string, QuizRecord, std::less<>>;

/// The record the store holds; keys missing or negative read as 0.
Record read_record(const platform::PrefsStore& store);

/// Adds one finished round to `record` (a round of a quiz that is not ours changes nothing).
void add_round(Record& record, const RoundReview& round);

/// Writes the record's keys of `quiz` into the store (no save).
void write_quiz_record(platform::PrefsStore& store, std::string_view quiz, const QuizRecord& record);

/// The hook every front end calls at a round's end: reads the quiz's record from the store, adds
/// the round, writes it back and saves the store. Returns the save's result (a failed save has
/// logged its line; the values stay in the store for the next save).
bool keep_round(platform::PrefsStore& store, const RoundReview& round);

/// Makes `watch` keep every round it sees end in `engine`'s preferences, by keep_round. The save
/// is the front end's, not the game's, so it goes into no journal.
void keep_records(RoundWatch& watch, platform::Engine& engine);

/// One line per quiz for the main menu:
/// "Math: 12 played, 5 won, best 7/7, streak 2 (best 3)" or "Capitals: not played yet".
std::vector<std::string> menu_lines(const Record& record);

/// `quillon --stats`: per quiz its menu line, then one line per question asked, most missed
/// first: `  missed 1 of 4: "6 x 7 ="`.
std::string format_stats(const Record& record);

/// `quillon --stats --json`: one JSON object on one line, quizzes in menu order, questions in
/// bank order.
std::string format_stats_json(const Record& record);

/// The record in the preferences file `file`, read without changing anything on disk. A missing
/// file is an empty record; an unreadable or corrupt one throws std::runtime_error with one
/// line saying which and why.
Record read_record_file(const std::filesystem::path& file);

/// `quillon --stats [--json]`: prints the record in `file` to standard output and returns 0, or
/// one line on standard error and returns 1 when the file cannot be read.
int print_stats(const std::filesystem::path& file, bool json);

} // namespace app
