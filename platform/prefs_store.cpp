#include "platform/prefs_store.hpp"

#include "platform/durable_file.hpp"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

/// Whether anything, even a dangling link, is at `path`.
bool path_taken(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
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

std::optional<PrefsMap> parse_prefs(std::string_view bytes) {
    if (bytes.size() <= kPrefsHeader.size() || bytes.substr(0, kPrefsHeader.size()) != kPrefsHeader ||
        bytes[kPrefsHeader.size()] != '\n') {
        return std::nullopt;
    }
    bytes.remove_prefix(kPrefsHeader.size() + 1);
    PrefsMap values;
    std::string_view previous;  // every valid key sorts after the empty one
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const auto line = bytes.substr(0, end);
        bytes.remove_prefix(end + 1);
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            return std::nullopt;
        }
        const auto key = line.substr(0, equals);
        if (!valid_pref_key(key) || !(previous < key)) {
            return std::nullopt;
        }
        const auto value = parse_value(line.substr(equals + 1));
        if (!value) {
            return std::nullopt;
        }
        values.emplace_hint(values.end(), std::string(key), *value);
        previous = key;
    }
    return values;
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
        if (auto parsed = parse_prefs(read.bytes)) {
            values_ = std::move(*parsed);
            return;
        }
        break;
    case ReadStatus::TooLarge:
        break;
    }
    move_corrupt_aside();
}

void FilePrefsStore::move_corrupt_aside() {
    const std::string base = file_.string() + ".corrupt";
    int error = EEXIST;  // what we report when every name is taken
    for (int copy = 0; copy < kCorruptCopyLimit; ++copy) {
        const std::filesystem::path aside = copy == 0 ? base : base + "." + std::to_string(copy);
        if (path_taken(aside)) {
            continue;
        }
        if (::rename(file_.c_str(), aside.c_str()) == 0) {
            log("Preferences file " + file_.string() + " is corrupt; moved it to " + aside.string() +
                " and starting empty");
            return;
        }
        error = errno;
        break;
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
    if (const std::string failed = replace_file_durably(link_target(file_), format_prefs(values_));
        !failed.empty()) {
        return fail_save(failed);
    }
    if (!last_failure_.empty()) {
        log("Saved preferences to " + file_.string() + " again");
        last_failure_.clear();
    }
    return true;
}

} // namespace platform
