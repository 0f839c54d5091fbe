#include "platform/prefs_store.hpp"

#include "platform/durable_file.hpp"
#include "platform/journal.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>


namespace platform {

static_assert(sizeof(int) == 4, "preferences files hold 32-bit values");

namespace {

std::optional<int> parse_value(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    // Ten digits hold every 32-bit magnitude; more can only overflow.
    if (text.empty() || text.size() > 10) {
        return std::nullopt;
    }
    if (text.front() == '0' && (text.size() > 1 || negative)) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

/// A key as it goes into a log line: quoted, unprintable bytes escaped, very long ones cut.
std::string quoted_key(std::string_view key) {
    constexpr std::size_t kShown = 80;
    constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : key.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
    if (key.size() > kShown) {
        out += "... (" + std::to_string(key.size()) + " bytes)";
    }
    return out;
}

/// Stores the entry when the key is valid; otherwise logs (when someone listens) and drops it.
void store_checked(PrefsMap& values, std::string_view key, int value, const LogLineFn& log) {
    if (valid_pref_key(key)) {
        const auto found = values.find(key);
        if (found != values.end()) {
            found->second = value;
        } else {
            values.emplace(std::string(key), value);
        }
        return;
    }
    if (log) {
        log("Ignored preference " + quoted_key(key) +
            ": a key is 1 to 64 letters, digits, '_', '.' or '-'");
    }
}

int lookup(const PrefsMap& values, std::string_view key, int fallback) {
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

} // namespace

bool valid_pref_key(std::string_view key) {
    if (key.empty() || key.size() > kMaxPrefKeyBytes) {
        return false;
    }
    for (const char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

/// `text` without the spaces, tabs and CRs around it (a CRLF line end leaves its CR).
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

/// A decimal integer as a person may write it: an optional sign, then digits (leading zeros
/// too), within 32 bits.
std::optional<int> parse_hand_value(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // Into the one spelling parse_value takes: no leading zeros, and zero without a sign.
    const auto significant = text.find_first_not_of('0');
    if (significant == std::string_view::npos) {
        return 0;
    }
    const std::string canonical = (negative ? "-" : "") + std::string(text.substr(significant));
    return parse_value(canonical);
}

/// Why `line` (trimmed, not blank) is not an entry; empty when it is one, then in `key`, `value`.
std::string_view entry_fault(std::string_view line, std::string_view& key, int& value) {
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        return "it is not key=integer";
    }
    key = trimmed(line.substr(0, equals));
    if (!valid_pref_key(key)) {
        return "the key is not 1 to 64 letters, digits, '_', '.' or '-'";
    }
    const auto parsed = parse_hand_value(trimmed(line.substr(equals + 1)));
    if (!parsed) {
        return "the value is not a whole number from -2147483648 to 2147483647";
    }
    value = *parsed;
    return {};
}

} // namespace

std::optional<PrefsReading> read_prefs_text(std::string_view bytes) {
    if (bytes.size() > kMaxPrefsFileBytes || bytes.find('\0') != std::string_view::npos) {
        return std::nullopt; // binary, or far larger than anything the game writes
    }
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    PrefsReading reading;
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        return reading; // nothing written yet (or only blank lines): an empty store
    }
    std::size_t number = 0;
    bool header_seen = false;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        std::string_view raw = bytes.substr(0, end);
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++number;
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
        }
        const std::string_view line = trimmed(raw);
        if (line.empty()) {
            continue;
        }
        if (!header_seen) {
            // The header says whose file this is and in which version; without it, it is not ours.
            if (line != kPrefsHeader) {
                return std::nullopt;
            }
            header_seen = true;
            continue;
        }
        std::string_view key;
        int value = 0;
        if (const std::string_view fault = entry_fault(line, key, value); !fault.empty()) {
            reading.dropped.push_back({number, std::string(raw), std::string(fault)});
            continue;
        }
        reading.values.insert_or_assign(std::string(key), value); // the last of a repeated key wins
    }
    return reading;
}

std::optional<PrefsMap> parse_prefs(std::string_view bytes) {
    auto reading = read_prefs_text(bytes);
    if (!reading) {
        return std::nullopt;
    }
    return std::move(reading->values);
}

std::string format_prefs(const PrefsMap& values) {
    std::string out(kPrefsHeader);
    out += '\n';
    for (const auto& [key, value] : values) {
        if (!valid_pref_key(key)) {
            continue;
        }
        out += key;
        out += '=';
        out += std::to_string(value);
        out += '\n';
    }
    return out;
}

// ---- MemoryPrefsStore ----------------------------------------------------------------------

MemoryPrefsStore::MemoryPrefsStore(PrefsMap initial, LogLineFn log) : log_(std::move(log)) {
    for (const auto& [key, value] : initial) {
        store_checked(values_, key, value, log_);
    }
}

bool MemoryPrefsStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

int MemoryPrefsStore::get_int(std::string_view key, int fallback) const {
    return lookup(values_, key, fallback);
}

void MemoryPrefsStore::set_int(std::string_view key, int value) { store_checked(values_, key, value, log_); }

void MemoryPrefsStore::erase(std::string_view key) {
    if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

bool MemoryPrefsStore::save() {
    ++saves_;
    return true;
}

// ---- FilePrefsStore ------------------------------------------------------------------------

FilePrefsStore::FilePrefsStore(std::filesystem::path file, LogLineFn log)
    : file_(std::move(file)), log_(std::move(log)) {
    load();
    remove_stale_temp_files(link_target(file_));
}

bool FilePrefsStore::has_key(std::string_view key) const { return values_.find(key) != values_.end(); }

int FilePrefsStore::get_int(std::string_view key, int fallback) const {
    return lookup(values_, key, fallback);
}

void FilePrefsStore::set_int(std::string_view key, int value) { store_checked(values_, key, value, log_); }

void FilePrefsStore::erase(std::string_view key) {
    if (const auto found = values_.find(key); found != values_.end()) {
        values_.erase(found);
    }
}

void FilePrefsStore::log(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

void FilePrefsStore::load() {
    ReadResult read = read_guarded_file(file_, kMaxPrefsFileBytes);
    switch (read.status) {
    case ReadStatus::Missing:
        return;
    case ReadStatus::Failed:
        keep_reason_ = "the file there could not be read, so it is kept as it is";
        log("Could not read preferences file " + file_.string() + ": " + error_text(read.error) +
            "; starting empty and keeping the file as it is");
        return;
    case ReadStatus::NotAFile:
        keep_reason_ = "what is there is not a regular file, so it is kept as it is";
        log("Preferences file " + file_.string() +
            " is not a regular file; starting empty and keeping it as it is");
        return;
    case ReadStatus::Read:
        if (auto reading = read_prefs_text(read.bytes)) {
            values_ = std::move(reading->values);
            if (!reading->dropped.empty()) {
                log_dropped(reading->dropped);
                // The next save would lose those lines for good: it keeps the file as found first.
                found_bytes_ = std::move(read.bytes);
                copy_before_save_ = true;
            }
            return;
        }
        break;
    case ReadStatus::TooLarge:
        break;
    }
    move_corrupt_aside();
}

void FilePrefsStore::log_dropped(const std::vector<DroppedPrefsLine>& dropped) const {
    constexpr std::size_t kShown = 80; // bytes of a line quoted in the log
    const std::size_t logged = std::min(dropped.size(), kDroppedLinesLogged);
    for (std::size_t i = 0; i < logged; ++i) {
        const DroppedPrefsLine& line = dropped[i];
        std::string shown = quoted(std::string_view(line.text).substr(0, kShown));
        if (line.text.size() > kShown) {
            shown += "... (" + std::to_string(line.text.size()) + " bytes)";
        }
        log("Preferences file " + file_.string() + ", line " + std::to_string(line.number) +
            ": left out " + shown + ", since " + line.reason);
    }
    if (dropped.size() > logged) {
        const std::size_t rest = dropped.size() - logged;
        log("Preferences file " + file_.string() + ": left out " + std::to_string(rest) +
            (rest == 1 ? " more line that is" : " more lines that are") + " not key=integer");
    }
}

void FilePrefsStore::move_corrupt_aside() {
    // Through a symbolic link, the file it leads to is the one moved: the link stays, and the
    // next save writes at its target.
    const std::filesystem::path target = link_target(file_);
    const std::string moved =
        target == file_ ? std::string("it") : "the file it links to, " + target.string() + ",";
    int error = 0;
    if (const auto aside = set_aside(target, kCorruptCopyLimit, error)) {
        log("Preferences file " + file_.string() + " is corrupt; moved " + moved + " to " +
            aside->string() + " and starting empty");
        return;
    }
    keep_reason_ = "the corrupt file there could not be moved aside, so it is kept as it is";
    log("Preferences file " + file_.string() + " is corrupt and could not be moved aside (" +
        error_text(error) + "); starting empty and keeping the file as it is");
}

bool FilePrefsStore::fail_save(std::string_view reason) {
    // Once per failure: the same failure again, save after save, adds nothing.
    if (reason != last_failure_) {
        log("Could not save preferences to " + file_.string() + ": " + std::string(reason));
        last_failure_ = reason;
    }
    return false;
}

bool FilePrefsStore::save() {
    if (!keep_reason_.empty()) {
        return fail_save(keep_reason_);
    }
    const std::filesystem::path target = link_target(file_);
    std::error_code gone;
    if (copy_before_save_ && std::filesystem::exists(target, gone)) {
        std::filesystem::path aside;
        if (const std::string why = copy_aside(target, found_bytes_, kCorruptCopyLimit, aside);
            !why.empty()) {
            return fail_save("lines of the file there could not be read, and no copy of it as "
                             "found could be kept (" + why + ")");
        }
        log("Kept preferences file " + file_.string() + " as it was found in " + aside.string() +
            ", since this save leaves out the lines that could not be read");
        copy_before_save_ = false;
        found_bytes_.clear();
    }
    // A save that would write what the file already holds writes nothing: a quit, a round's
    // end or the same character chosen again then costs one small read, not two syncs of the
    // disk on the frame's thread. The bytes there are the ones a durable save left.
    if (const std::string bytes = format_prefs(values_); !file_holds(target, bytes)) {
        if (const std::string failed = replace_file_durably(target, bytes); !failed.empty()) {
            return fail_save(failed);
        }
    }
    copy_before_save_ = false; // a file gone since the start has nothing left to keep
    found_bytes_.clear();
    if (!last_failure_.empty()) {
        log("Saved preferences to " + file_.string() + " again");
        last_failure_.clear();
    }
    return true;
}

} // namespace platform
