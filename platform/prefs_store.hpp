#pragma once
// The preferences store keeps the player's integers (chosen character, rewards…) across runs. Its
// one non-obvious idea: the file on disk is only ever replaced whole and atomically. A save writes
// the full contents to a temporary file beside the target, syncs it, renames it over the target
// and syncs the folder, so after a crash or power loss the file holds either the last save or the
// one before, never a mix. A save that would write the bytes the file already holds writes
// nothing at all (the app saves at every quit and round end, mostly with nothing changed).
// Values set but not saved live in memory only: the app saves at a normal quit, and a crash
// loses them. Because a save replaces the file blindly, the store refuses to
// save over a file it could not make sense of: a corrupt file is first moved aside, and a file it
// could not read, or a corrupt one it could not move, makes every save of this store fail loudly.
//
// The file is text. format_prefs writes it in one canonical form, the one every version of the
// game reads:
//
//   # quillon preferences 1
//   Character=2
//   Rewards=-15
//
// the header line, then one `key=value` line per entry, keys in ascending byte order and unique,
// each value a decimal 32-bit integer without '+' or leading zeros, every line ending in LF.
//
// A person may edit the file, so the reader takes more than that: a UTF-8 byte order mark, CRLF
// line ends, blank lines (before the header too), spaces or tabs around a line and around its
// '=', keys in any order (the last of a repeated key wins), a '+' or leading zeros in a value. A
// 0-byte file, or one of blank lines only, is an empty store. A line that is still not
// `key=integer` (a valid key, a value in 32 bits) is left out with a log line naming it, and the
// next save first keeps a copy of the file as it was found under a `.corrupt` name, since what it
// writes lacks that line. Wholly not ours, and so moved aside at once as corrupt: a file larger
// than kMaxPrefsFileBytes, one holding a NUL byte (binary, not text), and one whose first line
// that is not blank is not the header (another program's file, or another version's).

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Receives one log line (the store's own diagnostics), exact text, no newline.
using LogLineFn = std::function<void(std::string_view)>;

/// How a save ended. Pending: the values are written but the storage confirms them later (the
/// page's IndexedDB answers on a later turn of the browser), and that answer comes as a log line.
enum class SaveOutcome { Saved, Pending, Failed };

class PrefsStore {
public:
    virtual ~PrefsStore() = default;
    virtual bool has_key(std::string_view key) const = 0;
    virtual int get_int(std::string_view key, int fallback = 0) const = 0;
    virtual void set_int(std::string_view key, int value) = 0;
    /// Forgets `key` (no save); a key the store does not hold is no change.
    virtual void erase(std::string_view key) = 0;
    /// Writes the values durably; false (after one log line) when it could not, or when they
    /// are not confirmed durable yet.
    virtual bool save() = 0;
    /// save(), telling a save still awaiting its storage's confirmation from one that failed.
    /// A store that knows at once has nothing to add.
    virtual SaveOutcome save_outcome() { return save() ? SaveOutcome::Saved : SaveOutcome::Failed; }
};

using PrefsMap = std::map<std::string, int, std::less<>>;

/// A line of a preferences file that the reader left out.
struct DroppedPrefsLine {
    std::size_t number = 0; ///< counting from 1, the header's line included
    std::string text;       ///< as found, without its line end (LF or CRLF)
    std::string reason;     ///< why, for the log: "the key is not …"
    bool operator==(const DroppedPrefsLine&) const = default;
};

/// What the reader made of a preferences file's bytes.
struct PrefsReading {
    PrefsMap values;
    std::vector<DroppedPrefsLine> dropped;
    bool operator==(const PrefsReading&) const = default;
};

/// First line of every preferences file.
inline constexpr std::string_view kPrefsHeader = "# quillon preferences 1";
/// Longest key a preferences file may hold, in bytes.
inline constexpr std::size_t kMaxPrefKeyBytes = 64;
/// A file larger than this is not ours; it counts as corrupt without being parsed.
inline constexpr std::size_t kMaxPrefsFileBytes = std::size_t{1} << 20;
/// How many left-out lines of one file get a log line each; the rest get one line with their count.
inline constexpr std::size_t kDroppedLinesLogged = 5;
/// How many names a corrupt file may be moved aside to: `.corrupt`, `.corrupt.1` … `.corrupt.99`.
inline constexpr int kCorruptCopyLimit = 100;

/// Keeps the values in memory only; for tests and headless runs.
class MemoryPrefsStore final : public PrefsStore {
public:
    /// An empty store; invalid keys given to set_int are dropped without a word.
    MemoryPrefsStore() = default;
    /// Starts with the valid entries of `initial`; invalid keys, there or later, get a log line.
    explicit MemoryPrefsStore(PrefsMap initial, LogLineFn log = {});

    bool has_key(std::string_view key) const override;
    int get_int(std::string_view key, int fallback = 0) const override;
    void set_int(std::string_view key, int value) override;
    void erase(std::string_view key) override;
    /// Counts the call and returns true.
    bool save() override;

    /// How many times save() was called.
    int saves() const { return saves_; }
    /// Everything the store holds.
    const PrefsMap& values() const { return values_; }

private:
    PrefsMap values_;
    LogLineFn log_;
    int saves_ = 0;
};

/// Keeps the values in one file, loaded at construction and replaced atomically by save(). One
/// store per file: two stores (or processes) saving the same file would overwrite each other.
/// Destroying the store does not save.
class FilePrefsStore final : public PrefsStore {
public:
    /// Reads `file` at once. A missing file is an empty store. A corrupt one gives one clear log line,
    /// an empty store, and is moved aside (never silently overwritten by a later save); through a
    /// symbolic link, the link's target is moved and the link stays. Lines left out of a file that
    /// is otherwise read get a log line each (kDroppedLinesLogged of them, then a count).
    FilePrefsStore(std::filesystem::path file, LogLineFn log);
    FilePrefsStore(const FilePrefsStore&) = delete;
    FilePrefsStore& operator=(const FilePrefsStore&) = delete;

    bool has_key(std::string_view key) const override;
    int get_int(std::string_view key, int fallback = 0) const override;
    void set_int(std::string_view key, int value) override;
    void erase(std::string_view key) override;
    /// Replaces the file with the current values, creating its folder if needed; leaves it
    /// untouched when it already holds exactly those bytes.
    bool save() override;

    /// The file this store loads and saves.
    const std::filesystem::path& file() const { return file_; }
    /// Everything the store holds.
    const PrefsMap& values() const { return values_; }

private:
    void load();
    void move_corrupt_aside();
    void log_dropped(const std::vector<DroppedPrefsLine>& dropped) const;
    bool fail_save(std::string_view reason);
    void log(const std::string& line) const;

    std::filesystem::path file_;
    LogLineFn log_;
    PrefsMap values_;
    /// Why saves must not replace the file; empty when they may.
    std::string keep_reason_;
    /// Why the last save failed, logged once; empty after a save that worked.
    std::string last_failure_;
    /// The file as it was found, while a copy of it is still to be kept before the first save
    /// replaces it (it had lines the reader left out).
    std::string found_bytes_;
    bool copy_before_save_ = false;
};

/// Pure: read the file's bytes as the top of this header describes; nullopt when they are
/// wholly not a preferences file (then the store moves the file aside).
std::optional<PrefsReading> read_prefs_text(std::string_view bytes);

/// Pure: the values of read_prefs_text(bytes), the lines it left out aside; nullopt as there.
std::optional<PrefsMap> parse_prefs(std::string_view bytes);

/// Pure: the bytes of a preferences file holding `values`; parse_prefs(format_prefs(v)) == v for every valid v.
/// Entries whose key fails valid_pref_key are left out, so the result always parses.
std::string format_prefs(const PrefsMap& values);

/// Whether `key` may be stored (non-empty, at most 64 bytes, [A-Za-z0-9_.-] only).
bool valid_pref_key(std::string_view key);

} // namespace platform
