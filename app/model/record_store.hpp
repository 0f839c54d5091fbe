#pragma once
// Where the player's record lives: a file of its own, beside the preferences and written with
// the same durability (the whole file replaced atomically), read with the same guards (regular
// files only, without blocking, a size cap; a bad file gets one log line and is moved aside,
// never overwritten). The preferences keep only the game's own two keys.
//
// The file is TOML, so a lesson's title and a question's text can be any UTF-8 text, kept as
// they are (quoted keys), with no hashing:
//
//   # quillon record
//   version = 1
//
//   [quizzes.math]
//   best_score = 7
//   best_streak = 3
//   played = 12
//   streak = 2
//   won = 5
//
//   [quizzes.math.questions]
//   "6 x 7 =" = { asked = 4, right = 3 }
//
// `version` says which layout this is; a file of a later version is left as it is (and not
// saved over), one without it is not ours; a 0-byte file is an empty record. A quiz the game does
// not know is kept and written back as it was read, so a later game's lessons survive an older
// one. A count that is not a non-negative integer reads as 0; an unknown field is ignored.
//
// Where: `record.toml` beside the default preferences (`$XDG_DATA_HOME/quillon/`); with
// `--prefs FILE`, `FILE.record.toml`, so two runs with two preferences files keep two records.
//
// Before this file, the record lived in the preferences as `Record.<quiz>.…` keys. A start that
// finds them moves them here once (migrate_record): the record file is written durably first,
// then the preferences without those keys; killed between the two, the next start finds the
// record file holding those quizzes, keeps its values (the record file wins where both hold a
// quiz) and finishes the move.

#include "app/model/record.hpp"
#include "platform/prefs_store.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace app {

/// The layout the game writes and the newest it reads.
inline constexpr int kRecordVersion = 1;
/// A larger record file is not ours; it counts as corrupt without being parsed.
inline constexpr std::size_t kMaxRecordFileBytes = std::size_t{1} << 20;

/// A record and the quizzes it really holds (played, migrated or found in the file), as opposed
/// to the zeros every quiz of quiz_names() reads as.
struct KeptRecord {
    Record record = empty_record();
    std::set<std::string, std::less<>> held;
};

class RecordStore {
public:
    virtual ~RecordStore() = default;
    /// Every quiz of quiz_names(), played or not, and any other quiz the store holds.
    virtual const Record& record() const = 0;
    /// Whether the store holds a record of `quiz` of its own (not just the zeros of none).
    virtual bool holds(std::string_view quiz) const = 0;
    /// Replaces the record of `quiz` (no save).
    virtual void set_quiz(std::string_view quiz, const QuizRecord& record) = 0;
    /// Writes the record durably; false (after one log line) when it could not, or when it is
    /// not confirmed durable yet.
    virtual bool save() = 0;
    /// save(), telling a save still awaiting its storage's confirmation from one that failed.
    virtual platform::SaveOutcome save_outcome() {
        return save() ? platform::SaveOutcome::Saved : platform::SaveOutcome::Failed;
    }
};

/// Keeps the record in memory only: tests and the computer's own runs.
class MemoryRecordStore final : public RecordStore {
public:
    MemoryRecordStore() = default;
    const Record& record() const override { return kept_.record; }
    bool holds(std::string_view quiz) const override;
    void set_quiz(std::string_view quiz, const QuizRecord& record) override;
    /// Counts the call and returns true.
    bool save() override;
    int saves() const { return saves_; }

private:
    KeptRecord kept_;
    int saves_ = 0;
};

/// Keeps the record in one file, read at construction and replaced atomically by save(). One
/// store per file. Destroying the store does not save.
class FileRecordStore final : public RecordStore {
public:
    /// Reads `file` at once. A missing file is an empty record. A corrupt one gives one log line
    /// and an empty record, and is moved aside; one that cannot be read, is not a regular file,
    /// could not be moved aside or is of a later version is kept as it is, and every save fails.
    FileRecordStore(std::filesystem::path file, platform::LogLineFn log);
    FileRecordStore(const FileRecordStore&) = delete;
    FileRecordStore& operator=(const FileRecordStore&) = delete;

    const Record& record() const override { return kept_.record; }
    bool holds(std::string_view quiz) const override;
    void set_quiz(std::string_view quiz, const QuizRecord& record) override;
    bool save() override;

    const std::filesystem::path& file() const { return file_; }
    /// The file's bytes as the last save left them (written, or found there already); "" before one.
    const std::string& written() const { return written_; }

private:
    bool fail_save(const std::string& reason);
    void log(const std::string& line) const;

    std::filesystem::path file_;
    platform::LogLineFn log_;
    KeptRecord kept_;
    std::string keep_reason_; ///< why saves must not replace the file; empty when they may
    std::string last_failure_;
    std::string written_;
};

/// Pure: the bytes of a record file holding the quizzes of `kept` that are held or not empty.
std::string format_record(const KeptRecord& kept);

/// What a record file's bytes hold, or why they are not a record file of ours.
struct ParsedRecord {
    std::optional<KeptRecord> kept; ///< nullopt: not ours (`problem` says why)
    int version = 0;                ///< a later version than ours leaves `kept` empty
    std::string problem;
};
/// Pure: reads the bytes of a record file.
ParsedRecord parse_record(std::string_view bytes);

/// The record file that goes with the preferences file `prefs`: `record.toml` beside it when
/// `prefs` is the default one, `<prefs>.record.toml` when it was named on the command line.
std::filesystem::path record_path_for(const std::filesystem::path& prefs, bool named);

/// The record the preferences hold in the keys of the game before the record file: every quiz
/// of quiz_names() present, `held` naming those with any key.
KeptRecord legacy_record(const platform::PrefsStore& prefs);

/// Moves the record out of the preferences into `record` (see the top of this file): the
/// record file saved first, then the preferences without the record's keys. Does nothing when
/// the preferences hold none. False (with a log line) when a save failed: the keys stay in the
/// preferences and the next start tries again. A save awaiting its confirmation (the page's)
/// counts as done, since the page's storage keeps the order of the writes.
bool migrate_record(platform::PrefsStore& prefs, RecordStore& record, const platform::LogLineFn& log);

} // namespace app
