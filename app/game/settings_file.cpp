/*
 * Reads the TOML settings file into game settings, sound levels and a hints flag, checking each
 * value it recognises before storing it. load_settings picks the path, read_file fetches the bytes
 * under a size cap, and parse_settings checks the text settings through the kKeys table, then the
 * sound and hint keys, adding a line to the result's problems for what it refuses. A bad value
 * costs only its own key, while bad TOML costs the whole file. A file that cannot be read or
 * parsed throws SettingsFileError if the caller named it, and falls back to the defaults if it was
 * found at the default path.
 */
#include "app/game/settings_file.hpp"

#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

namespace app {

namespace {

/// A settings file larger than this is not ours.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
/// Longest value worth checking: a store link, with room to spare.
constexpr std::size_t kMaxValueBytes = 2048;
/// How much of a bad value a message quotes.
constexpr std::size_t kQuotedBytes = 48;
/// How many unknown keys get a line each; the rest get one line with their count.
constexpr std::size_t kUnknownKeysLogged = 5;
/// What `--config` names to say "no settings file": read as an empty one.
constexpr std::string_view kNoSettingsFile = "/dev/null";
// The DNS limits for a whole name and for one label between dots. A port does not count towards
// them, since host_part cuts it off first.
constexpr std::size_t kMaxHostBytes = 253;
constexpr std::size_t kMaxLabelBytes = 63;
constexpr std::size_t kMaxAppIdBytes = 255;
constexpr std::size_t kAdGameIdDigits = 7;
// The upper bound only; host_part refuses port 0 itself.
constexpr unsigned kMaxPort = 65535;

// Plain ASCII tests instead of <cctype>, so the locale cannot change what is accepted and a
// negative char is harmless.
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool all_digits(std::string_view s) {
    // The empty test matters: all_of is true for an empty range, so "" would otherwise pass as a
    // number.
    return !s.empty() && std::all_of(s.begin(), s.end(), is_digit);
}

/// The pieces of `s` between `separator`s, empty pieces included.
std::vector<std::string_view> split(std::string_view s, char separator) {
    // The pieces are views into the caller's text and must not outlive it. "a..b" gives "a", ""
    // and "b", and an empty string gives one empty piece, so the result is never empty.
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t at = s.find(separator);
        // On the last piece `at` is npos, and substr then takes all that is left.
        out.push_back(s.substr(0, at));
        if (at == std::string_view::npos) {
            return out;
        }
        s.remove_prefix(at + 1);
    }
}

/// A decimal number of 1 to `max_digits` digits without a leading zero, up to `max`.
std::optional<unsigned> small_number(std::string_view s, std::size_t max_digits, unsigned max) {
    if (!all_digits(s) || s.size() > max_digits || (s.size() > 1 && s.front() == '0')) {
        return std::nullopt;
    }
    unsigned value = 0;
    // The result of from_chars needs no check: the text is known to be all digits, and the
    // callers' limits of 3 and 5 digits keep the value far inside an unsigned.
    std::from_chars(s.data(), s.data() + s.size(), value);
    return value <= max ? std::optional<unsigned>(value) : std::nullopt;
}

bool ipv4(std::string_view s) {
    const auto parts = split(s, '.');
    return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), [](std::string_view p) {
               return small_number(p, 3, 255).has_value();
           });
}

bool host_name(std::string_view s) {
    if (s.empty() || s.size() > kMaxHostBytes) {
        return false;
    }
    const auto labels = split(s, '.');
    if (std::all_of(labels.begin(), labels.end(), all_digits)) {
        return ipv4(s); // all numbers: it has to be an address
    }
    return std::all_of(labels.begin(), labels.end(), [](std::string_view label) {
        // An empty label is refused, so a leading, trailing or doubled dot makes the whole name
        // invalid.
        return !label.empty() && label.size() <= kMaxLabelBytes && label.front() != '-' &&
               label.back() != '-' && std::all_of(label.begin(), label.end(), [](char c) {
                   return is_letter(c) || is_digit(c) || c == '-';
               });
    });
}

/// Splits "host[:port]"; nullopt when the port part is there but not a port.
std::optional<std::string_view> host_part(std::string_view value) {
    // The first colon decides, so "host:80:90" leaves "80:90" as the port and fails, and a bare
    // IPv6 address is not accepted. The host part itself is not checked here; callers pass it to
    // host_name.
    const std::size_t colon = value.find(':');
    if (colon == std::string_view::npos) {
        return value;
    }
    const std::optional<unsigned> port = small_number(value.substr(colon + 1), 5, kMaxPort);
    if (!port || *port == 0) {
        return std::nullopt;
    }
    return value.substr(0, colon);
}

/// Characters a URL may carry after its host, as they stand (RFC 3986 reserved and unreserved).
bool url_character(char c) {
    constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=";
    return is_letter(c) || is_digit(c) || kMarks.find(c) != std::string_view::npos;
}

// Checks what follows the host in a link: nothing at all, or a path, query or fragment. Spaces,
// quotes, control characters and non-ASCII bytes must be percent-encoded to pass.
bool url_rest(std::string_view rest) {
    if (rest.empty()) {
        return true;
    }
    if (rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
        return false;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%') {
            // Both hex digits must lie inside the text: for "/%4" i is 1 and i + 2 equals the size
            // 3, so the link is refused before rest[3] is touched.
            if (i + 2 >= rest.size() || !is_hex(rest[i + 1]) || !is_hex(rest[i + 2])) {
                return false;
            }
            // Skips the two hex digits; the loop's own step moves past the percent sign.
            i += 2;
        } else if (!url_character(rest[i])) {
            return false;
        }
    }
    return true;
}

/// `value` quoted for a log line: at most kQuotedBytes, anything unprintable escaped.
std::string quoted_value(std::string_view value) {
    std::string out = "\"";
    // The cap counts bytes of the value, not of the output: an escaped byte takes four characters,
    // so the quoted text can be longer than kQuotedBytes.
    for (std::size_t i = 0; i < value.size() && i < kQuotedBytes; ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            // Exactly room for a backslash, an x, two hex digits and the terminating null. The
            // unsigned char above keeps the value within two digits; a negative char would print
            // more.
            std::array<char, 5> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02x", static_cast<unsigned>(c));
            out += hex.data();
        }
    }
    if (value.size() > kQuotedBytes) {
        out += "...";
    }
    return out + "\"";
}

std::string_view kind_of(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a number";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
        return "a date or time";
    default:
        return "something else";
    }
}

/// The text of the TOML parser's complaint, on one line.
std::string one_line(std::string_view text) {
    std::string out(text);
    std::replace_if(out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

// One row for each text setting. parse_settings finds the key by `name`, asks `valid`, and stores
// the text through `field`, so a new text setting needs only its member and a row here. `valid` is
// a plain function pointer, so the lambdas in the table cannot capture anything.
struct Key {
    std::string_view name;
    std::string scenes::GameSettings::*field;
    /// Whether `value` may be used, given the settings read so far.
    bool (*valid)(std::string_view value, const scenes::GameSettings& so_far);
    // Must read well both in brackets after "must be a quoted string" and straight after "is not".
    std::string_view shape; ///< what a good value is, for the message
};

// In this order: the scheme is judged against the host in effect.
constexpr std::array<Key, 5> kKeys = {{
    {"rate_app_id", &scenes::GameSettings::rate_app_id,
     [](std::string_view v, const scenes::GameSettings&) { return valid_rate_app_id(v); },
     "a reverse-DNS identifier such as \"com.example.game\""},
    {"store_link", &scenes::GameSettings::store_link,
     [](std::string_view v, const scenes::GameSettings&) { return valid_store_link(v); },
     "an https:// link to the store page"},
    {"ad_game_id", &scenes::GameSettings::ad_game_id,
     [](std::string_view v, const scenes::GameSettings&) { return valid_ad_game_id(v); },
     "exactly seven digits"},
    {"review_host", &scenes::GameSettings::review_host,
     [](std::string_view v, const scenes::GameSettings&) { return valid_host(v); },
     "a host name with an optional :port, and nothing else"},
    {"review_scheme", &scenes::GameSettings::review_scheme,
     [](std::string_view v, const scenes::GameSettings& so_far) {
         // Plain http is allowed only to this machine: "http" passes with review_host
         // "localhost:8080" and fails with "example.com". If the file's review_host was refused,
         // so_far still holds the default host, and that one is tested.
         return v == "https" || (v == "http" && loopback_host(so_far.review_host));
     },
     "\"https\" (or \"http\" with a loopback review_host)"},
}};

} // namespace

bool valid_ad_game_id(std::string_view value) {
    return value.size() == kAdGameIdDigits && all_digits(value);
}

// At least two segments separated by dots, each starting with a letter and going on with letters,
// digits or underscores. "com.example.game" passes; "game", "com..game" and "com.2game" do not.
bool valid_rate_app_id(std::string_view value) {
    if (value.empty() || value.size() > kMaxAppIdBytes) {
        return false;
    }
    const auto segments = split(value, '.');
    return segments.size() >= 2 &&
           std::all_of(segments.begin(), segments.end(), [](std::string_view s) {
               return !s.empty() && is_letter(s.front()) &&
                      std::all_of(s.begin(), s.end(),
                                  [](char c) { return is_letter(c) || is_digit(c) || c == '_'; });
           });
}

// Accepts a name or IPv4 address with an optional port. A scheme, path or user part fails, because
// slashes and "@" are not legal in a label or a port.
bool valid_host(std::string_view value) {
    const std::optional<std::string_view> host = host_part(value);
    return host && host_name(*host);
}

bool valid_store_link(std::string_view value) {
    constexpr std::string_view kHttps = "https://";
    if (value.size() > kMaxValueBytes || !value.starts_with(kHttps)) {
        return false;
    }
    const std::string_view after = value.substr(kHttps.size());
    const std::size_t end = std::min(after.find_first_of("/?#"), after.size());
    return valid_host(after.substr(0, end)) && url_rest(after.substr(end));
}

bool loopback_host(std::string_view host) {
    const std::optional<std::string_view> name = host_part(host);
    if (!name || !host_name(*name)) {
        return false;
    }
    std::string lower(*name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    // The ipv4 test must go with the prefix test, or a name such as "127.example.com" would count
    // as loopback.
    return lower == "localhost" || (ipv4(lower) && lower.starts_with("127."));
}

// Never rejects a file for a bad value: it notes the problem and goes on to the next key. Only a
// syntax error ends it early, with syntax_ok false and exactly one problem, which load_settings
// relies on when it takes the front one.
SettingsResult parse_settings(std::string_view toml_text) {
    SettingsResult result;
    toml::table table;
    try {
        table = toml::parse(toml_text);
    } catch (const toml::parse_error& e) {
        result.syntax_ok = false;
        result.problems.push_back("not valid TOML at line " +
                                  std::to_string(e.source().begin.line) + ", column " +
                                  std::to_string(e.source().begin.column) + ": " +
                                  one_line(e.description()));
        return result;
    }

    // A fresh copy, used to name the default in messages. result.settings starts out the same, so
    // skipping a refused key is enough to leave its default in place.
    const scenes::GameSettings defaults;
    for (const Key& key : kKeys) {
        const toml::node* node = table.get(key.name);
        if (node == nullptr) {
            continue;
        }
        const std::string& fallback = defaults.*key.field;
        const std::string use_default = "; using the default " + quoted_value(fallback);
        // value_exact does no conversion, so an unquoted ad_game_id = 1234567 is reported as an
        // integer and not turned into text.
        const std::optional<std::string> text = node->value_exact<std::string>();
        if (!text) {
            result.problems.push_back(std::string(key.name) + " must be a quoted string (" +
                                      std::string(key.shape) + "), not " +
                                      std::string(kind_of(*node)) + use_default);
            continue;
        }
        // Passes the settings gathered so far, which is why the order of rows in kKeys matters.
        if (!key.valid(*text, result.settings)) {
            result.problems.push_back(std::string(key.name) + " " + quoted_value(*text) +
                                      " is not " + std::string(key.shape) + use_default);
            continue;
        }
        result.settings.*key.field = *text;
    }
    // The window's sound levels: a flag and two volumes.
    if (const toml::node* mute = table.get("mute")) {
        if (const std::optional<bool> b = mute->value_exact<bool>()) {
            result.sound.mute = *b;
        } else {
            result.problems.push_back("mute must be true or false, not " +
                                      std::string(kind_of(*mute)) + "; ignored");
        }
    }
    // Whether a miss shows the right answer, in every front end.
    if (const toml::node* hints = table.get("hints")) {
        if (const std::optional<bool> b = hints->value_exact<bool>()) {
            result.hints = *b;
        } else {
            result.problems.push_back("hints must be true or false, not " +
                                      std::string(kind_of(*hints)) + "; ignored");
        }
    }
    // Pairs each key with the member it fills, so both volumes share one check.
    for (const auto& [name, field] :
         {std::pair{"music_volume", &SoundSettings::music_volume},
          std::pair{"effects_volume", &SoundSettings::effects_volume}}) {
        const toml::node* node = table.get(name);
        if (node == nullptr) {
            continue;
        }
        const std::optional<double> v = node->value<double>(); // integers 0 and 1 too
        // Both comparisons are false for NaN, which TOML can express, so it is refused along with
        // infinities and values out of range.
        if (v && *v >= 0.0 && *v <= 1.0) {
            result.sound.*field = static_cast<float>(*v);
        } else {
            result.problems.push_back(std::string(name) + " must be a number from 0 to 1; ignored");
        }
    }
    // The keys read outside kKeys, "hints" among them. A key handled above but absent from this
    // list would take effect and still be reported as unknown.
    constexpr std::array<std::string_view, 4> kSoundKeys{"mute", "music_volume", "effects_volume",
                                                         "hints"};
    // In the order the file has them: the first few unknown keys are the ones worth naming.
    std::vector<const toml::key*> unknown;
    for (const auto& entry : table) {
        const std::string_view key_name = entry.first.str();
        const bool known = std::any_of(kKeys.begin(), kKeys.end(),
                                       [&](const Key& k) { return k.name == key_name; }) ||
                           std::find(kSoundKeys.begin(), kSoundKeys.end(), key_name) !=
                               kSoundKeys.end();
        if (!known) {
            unknown.push_back(&entry.first);
        }
    }
    // The table iterates in key order, not file order, so the source positions are needed to
    // restore the order in which the player wrote the keys.
    std::stable_sort(unknown.begin(), unknown.end(), [](const toml::key* a, const toml::key* b) {
        const toml::source_position pa = a->source().begin;
        const toml::source_position pb = b->source().begin;
        return pa.line != pb.line ? pa.line < pb.line : pa.column < pb.column;
    });
    for (std::size_t i = 0; i < unknown.size() && i < kUnknownKeysLogged; ++i) {
        result.problems.push_back("unknown key " + quoted_value(unknown[i]->str()) + " ignored");
    }
    // With seven unknown keys, five get their own line and this adds "2 more unknown keys
    // ignored".
    if (unknown.size() > kUnknownKeysLogged) {
        const std::size_t rest = unknown.size() - kUnknownKeysLogged;
        result.problems.push_back(std::to_string(rest) +
                                  (rest == 1 ? " more unknown key" : " more unknown keys") +
                                  " ignored");
    }
    return result;
}

// XDG_CONFIG_HOME wins over HOME, and either counts only as an absolute path; a relative or empty
// value is passed over. With neither usable the path is empty, which load_settings takes as having
// no settings file.
std::filesystem::path default_settings_path() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg) / "quillon" / "settings.toml";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::filesystem::path(home) / ".config" / "quillon" / "settings.toml";
    }
    return {};
}

namespace {

/// The file's bytes, or why they could not be had. Only a regular file is read, and without
/// blocking: a FIFO, a device or a folder in its place is refused at once.
std::optional<std::string> read_file(const std::filesystem::path& file, std::string& why) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO. The file type
    // is then checked on the open descriptor, so a file swapped in after the check cannot be read
    // in its place.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = errno == EISDIR ? "it is a folder" : std::strerror(errno);
        return std::nullopt;
    }
    // Closes the descriptor on every way out below, including an exception while the text grows.
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } const closing{fd};
    struct stat info {};
    if (::fstat(fd, &info) < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        why = "it is a folder";
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "it is not a regular file";
        return std::nullopt;
    }
    std::string text;
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        // A signal interrupted the read before any data arrived, so it is simply tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            why = "a read failed";
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        text.append(chunk.data(), static_cast<std::size_t>(got));
        // Checked after each chunk and not from the reported size, so a file that grows while
        // being read is caught too. At most one chunk beyond the limit is held, and a file of
        // exactly 64 KiB is accepted.
        if (text.size() > kMaxSettingsBytes) {
            why = "it is larger than " + std::to_string(kMaxSettingsBytes / 1024) + " KiB";
            return std::nullopt;
        }
    }
}

} // namespace

// An empty argument means the default path, where a missing file is normal and other trouble
// becomes a problem line. A named file must exist and parse, or SettingsFileError is thrown; bad
// values inside it are still only problems.
SettingsResult load_settings(const std::string& config_file) {
    const bool named = !config_file.empty();
    const std::filesystem::path file = named ? std::filesystem::path(config_file)
                                             : default_settings_path();
    if (file.empty() || (named && config_file == kNoSettingsFile)) {
        return {}; // no settings file at all, or one named to say so: the defaults
    }
    std::error_code ec;
    // The error_code overload does not throw. A failure other than "not found", such as a denied
    // folder, goes on to read_file, which supplies the reason for the message.
    const auto status = std::filesystem::status(file, ec);
    if (!named && status.type() == std::filesystem::file_type::not_found) {
        return {}; // no settings file: the defaults, quietly
    }
    // Stands as the reason when a named file is missing, since read_file is then not called.
    std::string why = "no such file";
    std::optional<std::string> text;
    if (status.type() != std::filesystem::file_type::not_found) {
        text = read_file(file, why);
    }
    if (!text) {
        const std::string line = "cannot read settings file " + file.string() + ": " + why;
        if (named) {
            throw SettingsFileError(line);
        }
        return {{}, {}, {line + "; using the defaults"}, true, {}};
    }
    SettingsResult result = parse_settings(*text);
    if (!result.syntax_ok) {
        // The parser's problem begins with "not valid TOML at line", so the sentence reads on from
        // "is".
        const std::string line = "settings file " + file.string() + " is " + result.problems.front();
        if (named) {
            throw SettingsFileError(line);
        }
        result.problems = {line + "; using the defaults"};
        return result;
    }
    // parse_settings knows only the text, so the path is put in front of each message here. The
    // syntax error above already carries it and returns before this loop.
    for (std::string& problem : result.problems) {
        problem = file.string() + ": " + problem;
    }
    return result;
}

// Tells whether a host lies in a domain reserved for documentation or testing, ignoring letter
// case and any port.
bool placeholder_host(std::string_view host) {
    std::string name(host.substr(0, host.find(':')));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto ends_with = [&](std::string_view suffix) {
        return name.size() >= suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    for (const std::string_view domain : {"example.com", "example.net", "example.org"}) {
        // The added dot keeps the match on a label boundary: "api.example.com" matches,
        // "myexample.com" does not.
        if (name == domain || ends_with("." + std::string(domain))) {
            return true;
        }
    }
    return ends_with(".example") || ends_with(".invalid") || ends_with(".test");
}

} // namespace app
