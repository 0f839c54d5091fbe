#pragma once
// The settings file: the identifiers and addresses the game needs from outside its scenes (see
// scenes/game_settings.hpp), read from TOML. Every key is optional and checked on its own: a
// value of the wrong shape is one message naming the key, and that key keeps its compiled-in
// default, so a typo in one line never takes the others down with it. Unknown keys get a
// message too (they are most often typos). The checks are strict on purpose, since the values end up in a link
// the player opens, in the text they share and in a web address: nothing but the characters a
// value of its kind needs gets through.
//
//   rate_app_id   = "com.example.quillon"                     # reverse-DNS identifier
//   store_link    = "https://store.example.com/apps/quillon"  # https only
//   ad_game_id    = "0000000"                                  # exactly seven digits
//   review_scheme = "https"                                    # "http" only with a loopback host
//   review_host   = "status.example.com"                       # host name, optional :port
//   mute           = false                                      # window: no sound
//   music_volume   = 0.8                                        # window: 0 to 1
//   effects_volume = 1.0                                        # window: 0 to 1
//   hints          = true                                       # mark the right answer after a miss
//
// The file is $XDG_CONFIG_HOME/quillon/settings.toml (or ~/.config/quillon/settings.toml), or
// the one --config names. The default file may be missing; the named one must be there, and be
// a regular file, except `--config /dev/null`, the usual way to say "no settings": that one is
// read as an empty file. A file of many unknown keys names the first few, then counts the rest.

#include "scenes/game_settings.hpp"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// The window's sound levels, when the file gives them (the command line overrides them).
struct SoundSettings {
    std::optional<bool> mute;            ///< key `mute`: true or false
    std::optional<float> music_volume;   ///< key `music_volume`: 0 to 1
    std::optional<float> effects_volume; ///< key `effects_volume`: 0 to 1
};

struct SettingsResult {
    scenes::GameSettings settings; ///< defaults wherever the text gave no good value
    SoundSettings sound;
    std::vector<std::string> problems; ///< one log line each, naming the key
    bool syntax_ok = true; ///< false when the text is not TOML (then problems holds that one line)
    std::optional<bool> hints; ///< key `hints`: false hides the right answer after a miss
};

/// Pure: the settings in `toml_text`. Never throws; any bytes give a result.
SettingsResult parse_settings(std::string_view toml_text);

/// A settings file that must be read and cannot be: one line saying which and why.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// $XDG_CONFIG_HOME/quillon/settings.toml, else ~/.config/quillon/settings.toml; empty when
/// neither variable gives an absolute folder.
std::filesystem::path default_settings_path();

/// The settings of a run. With `config_file` given, a missing or unreadable file, anything but a
/// regular file (bar "/dev/null" exactly: no settings) or a syntax error throws SettingsFileError. Without it the default file is read when it exists; a
/// missing one gives the defaults without a word, and an unreadable or broken one gives the
/// defaults and one problem line. Problems are prefixed with the file's path.
SettingsResult load_settings(const std::string& config_file = {});

// The checks, one per kind of value; each true when `value` may be used.

/// Seven ASCII digits.
bool valid_ad_game_id(std::string_view value);
/// Two or more dot-separated segments of [A-Za-z0-9_], each starting with a letter.
bool valid_rate_app_id(std::string_view value);
/// A host name (dot-separated labels of letters, digits and inner hyphens) or a dotted IPv4
/// address, with an optional ":port" of 1…65535, and nothing else.
bool valid_host(std::string_view value);
/// "https://", a valid host, then nothing or a path/query/fragment of URL characters.
bool valid_store_link(std::string_view value);
/// "localhost" or 127.x.x.x, with or without a port.
bool loopback_host(std::string_view host);
/// A host in a domain reserved for examples, which never resolves (example.com, .org, .net and
/// their subdomains, and the .example, .invalid and .test names), with or without a port.
bool placeholder_host(std::string_view host);

} // namespace app
