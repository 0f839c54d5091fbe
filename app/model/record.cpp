/*
 * Keeps the running tally of rounds played, per quiz and per question, and renders it for the menu
 * and for the text and JSON statistics. One table of built-in quizzes fixes their names, order and
 * question banks; teachers' lessons are not in it and are recognised by a record key from which
 * lesson_file_of gets a file. A finished round comes in through the watch callback, is added to a
 * copy of its own quiz's tally, and goes back to the store to be saved. The statistics take the
 * opposite path: a record becomes a list of entries, which both formatters then print.
 */
#include "app/model/record.hpp"

#include "app/model/json_text.hpp"

#include "app/model/record_store.hpp"

#include "platform/journal.hpp"

#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "quiz/quiz_base.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace app {

namespace {

struct QuizEntry {
    std::string_view name;  ///< in keys, --stats and the review
    std::string_view title; ///< on the menu line
    // A function, not a stored list: each call returns a fresh vector, so callers looping over a
    // bank should fetch it once.
    std::vector<std::string_view> (*bank)();
};

// The order here is the order of the menu lines and of the statistics, and decides which quiz
// quiz_of names first. The names are also record keys, so renaming one detaches the tallies kept
// under the old name.
const std::vector<QuizEntry>& quizzes() {
    static const std::vector<QuizEntry> kQuizzes = {
        {"math", "Math", &game::MathQuiz::bank_questions},
        {"capitals", "Capitals", &game::GeographyQuiz::bank_questions},
        {"countries", "Countries", &game::CountriesQuiz::bank_questions},
    };
    return kQuizzes;
}

/// One more, stopping at the largest count a preferences file holds.
int plus(int count, int more) {
    // Compares against max - more because count + more could itself overflow, which is undefined
    // for int. This holds only for a `more` of zero or above; callers pass 0 or 1.
    return count > std::numeric_limits<int>::max() - more ? std::numeric_limits<int>::max()
                                                          : count + more;
}

// Clamped so that a tally with more right than asked counts as no misses: asked 3, right 5 gives
// 0, not -2.
int misses(const QuestionTally& t) { return std::max(0, t.asked - t.right); }

} // namespace

const std::vector<std::string_view>& quiz_names() {
    static const std::vector<std::string_view> kNames = [] {
        std::vector<std::string_view> names;
        for (const QuizEntry& q : quizzes()) {
            names.push_back(q.name);
        }
        return names;
    }();
    return kNames;
}

// Matches the whole text exactly, byte for byte, and returns an empty view when no built-in bank
// holds it, as for a lesson's question.
std::string_view quiz_of(std::string_view question) {
    for (const QuizEntry& q : quizzes()) {
        const auto bank = q.bank();
        if (std::find(bank.begin(), bank.end(), question) != bank.end()) {
            return q.name;
        }
    }
    return {};
}

std::vector<std::string_view> bank_of(std::string_view quiz) {
    for (const QuizEntry& q : quizzes()) {
        if (q.name == quiz) {
            return q.bank();
        }
    }
    return {};
}

std::string question_id(std::string_view question) {
    std::uint32_t hash = 2166136261u; // FNV-1a, 32 bits
    for (const char c : question) {
        // The cast matters for UTF-8 text: where char is signed, a byte such as 0xC3 would be
        // sign-extended and flip the upper 24 bits too, giving another id.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Eight hex digits, zero-padded, and the terminating null.
    char out[9];
    std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(hash));
    return out;
}

// Every built-in quiz gets an entry up front, because add_round drops a round whose quiz has none
// unless it is a lesson.
Record empty_record() {
    Record record;
    for (const QuizEntry& q : quizzes()) {
        record[std::string(q.name)] = {};
    }
    return record;
}

void add_round(Record& record, const RoundReview& round) {
    auto found = record.find(round.quiz);
    // A lesson gets its entry with its first round, since no table lists lessons beforehand.
    if (found == record.end() && !lesson_file_of(round.quiz).empty()) {
        found = record.emplace(round.quiz, QuizRecord{}).first;
    }
    if (round.quiz.empty() || found == record.end()) {
        return;
    }
    QuizRecord& r = found->second;
    // A round without a title leaves the one already kept.
    if (!round.title.empty()) {
        r.title = round.title;
    }
    r.played = plus(r.played, 1);
    r.best_score = std::max(r.best_score, round.score());
    if (round.won()) {
        r.won = plus(r.won, 1);
        r.streak = plus(r.streak, 1);
        // Runs after the streak has grown, so a win at streak 3, best 3 gives 4 and 4. A loss
        // resets only the streak; the best stays.
        r.best_streak = std::max(r.best_streak, r.streak);
    } else {
        r.streak = 0;
    }
    for (const ReviewRow& row : round.rows) {
        // A question not seen before starts from a zero tally, and one that appears twice in a
        // round counts twice.
        QuestionTally& t = r.questions[row.question];
        t.asked = plus(t.asked, 1);
        t.right = plus(t.right, row.correct ? 1 : 0);
    }
}

// Returns true both when the round was saved and when there was nothing to keep; false comes only
// from a failed save.
bool keep_round(RecordStore& store, const RoundReview& round) {
    const auto found = store.record().find(round.quiz);
    const bool lesson = !lesson_file_of(round.quiz).empty();
    if (round.quiz.empty() ||
        (!lesson && (found == store.record().end() || bank_of(round.quiz).empty()))) {
        return true; // nothing of ours to keep
    }
    // Only the round's own quiz changes: the others stay as they are.
    Record record{{round.quiz, found != store.record().end() ? found->second : QuizRecord{}}};
    add_round(record, round);
    store.set_quiz(round.quiz, record.begin()->second);
    return store.save();
}

void keep_records(RoundWatch& watch, RecordStore& store) {
    // The callback holds the store by reference, so the store must outlive every round the watch
    // reports.
    watch.on_round_end([&store](const RoundReview& round) { keep_round(store, round); });
}

namespace {

/// "12 played, 5 won, best 7/7, streak 2 (best 3)", or "not played yet".
std::string tally_line(const QuizRecord& r) {
    if (r.played == 0) {
        return "not played yet";
    }
    return std::to_string(r.played) + " played, " + std::to_string(r.won) + " won, best " +
           std::to_string(r.best_score) + "/" + std::to_string(game::kQuestionsPerRound) +
           ", streak " + std::to_string(r.streak) + " (best " + std::to_string(r.best_streak) + ")";
}

/// One quiz of the record as --stats shows it: the built-in quizzes in menu order with their
/// banks, then the teachers' lessons the record holds, by file.
struct StatsEntry {
    std::string name;
    std::string line_title; ///< "Math", or `Lesson "The planets" (/path/the_planets.toml)`
    std::string title;      ///< a lesson's title, "" for a built-in quiz
    QuizRecord record;
    std::vector<std::string> order; ///< the questions in the order JSON lists them
};

std::vector<StatsEntry> stats_entries(const Record& record) {
    std::vector<StatsEntry> out;
    for (const QuizEntry& q : quizzes()) {
        const auto found = record.find(q.name);
        StatsEntry e{std::string(q.name), std::string(q.title), {},
                     found != record.end() ? found->second : QuizRecord{}, {}};
        for (const std::string_view question : q.bank()) {
            e.order.emplace_back(question);
        }
        out.push_back(std::move(e));
    }
    for (const auto& [name, r] : record) {
        const std::string_view file = lesson_file_of(name);
        // Built-in quizzes were added above, and other keys that name no lesson file are left out.
        if (file.empty()) {
            continue;
        }
        // Without a kept title the file's stem stands in, underscores and all: the_planets.toml
        // shows as "the_planets".
        const std::string title =
            r.title.empty() ? std::filesystem::path(file).stem().string() : r.title;
        StatsEntry e{name, "Lesson " + platform::quoted(title) + " (" + std::string(file) + ")",
                     title, r, {}};
        for (const auto& question : r.questions) {
            e.order.push_back(question.first);
        }
        out.push_back(std::move(e));
    }
    return out;
}

} // namespace

std::vector<std::string> menu_lines(const Record& record) {
    std::vector<std::string> lines;
    for (const QuizEntry& q : quizzes()) {
        const auto found = record.find(q.name);
        lines.push_back(std::string(q.title) + ": " +
                        tally_line(found != record.end() ? found->second : QuizRecord{}));
    }
    return lines;
}

std::string format_stats(const Record& record) {
    std::string out;
    for (const StatsEntry& e : stats_entries(record)) {
        out += e.line_title + ": " + tally_line(e.record) + "\n";
        // Copied into a vector because the tallies are keyed by text and cannot be reordered in
        // place.
        std::vector<std::pair<std::string, QuestionTally>> asked(e.record.questions.begin(),
                                                                 e.record.questions.end());
        // Most missed first, then most asked; ties keep the order of the texts.
        std::stable_sort(asked.begin(), asked.end(), [](const auto& a, const auto& b) {
            // Missed 2 of 5 comes before missed 2 of 3, and both before missed 1 of 9.
            if (misses(a.second) != misses(b.second)) {
                return misses(a.second) > misses(b.second);
            }
            return a.second.asked > b.second.asked;
        });
        for (const auto& [question, t] : asked) {
            out += "  missed " + std::to_string(misses(t)) + " of " + std::to_string(t.asked) +
                   ": " + platform::quoted(question) + "\n";
        }
    }
    return out;
}

std::string format_stats_json(const Record& record) {
    std::string out = "{\"quizzes\":[";
    bool first_quiz = true;
    for (const StatsEntry& e : stats_entries(record)) {
        const QuizRecord& r = e.record;
        out += first_quiz ? "" : ",";
        first_quiz = false;
        out += "{\"quiz\":" + json_quoted(e.name);
        if (const std::string_view file = lesson_file_of(e.name); !file.empty()) {
            out += ",\"title\":" + json_quoted(e.title) + ",\"file\":" + json_quoted(file);
        }
        out += ",\"played\":" + std::to_string(r.played) + ",\"won\":" + std::to_string(r.won) +
               ",\"best_score\":" + std::to_string(r.best_score) + ",\"streak\":" +
               std::to_string(r.streak) + ",\"best_streak\":" + std::to_string(r.best_streak) +
               ",\"questions\":[";
        bool first_question = true;
        for (const std::string& question : e.order) {
            const auto t = r.questions.find(question);
            // A bank question never asked has no tally and is skipped. For a built-in quiz the
            // list follows its bank, so a kept question that is no longer in the bank appears in
            // the text statistics but not here.
            if (t == r.questions.end()) {
                continue;
            }
            out += first_question ? "" : ",";
            first_question = false;
            out += "{\"question\":" + json_quoted(question) + ",\"asked\":" +
                   std::to_string(t->second.asked) + ",\"right\":" +
                   std::to_string(t->second.right) + "}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

// Returns the exit status: 0 once the statistics are written, 1 when the record cannot be read,
// with the reason on stderr and nothing on stdout.
int print_stats(const std::filesystem::path& prefs, const std::filesystem::path& record, bool json) {
    Record kept;
    try {
        kept = read_record_for_stats(prefs, record);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
        return 1;
    }
    const std::string text = json ? format_stats_json(kept) : format_stats(kept);
    // Written by length, not as a format string, so a '%' in a question prints as it is.
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace app
