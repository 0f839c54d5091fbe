/*
 * Turns quiz records into TOML bytes and back, keeps them in memory or in a file, and takes over
 * records still held under old preferences keys. Loading runs from a guarded read through
 * parse_record and quiz_from into a KeptRecord; saving runs back through table_of and
 * format_record to a durable replace. Each KeptRecord pairs the records with the set of quizzes
 * really held, and that set decides what is written and what a migration may fill in. A file store
 * reads its file in the constructor and settles there whether later saves may replace it. The
 * --stats reader shares the parsing and the merge rule, but throws where the store logs or moves a
 * file.
 */
#include "app/model/record_store.hpp"

#include "platform/durable_file.hpp"
#include "quiz/quiz_base.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace app {

namespace {

/// How many names a corrupt record file may be moved aside to, as for the preferences.
constexpr int kCorruptCopyLimit = platform::kCorruptCopyLimit;
constexpr std::string_view kHeader = "# quillon record\n";

// Sets the record and the held mark together, so each name in `held` also has an entry in
// `record`; the later record.at(quiz) calls rely on that. An existing record is replaced whole,
// not added to.
void hold(KeptRecord& kept, std::string_view quiz, const QuizRecord& record) {
    kept.record[std::string(quiz)] = record;
    kept.held.emplace(quiz);
}

// Asks `held`, not `record`, because every known quiz has an entry of zeros in `record` whether or
// not anything was stored for it.
bool holding(const KeptRecord& kept, std::string_view quiz) {
    return kept.held.find(quiz) != kept.held.end();
}

/// A count as the file holds it: anything but a non-negative integer reads as none, and a
/// count beyond what an int holds stops there.
int count_in(const toml::node* node) {
    // The library's value<>() also converts some other types, such as a boolean or a whole float,
    // so is_integer() below is what keeps `played = 4.0` from counting as 4.
    const std::optional<std::int64_t> value = node != nullptr ? node->value<std::int64_t>() : std::nullopt;
    if (!value || !node->is_integer() || *value < 0) {
        return 0;
    }
    // The limit is applied while the number is still 64 bits wide: 3000000000 becomes 2147483647
    // instead of wrapping in the cast.
    return static_cast<int>(std::min<std::int64_t>(*value, std::numeric_limits<int>::max()));
}

// Each field is read on its own, so a missing or mistyped one falls back to its default without
// costing the rest of the quiz. best_score is also capped at the number of questions in a round,
// so an edited file cannot show more than a full score.
QuizRecord quiz_from(const toml::table& table) {
    QuizRecord r;
    r.played = count_in(table.get("played"));
    r.won = count_in(table.get("won"));
    r.best_score = std::min(count_in(table.get("best_score")), static_cast<int>(game::kQuestionsPerRound));
    r.streak = count_in(table.get("streak"));
    r.best_streak = count_in(table.get("best_streak"));
    if (const toml::node* title = table.get("title"); title != nullptr && title->is_string()) {
        r.title = *title->value<std::string>();
    }
    if (const toml::table* questions = table.get_as<toml::table>("questions")) {
        for (const auto& [text, tally] : *questions) {
            const toml::table* t = tally.as_table();
            if (t == nullptr) {
                continue;
            }
            const QuestionTally q{count_in(t->get("asked")), count_in(t->get("right"))};
            // Keeps the map to questions with something counted: `{ asked = -3, right = 0 }` reads
            // as two zeros and makes no entry.
            if (q.asked > 0 || q.right > 0) {
                r.questions[std::string(text.str())] = q;
            }
        }
    }
    return r;
}

// The inverse of quiz_from. An empty title and an empty question map are left out, and reading
// their absence gives the same empty values back. Keys come out in sorted order, so equal records
// give equal bytes, which save() needs to recognise an unchanged file.
toml::table table_of(const QuizRecord& r) {
    toml::table table{{"played", r.played},           {"won", r.won},
                      {"best_score", r.best_score},   {"streak", r.streak},
                      {"best_streak", r.best_streak}};
    if (!r.title.empty()) {
        table.insert("title", r.title);
    }
    if (!r.questions.empty()) {
        toml::table questions;
        for (const auto& [text, t] : r.questions) {
            toml::table tally{{"asked", t.asked}, {"right", t.right}};
            // Inline form puts each question on one line, as `"6 x 7 =" = { asked = 4, right = 3
            // }`, instead of giving it a table heading of its own.
            tally.is_inline(true);
            questions.insert(text, std::move(tally));
        }
        table.insert("questions", std::move(questions));
    }
    return table;
}

// ---- the keys of the record in the preferences, before the record file ----------------------

constexpr std::string_view kLegacyPrefix = "Record.";
// The per-quiz number keys. There is none for a title, so a quiz taken from the preferences starts
// with an empty one.
constexpr std::string_view kLegacyFields[] = {"played", "won", "best_score", "streak", "best_streak"};

std::string legacy_key(std::string_view quiz, std::string_view field) {
    return std::string(kLegacyPrefix) + std::string(quiz) + "." + std::string(field);
}

// For quiz "math" and field "asked" this gives "Record.math.q", the eight hex digits of the
// question's hash, then ".asked". The spelling must stay as it is, or existing keys are no longer
// found.
std::string legacy_question_key(std::string_view quiz, std::string_view question, std::string_view field) {
    return legacy_key(quiz, "q" + question_id(question) + "." + std::string(field));
}

/// Every key of the record the preferences may hold for `quiz`.
std::vector<std::string> legacy_keys(std::string_view quiz) {
    // The same list serves to detect an old record and to erase it, so a key left out here would
    // stay behind in the preferences after a move.
    std::vector<std::string> keys;
    for (const std::string_view field : kLegacyFields) {
        keys.push_back(legacy_key(quiz, field));
    }
    for (const std::string_view question : bank_of(quiz)) {
        keys.push_back(legacy_question_key(quiz, question, "asked"));
        keys.push_back(legacy_question_key(quiz, question, "right"));
    }
    return keys;
}

} // namespace

// ---- stores -----------------------------------------------------------------------------------

bool MemoryRecordStore::holds(std::string_view quiz) const { return holding(kept_, quiz); }

void MemoryRecordStore::set_quiz(std::string_view quiz, const QuizRecord& record) { hold(kept_, quiz, record); }

// Cannot fail, so the inherited save_outcome() reports Saved; saves() lets a caller see how often
// it was asked.
bool MemoryRecordStore::save() {
    ++saves_;
    return true;
}

// Each outcome of the read ends in one of three states: a record taken over, `problem` set (the
// file is to be moved aside), or keep_reason_ set (the file stays and every save() is refused). A
// missing file sets none of them, so the store starts from the empty record and may save.
FileRecordStore::FileRecordStore(std::filesystem::path file, platform::LogLineFn log_line)
    : file_(std::move(file)), log_(std::move(log_line)) {
    using platform::ReadStatus;
    const std::string name = file_.string();
    const platform::ReadResult read = platform::read_guarded_file(file_, kMaxRecordFileBytes);
    std::string problem;
    switch (read.status) {
    case ReadStatus::Missing:
        break;
    case ReadStatus::Failed:
        keep_reason_ = "the file there could not be read, so it is kept as it is";
        log("Could not read record file " + name + ": " + platform::error_text(read.error) +
            "; starting with no record and keeping the file as it is");
        break;
    case ReadStatus::NotAFile:
        keep_reason_ = "what is there is not a regular file, so it is kept as it is";
        log("Record file " + name + " is not a regular file; starting with no record and keeping it as it is");
        break;
    case ReadStatus::TooLarge:
        problem = "larger than " + std::to_string(kMaxRecordFileBytes) + " bytes";
        break;
    case ReadStatus::Read: {
        ParsedRecord parsed = parse_record(read.bytes);
        if (parsed.kept) {
            // A later version is told apart from corruption by the version number alone. Text that
            // does not parse, or has no version, leaves the number at 0 and so falls to the last
            // branch.
            kept_ = std::move(*parsed.kept);
        } else if (parsed.version > kRecordVersion) {
            keep_reason_ = "it was written by a later version of the game, so it is kept as it is";
            log("Record file " + name + " was written by a later version of the game (version " +
                std::to_string(parsed.version) + "); starting with no record and keeping it as it is");
        } else {
            problem = parsed.problem;
        }
        break;
    }
    }
    if (!problem.empty()) {
        // Set the file itself aside (through a link, the file the link names), so that the next
        // save writes a fresh one where the old one was and the link, if any, stays.
        const std::filesystem::path target = platform::link_target(file_);
        int error = 0;
        // After a successful move keep_reason_ stays empty, so the next save may create a new
        // file. If the move fails, setting it stops that save from overwriting the only copy.
        if (const auto aside = platform::set_aside(target, kCorruptCopyLimit, error)) {
            log("Record file " + name + " is corrupt (" + problem + "); moved it to " +
                aside->string() + " and starting with no record");
        } else {
            keep_reason_ = "the corrupt file there could not be moved aside, so it is kept as it is";
            log("Record file " + name + " is corrupt (" + problem + ") and could not be moved aside (" +
                platform::error_text(error) + "); starting with no record and keeping the file as it is");
        }
    }
    // Works on the link's target, as save() does, since that is the path the replacing writes are
    // made for.
    platform::remove_stale_temp_files(platform::link_target(file_));
}

bool FileRecordStore::holds(std::string_view quiz) const { return holding(kept_, quiz); }

void FileRecordStore::set_quiz(std::string_view quiz, const QuizRecord& record) { hold(kept_, quiz, record); }

void FileRecordStore::log(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

// Always returns false, so save() can return its result directly. A different reason is logged
// again, and a successful save clears the remembered one: three rounds failing alike give one
// line, and a failure after a recovery gives a new one.
bool FileRecordStore::fail_save(const std::string& reason) {
    // Once per failure: the same failure again, round after round, adds nothing.
    if (reason != last_failure_) {
        log("Could not save the record to " + file_.string() + ": " + reason);
        last_failure_ = reason;
    }
    return false;
}

bool FileRecordStore::save() {
    // Checked before anything else, so a file that must be kept is not touched. The constructor
    // alone sets the reason, so the refusal lasts as long as the store.
    if (!keep_reason_.empty()) {
        return fail_save(keep_reason_);
    }
    std::string bytes = format_record(kept_);
    // What the file already holds is not written again (a round that changed nothing of the
    // record, a quit after a saved round): one small read instead of two syncs of the disk.
    if (const std::filesystem::path target = platform::link_target(file_); !platform::file_holds(target, bytes)) {
        // An empty string means the replace worked. On failure the function leaves before written_
        // changes, so that still shows the last successful save.
        if (const std::string failed = platform::replace_file_durably(target, bytes); !failed.empty()) {
            return fail_save(failed);
        }
    }
    // Reached both after a write and when the file already held these bytes. The move empties
    // `bytes`, so it has to follow the comparison and the write.
    written_ = std::move(bytes);
    if (!last_failure_.empty()) {
        log("Saved the record to " + file_.string() + " again");
        last_failure_.clear();
    }
    return true;
}

// ---- the file's bytes -------------------------------------------------------------------------

std::string format_record(const KeptRecord& kept) {
    toml::table quizzes;
    for (const auto& [quiz, r] : kept.record) {
        // A held quiz is written even when all its values are zero, so that the next start still
        // finds it held and a migration does not fill it from old keys. A quiz with neither a mark
        // nor any value is left out.
        if (holding(kept, quiz) || r != QuizRecord{}) {
            quizzes.insert(quiz, table_of(r));
        }
    }
    toml::table root{{"version", kRecordVersion}};
    root.insert("quizzes", std::move(quizzes));
    std::ostringstream out;
    // Basic strings only: a literal string cannot hold every text (a newline, a quote).
    out << kHeader << toml::toml_formatter{root, toml::format_flags::allow_unicode_strings} << '\n';
    return out.str();
}

// The caller tells three results apart: `kept` set means readable; `kept` empty with a version
// above kRecordVersion means a later game's file; `kept` empty otherwise means corrupt, with
// `problem` saying why. The version is checked before the quizzes, so a later layout is not judged
// by the rules of this one.
ParsedRecord parse_record(std::string_view bytes) {
    ParsedRecord parsed;
    if (bytes.empty()) {
        // Never left by a save, but no trifle to set aside either: an empty record.
        parsed.kept.emplace();
        parsed.version = kRecordVersion;
        return parsed;
    }
    toml::table root;
    try {
        root = toml::parse(bytes);
    } catch (const toml::parse_error& e) {
        const auto& at = e.source().begin;
        parsed.problem = "not TOML at line " + std::to_string(at.line) + ": " + std::string(e.description());
        return parsed;
    }
    const toml::node* version = root.get("version");
    if (version == nullptr || !version->is_integer()) {
        parsed.problem = "no version number";
        return parsed;
    }
    const std::int64_t number = *version->value<std::int64_t>();
    // Clamping keeps the comparison with kRecordVersion right for the caller: 5000000000 becomes
    // 2147483647, still a later version, where a plain narrowing could turn it into some other
    // number.
    parsed.version = static_cast<int>(std::clamp<std::int64_t>(number, std::numeric_limits<int>::min(),
                                                               std::numeric_limits<int>::max()));
    if (number > kRecordVersion) {
        parsed.problem = "version " + std::to_string(number) + " is of a later game";
        return parsed;
    }
    if (number < 1) {
        parsed.problem = "version " + std::to_string(number) + " is no version of ours";
        return parsed;
    }
    KeptRecord kept;
    // A file without `quizzes` is a valid record with nothing held, while `quizzes = 3` makes the
    // whole file corrupt. Inside the table, an entry that is not itself a table is skipped.
    if (const toml::node* quizzes = root.get("quizzes")) {
        if (!quizzes->is_table()) {
            parsed.problem = "quizzes is not a table";
            return parsed;
        }
        for (const auto& [quiz, table] : *quizzes->as_table()) {
            if (const toml::table* t = table.as_table()) {
                hold(kept, quiz.str(), quiz_from(*t));
            }
        }
    }
    parsed.kept = std::move(kept);
    return parsed;
}

// With prefs "/d/p.toml" this gives "/d/record.toml" when not named and "/d/p.toml.record.toml"
// when named. The suffix is added to the full name instead of replacing the extension, so "p.toml"
// and "p.json" get different record files.
std::filesystem::path record_path_for(const std::filesystem::path& prefs, bool named) {
    if (!named) {
        return prefs.parent_path() / "record.toml";
    }
    return std::filesystem::path(prefs.string() + ".record.toml");
}

// ---- moving the record out of the preferences -------------------------------------------------

KeptRecord legacy_record(const platform::PrefsStore& prefs) {
    KeptRecord kept;
    // Reads an absent key as 0 and raises a negative count to 0, matching what count_in does for
    // the file.
    const auto count = [&prefs](const std::string& key) { return std::max(0, prefs.get_int(key, 0)); };
    for (const std::string_view quiz : quiz_names()) {
        const std::vector<std::string> keys = legacy_keys(quiz);
        // One key is enough, even with the value 0: the quiz then counts as held, and
        // migrate_record will erase its keys.
        if (std::none_of(keys.begin(), keys.end(), [&](const std::string& k) { return prefs.has_key(k); })) {
            continue;
        }
        QuizRecord r;
        r.played = count(legacy_key(quiz, "played"));
        r.won = count(legacy_key(quiz, "won"));
        r.best_score = std::min(count(legacy_key(quiz, "best_score")), static_cast<int>(game::kQuestionsPerRound));
        r.streak = count(legacy_key(quiz, "streak"));
        r.best_streak = count(legacy_key(quiz, "best_streak"));
        // The old keys hold only a hash of the question, which cannot be turned back into text, so
        // the bank is walked and each question's key looked up. The result is stored by the text
        // itself.
        for (const std::string_view question : bank_of(quiz)) {
            const QuestionTally t{count(legacy_question_key(quiz, question, "asked")),
                                  count(legacy_question_key(quiz, question, "right"))};
            if (t.asked > 0 || t.right > 0) {
                r.questions[std::string(question)] = t;
            }
        }
        hold(kept, quiz, r);
    }
    return kept;
}

// The order is what protects the record: copy into the store, save the store, and only then erase
// the old keys. A stop at any point leaves the values in at least one of the two files, and a
// repeated run is harmless because quizzes already held are skipped.
bool migrate_record(platform::PrefsStore& prefs, RecordStore& record, const platform::LogLineFn& log) {
    const KeptRecord old = legacy_record(prefs);
    if (old.held.empty()) {
        return true;
    }
    const auto say = [&log](const std::string& line) {
        if (log) {
            log(line);
        }
    };
    int moved = 0;
    for (const std::string& quiz : old.held) {
        if (!record.holds(quiz)) { // the record file's own values win
            record.set_quiz(quiz, old.record.at(quiz));
            ++moved;
        }
    }
    // Saves even when nothing was copied, since the old keys may go only once the record file is
    // known to be good. Only Failed stops the move; a save still awaiting confirmation lets it go
    // on.
    if (record.save_outcome() == platform::SaveOutcome::Failed) {
        say("Kept the record in the preferences: the record file could not be saved");
        return false;
    }
    // Covers every quiz found in the preferences, including those the record file already held;
    // otherwise their keys would be found again at each start.
    for (const std::string& quiz : old.held) {
        for (const std::string& key : legacy_keys(quiz)) {
            prefs.erase(key);
        }
    }
    if (prefs.save_outcome() == platform::SaveOutcome::Failed) {
        say("Moved the record out of the preferences, which still hold its keys until a save works");
        return false;
    }
    // `moved` counts copied quizzes only, so finishing an interrupted move can report "0 quizzes".
    say("Moved the record of " + std::to_string(moved) + (moved == 1 ? " quiz" : " quizzes") +
        " out of the preferences into its own file");
    return true;
}

// ---- --stats ----------------------------------------------------------------------------------

Record read_record_for_stats(const std::filesystem::path& prefs, const std::filesystem::path& record) {
    using platform::ReadStatus;
    // Follows the same cases as FileRecordStore's constructor, but with a throw in place of the
    // log line and the move, so asking for statistics leaves the files alone. The record file
    // comes first, so a problem there is reported before the preferences are read.
    KeptRecord kept;
    const platform::ReadResult read = platform::read_guarded_file(record, kMaxRecordFileBytes);
    const std::string name = record.string();
    switch (read.status) {
    case ReadStatus::Missing:
        break;
    case ReadStatus::Failed:
        throw std::runtime_error("cannot read record file " + name + ": " + platform::error_text(read.error) +
                                 "; the game leaves it as it is and keeps no record");
    case ReadStatus::NotAFile:
        throw std::runtime_error("record file " + name +
                                 " is not a regular file; the game leaves it as it is and keeps no record");
    case ReadStatus::TooLarge:
        throw std::runtime_error("record file " + name + " is larger than " +
                                 std::to_string(kMaxRecordFileBytes) +
                                 " bytes; the game moves it aside at its next start");
    case ReadStatus::Read: {
        ParsedRecord parsed = parse_record(read.bytes);
        if (parsed.kept) {
            kept = std::move(*parsed.kept);
        } else if (parsed.version > kRecordVersion) {
            throw std::runtime_error("record file " + name + " was written by a later version of the game (version " +
                                     std::to_string(parsed.version) + "); the game leaves it as it is");
        } else {
            throw std::runtime_error("record file " + name + " is corrupt (" + parsed.problem +
                                     "); the game moves it aside at its next start");
        }
        break;
    }
    }

    // Preferences of an earlier version may still hold a record the game has not moved yet.
    const platform::ReadResult old = platform::read_guarded_file(prefs, platform::kMaxPrefsFileBytes);
    const std::string prefs_name = prefs.string();
    switch (old.status) {
    case ReadStatus::Missing:
        break;
    case ReadStatus::Failed:
        throw std::runtime_error("cannot read preferences file " + prefs_name + ": " +
                                 platform::error_text(old.error) + "; the game leaves it as it is");
    case ReadStatus::NotAFile:
        throw std::runtime_error("preferences file " + prefs_name +
                                 " is not a regular file; the game reads nothing from it and leaves it as it is");
    // Falls through on purpose: an oversized file has no bytes to parse, so `values` stays empty
    // and it gets the same error as preferences that do not parse.
    case ReadStatus::TooLarge:
    case ReadStatus::Read: {
        std::optional<platform::PrefsMap> values;
        if (old.status == ReadStatus::Read) {
            values = platform::parse_prefs(old.bytes);
        }
        if (!values) {
            throw std::runtime_error("preferences file " + prefs_name +
                                     " is not one this game wrote; the game moves it aside at its next start");
        }
        // The parsed values go into a temporary in-memory store so that legacy_record can read
        // them as it reads the live one. The temporary lasts until the call returns, and the
        // result is a separate value.
        const KeptRecord legacy = legacy_record(platform::MemoryPrefsStore(std::move(*values)));
        for (const std::string& quiz : legacy.held) {
            // The same precedence as in migrate_record, so the figures shown match what the game
            // would hold after the move: if both have "math", the record file's is used.
            if (!holding(kept, quiz)) {
                hold(kept, quiz, legacy.record.at(quiz));
            }
        }
        break;
    }
    }
    return kept.record;
}

} // namespace app
