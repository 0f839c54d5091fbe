/*
 * Keeps the player's results per quiz in the preferences store and formats them for the menu, for
 * --stats and as JSON. At the end of a round, keep_round reads that quiz's record, adds the round,
 * writes it back and saves; the display functions work from a Record that was read beforehand. One
 * table of quizzes drives it all: its names form the stored keys and its order is the order of the
 * output. Question tallies are stored under a hash of the question's text, so reading them back
 * starts from the quiz's question bank.
 */
#include "app/record.hpp"

#include "platform/journal.hpp"

#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "quiz/quiz_base.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace app {

namespace {

constexpr std::string_view kPrefix = "Record.";

// The name is part of every stored key, so changing it would leave the counts saved under the old
// one unread; the title is for display and can change freely.
struct QuizEntry {
    std::string_view name;  ///< in keys, --stats and the review
    std::string_view title; ///< on the menu line
    std::vector<std::string_view> (*bank)();
};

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
    // Compares before adding, because signed overflow is undefined. `more` must not be negative,
    // or the subtraction itself could overflow. With the count at the maximum and 1 more, the
    // count stays where it is.
    return count > std::numeric_limits<int>::max() - more ? std::numeric_limits<int>::max()
                                                          : count + more;
}

// For "math" and "played" this gives "Record.math.played".
std::string key(std::string_view quiz, std::string_view field) {
    std::string out(kPrefix);
    out += quiz;
    out += '.';
    out += field;
    return out;
}

// Gives "Record.math.q", eight hex digits, then ".asked" or ".right". The digits depend on the
// text, so rewording a question starts a new tally.
std::string question_key(std::string_view quiz, std::string_view question, std::string_view field) {
    return key(quiz, "q" + question_id(question) + "." + std::string(field));
}

/// A count as the store holds it; a hand-edited negative one reads as none.
int count_of(const platform::PrefsStore& store, const std::string& k) {
    return std::max(0, store.get_int(k, 0));
}

// An edited file can hold more right answers than questions asked: 2 asked and 5 right count as 0
// missed, not -3.
int misses(const QuestionTally& t) { return std::max(0, t.asked - t.right); }

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c; // UTF-8 is valid JSON as it stands
            }
        }
    }
    return out + '"';
}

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

// Searches the banks in table order, so a text found in two of them belongs to the earlier quiz.
// The text must match exactly; without a match the name is empty.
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

// The result is part of the stored keys, so the algorithm has to stay the same or saved tallies
// are no longer found. An empty text gives "811c9dc5".
std::string question_id(std::string_view question) {
    std::uint32_t hash = 2166136261u; // FNV-1a, 32 bits
    for (const char c : question) {
        // Through unsigned char, so that a non-ASCII byte gives the same id whether or not the
        // platform's char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Eight digits and the closing zero; %08x pads a small hash, so ids have one length.
    char out[9];
    std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(hash));
    return out;
}

namespace {

/// One quiz's record as the store holds it.
QuizRecord read_quiz_record(const platform::PrefsStore& store, const QuizEntry& q) {
    QuizRecord r;
    r.played = count_of(store, key(q.name, "played"));
    r.won = count_of(store, key(q.name, "won"));
    // Capped at the length of a round, so an edited file cannot make the menu show a best score
    // above the possible one.
    r.best_score = std::min(count_of(store, key(q.name, "best_score")),
                            static_cast<int>(game::kQuestionsPerRound));
    r.streak = count_of(store, key(q.name, "streak"));
    r.best_streak = count_of(store, key(q.name, "best_streak"));
    // A key holds only a hash, which cannot be turned back into a question, so the bank's texts
    // are used to look for tallies. Stored tallies for questions outside the bank are passed over.
    for (const std::string_view question : q.bank()) {
        const QuestionTally t{count_of(store, question_key(q.name, question, "asked")),
                              count_of(store, question_key(q.name, question, "right"))};
        // Questions without counts are left out, so the map lists only those the store knows
        // something about.
        if (t.asked > 0 || t.right > 0) {
            r.questions[std::string(question)] = t;
        }
    }
    return r;
}

const QuizEntry* quiz_entry(std::string_view name) {
    for (const QuizEntry& q : quizzes()) {
        if (q.name == name) {
            return &q;
        }
    }
    return nullptr;
}

} // namespace

// Each quiz of the table gets an entry, with zeros when nothing is stored; add_round needs that,
// as it ignores a round whose quiz has no entry.
Record read_record(const platform::PrefsStore& store) {
    Record record;
    for (const QuizEntry& q : quizzes()) {
        record[std::string(q.name)] = read_quiz_record(store, q);
    }
    return record;
}

// Updates the record in memory only. With a streak of 4 and a best of 4, a win makes both 5; a
// loss then sets the streak to 0 and leaves the best at 5.
void add_round(Record& record, const RoundReview& round) {
    const auto found = record.find(round.quiz);
    if (round.quiz.empty() || found == record.end()) {
        return;
    }
    QuizRecord& r = found->second;
    r.played = plus(r.played, 1);
    r.best_score = std::max(r.best_score, round.score());
    if (round.won()) {
        r.won = plus(r.won, 1);
        r.streak = plus(r.streak, 1);
        r.best_streak = std::max(r.best_streak, r.streak);
    } else {
        r.streak = 0;
    }
    for (const ReviewRow& row : round.rows) {
        // Creates a tally of zeros the first time a question turns up.
        QuestionTally& t = r.questions[row.question];
        t.asked = plus(t.asked, 1);
        t.right = plus(t.right, row.correct ? 1 : 0);
    }
}

// Overwrites the stored counts with those of `r`, so `r` must start from what was read, not from
// the round alone. It does not save; the caller does that.
void write_quiz_record(platform::PrefsStore& store, std::string_view quiz, const QuizRecord& r) {
    store.set_int(key(quiz, "played"), r.played);
    store.set_int(key(quiz, "won"), r.won);
    store.set_int(key(quiz, "best_score"), r.best_score);
    store.set_int(key(quiz, "streak"), r.streak);
    store.set_int(key(quiz, "best_streak"), r.best_streak);
    for (const auto& [question, t] : r.questions) {
        store.set_int(question_key(quiz, question, "asked"), t.asked);
        store.set_int(question_key(quiz, question, "right"), t.right);
    }
}

// Returns true when the round belongs to no known quiz, as there is nothing to write; otherwise
// the result is that of save().
bool keep_round(platform::PrefsStore& store, const RoundReview& round) {
    const QuizEntry* quiz = round.quiz.empty() ? nullptr : quiz_entry(round.quiz);
    if (quiz == nullptr) {
        return true; // nothing of ours to keep
    }
    // Only the round's own quiz is read and written back: the others stay as they are.
    Record record;
    record[std::string(quiz->name)] = read_quiz_record(store, *quiz);
    add_round(record, round);
    // The record holds a single entry, the one placed above, so begin() is the round's quiz.
    write_quiz_record(store, quiz->name, record.begin()->second);
    return store.save();
}

void keep_records(RoundWatch& watch, platform::Engine& engine) {
    // The callback holds a reference to the engine, so the engine must live for as long as the
    // watch can report a round.
    watch.on_round_end([&engine](const RoundReview& round) { keep_round(engine.prefs(), round); });
}

std::vector<std::string> menu_lines(const Record& record) {
    std::vector<std::string> lines;
    for (const QuizEntry& q : quizzes()) {
        // A quiz missing from the record is shown like one with no rounds, so there is one line
        // per quiz whatever the record holds.
        const auto found = record.find(q.name);
        const QuizRecord r = found != record.end() ? found->second : QuizRecord{};
        std::string line(q.title);
        if (r.played == 0) {
            line += ": not played yet";
        } else {
            line += ": " + std::to_string(r.played) + " played, " + std::to_string(r.won) +
                    " won, best " + std::to_string(r.best_score) + "/" +
                    std::to_string(game::kQuestionsPerRound) + ", streak " +
                    std::to_string(r.streak) + " (best " + std::to_string(r.best_streak) + ")";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string format_stats(const Record& record) {
    const std::vector<std::string> menu = menu_lines(record);
    std::string out;
    // Steps through the menu lines alongside the quizzes, which works because menu_lines gives one
    // line per quiz in the same order. It advances before the `continue`, so a skipped quiz does
    // not shift the rest.
    std::size_t k = 0;
    for (const QuizEntry& q : quizzes()) {
        out += menu[k++] + "\n";
        const auto found = record.find(q.name);
        if (found == record.end()) {
            continue;
        }
        // Copied into a vector, since the map is ordered by its keys and cannot be sorted by
        // tally. Misses of 3 out of 5, 1 out of 20 and 3 out of 9 come out as 3 of 9, 3 of 5, 1 of
        // 20.
        std::vector<std::pair<std::string, QuestionTally>> asked(found->second.questions.begin(),
                                                                 found->second.questions.end());
        // Most missed first, then most asked; ties keep the order of the texts.
        std::stable_sort(asked.begin(), asked.end(), [](const auto& a, const auto& b) {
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
    for (const QuizEntry& q : quizzes()) {
        const auto found = record.find(q.name);
        const QuizRecord r = found != record.end() ? found->second : QuizRecord{};
        out += first_quiz ? "" : ",";
        first_quiz = false;
        out += "{\"quiz\":" + json_string(q.name) + ",\"played\":" + std::to_string(r.played) +
               ",\"won\":" + std::to_string(r.won) + ",\"best_score\":" +
               std::to_string(r.best_score) + ",\"streak\":" + std::to_string(r.streak) +
               ",\"best_streak\":" + std::to_string(r.best_streak) + ",\"questions\":[";
        bool first_question = true;
        // Goes by the bank, so questions appear in the bank's order, unlike the sorted text
        // output, and those without a tally are skipped.
        for (const std::string_view question : q.bank()) {
            const auto t = r.questions.find(std::string(question));
            if (t == r.questions.end()) {
                continue;
            }
            out += first_question ? "" : ",";
            first_question = false;
            out += "{\"question\":" + json_string(question) + ",\"asked\":" +
                   std::to_string(t->second.asked) + ",\"right\":" +
                   std::to_string(t->second.right) + "}";
        }
        out += "]}";
    }
    return out + "]}\n";
}

// Reads the file without changing it. A file that does not exist is a player with no rounds yet
// and gives a record of zeros; other obstacles throw std::runtime_error with a message for the
// player.
Record read_record_file(const std::filesystem::path& file) {
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        return read_record(platform::MemoryPrefsStore{});
    }
    // Tested by itself because on Linux a folder can be opened for reading and fails only at the
    // first read, with a less helpful message.
    if (status.type() == std::filesystem::file_type::directory) {
        throw std::runtime_error("cannot read preferences file " + file.string() + ": it is a folder");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read preferences file " + file.string() + ": " +
                                 std::strerror(errno));
    }
    std::string bytes;
    char chunk[4096];
    // The last, shorter chunk makes read() fail but still leaves a count, so the second test keeps
    // it. The next pass then gets 0 bytes and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Stops once the limit is passed, so a huge file costs at most one chunk of memory beyond
        // it.
        if (bytes.size() > platform::kMaxPrefsFileBytes) {
            break;
        }
    }
    // Reaching the end of the file sets other flags but not bad(), so this catches only real read
    // errors.
    if (in.bad()) {
        throw std::runtime_error("cannot read preferences file " + file.string() + ": a read failed");
    }
    std::optional<platform::PrefsMap> values;
    // A file over the limit is not parsed; `values` stays empty and it gets the same message as
    // one that does not parse.
    if (bytes.size() <= platform::kMaxPrefsFileBytes) {
        values = platform::parse_prefs(bytes);
    }
    if (!values) {
        throw std::runtime_error("preferences file " + file.string() +
                                 " is not one this game wrote; the game moves it aside at its "
                                 "next start");
    }
    return read_record(platform::MemoryPrefsStore(std::move(*values)));
}

// Returns 1 when the record cannot be read, distinct from the 2 of a bad command line. The whole
// text is built before writing, so a failed read leaves standard output empty.
int print_stats(const std::filesystem::path& file, bool json) {
    Record record;
    try {
        record = read_record_file(file);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "quillon: %s\n", e.what());
        return 1;
    }
    const std::string text = json ? format_stats_json(record) : format_stats(record);
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

} // namespace app
