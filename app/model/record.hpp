#pragma once
// The player's record, kept per quiz across runs: rounds played and won, the best score, the
// current and the best streak of won rounds, and for each question how often it was asked and
// answered right, so a player can see which questions they miss most.
//
// It is kept in a file of its own (app/model/record_store.hpp says where and how), by quiz name and by
// question text. A round counts once played to its seventh answer; one left half-way is not
// counted.

#include "app/model/round_review.hpp"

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

/// Eight lower-case hex digits of a 32-bit FNV-1a hash of the text: how the preferences keys of
/// earlier versions named a question.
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
    std::string title{}; ///< a teacher's lesson's title, as it was when last played; "" otherwise
    /// By question text, for the questions of the bank asked at least once.
    std::map<std::string, QuestionTally> questions;
    friend bool operator==(const QuizRecord&, const QuizRecord&) = default;
};

/// By quiz name; every quiz of quiz_names() is present, played or not.
using Record = std::map<std::string, QuizRecord, std::less<>>;

/// Every quiz of quiz_names(), nothing played.
Record empty_record();

/// Adds one finished round to `record` (a round of a quiz that is not ours changes nothing; a
/// teacher's lesson is ours, and starts its record with its first round).
void add_round(Record& record, const RoundReview& round);

class RecordStore;

/// The hook every front end calls at a round's end: adds the round to its quiz's record in the
/// store and saves the store. Returns the save's result (a failed save has logged its line; the
/// round stays in the store for the next save).
bool keep_round(RecordStore& store, const RoundReview& round);

/// Makes `watch` keep every round it sees end in `store`, by keep_round. The save is the front
/// end's, not the game's, so it goes into no journal.
void keep_records(RoundWatch& watch, RecordStore& store);

/// One line per quiz for the main menu:
/// "Math: 12 played, 5 won, best 7/7, streak 2 (best 3)" or "Capitals: not played yet".
std::vector<std::string> menu_lines(const Record& record);

/// `quillon --stats`: per quiz its menu line, then one line per question asked, most missed
/// first: `  missed 1 of 4: "6 x 7 ="`.
std::string format_stats(const Record& record);

/// `quillon --stats --json`: one JSON object on one line, quizzes in menu order, questions in
/// bank order.
std::string format_stats_json(const Record& record);

/// The record `--stats` shows: the record file `record`, and the record keys a preferences
/// file `prefs` of an earlier version still holds (where both hold a quiz, the record file's),
/// both read as the game reads them and nothing changed on disk. Missing files are an empty
/// record; a file the game would not read throws std::runtime_error with one line saying which
/// and what the game does with it.
Record read_record_for_stats(const std::filesystem::path& prefs, const std::filesystem::path& record);

/// `quillon --stats [--json]`: prints that record to standard output and returns 0, or one line
/// on standard error and returns 1.
int print_stats(const std::filesystem::path& prefs, const std::filesystem::path& record, bool json);

} // namespace app
