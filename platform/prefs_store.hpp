#pragma once
// The preferences store keeps the player's integers (chosen character, rewards…) across runs. Its
// one non-obvious idea: the file on disk is only ever replaced whole and atomically. A save writes
// the full contents to a temporary file beside the target, syncs it, renames it over the target
// and syncs the folder, so after a crash or power loss the file holds either the last save or the
// one before, never a mix. Values set but not saved live in memory only: the app saves at a normal
// quit, and a crash loses them. Because a save replaces the file blindly, the store refuses to
// save over a file it could not make sense of: a corrupt file is first moved aside, and a file it
// could not read, or a corrupt one it could not move, makes every save of this store fail loudly.
//
// The file is text, written only by format_prefs:
//
//   # quillon preferences 1
//   Character=2
//   Rewards=-15
//
// The first line is exactly the header above. Then one `key=value` line per entry, keys in
// ascending byte order and unique, each key passing valid_pref_key, each value a decimal 32-bit
// signed integer in its one canonical spelling: an optional '-', no '+', no leading zeros (zero is
// "0", never "-0"), no spaces. Every line, the last included, ends with a single LF. Nothing else
// is accepted: no blank lines, no comments, no CR, no other header. A 0-byte file is corrupt too,
// since the atomic save never leaves one. Since keys are ASCII and values digits, a valid file is
// plain ASCII, and any other byte makes it corrupt.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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

/// First line of every preferences file.
inline constexpr std::string_view kPrefsHeader = "# quillon preferences 1";
/// Longest key a preferences file may hold, in bytes.
inline constexpr std::size_t kMaxPrefKeyBytes = 64;
/// A file larger than this is not ours; it counts as corrupt without being parsed.
inline constexpr std::size_t kMaxPrefsFileBytes = std::size_t{1} << 20;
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
    /// an empty store, and is moved aside (never silently overwritten by a later save).
    FilePrefsStore(std::filesystem::path file, LogLineFn log);
    FilePrefsStore(const FilePrefsStore&) = delete;
    FilePrefsStore& operator=(const FilePrefsStore&) = delete;

    bool has_key(std::string_view key) const override;
    int get_int(std::string_view key, int fallback = 0) const override;
    void set_int(std::string_view key, int value) override;
    void erase(std::string_view key) override;
    /// Replaces the file with the current values, creating its folder if needed.
    bool save() override;

    /// The file this store loads and saves.
    const std::filesystem::path& file() const { return file_; }
    /// Everything the store holds.
    const PrefsMap& values() const { return values_; }

private:
    void load();
    void move_corrupt_aside();
    bool fail_save(std::string_view reason);
    void log(const std::string& line) const;

    std::filesystem::path file_;
    LogLineFn log_;
    PrefsMap values_;
    /// Why saves must not replace the file; empty when they may.
    std::string keep_reason_;
    /// Why the last save failed, logged once; empty after a save that worked.
    std::string last_failure_;
};

/// Pure: parse the file's bytes; nullopt when they are not a valid preferences file.
std::optional<PrefsMap> parse_prefs(std::string_view bytes);

/// Pure: the bytes of a preferences file holding `values`; parse_prefs(format_prefs(v)) == v for every valid v.
/// Entries whose key fails valid_pref_key are left out, so the result always parses.
std::string format_prefs(const PrefsMap& values);

/// Whether `key` may be stored (non-empty, at most 64 bytes, [A-Za-z0-9_.-] only).
bool valid_pref_key(std::string_view key);

} // namespace platform
