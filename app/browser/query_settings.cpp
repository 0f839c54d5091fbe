/*
 * Turns the text after the '?' in a page's address into Options, along with matching command-line
 * arguments and a list of problems. settings_from_query splits the text at '&', decodes each pair,
 * finds its key in a fixed table and applies the value or switch by the key's form. A pair that
 * fails a step adds a problem and is skipped, so later pairs still count. options_from_query keeps
 * the options and joins the problems into one line. Nothing is remembered between calls.
 */
#include "app/browser/query_settings.hpp"

#include "app/browser/browser_services.hpp"

#include "app/game/option_values.hpp"
#include "platform/journal.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace app::browser {

namespace {

/// How a key turns into command-line arguments.
enum class Form {
    Value,    ///< `--flag VALUE`, the value checked by the command line
    On,       ///< `--flag` when the value is on
    Off,      ///< `--flag` when the value is off
};

// The views point at string literals, so they stay valid for the whole run and can be stored
// without a copy.
struct Key {
    std::string_view name;
    std::string_view flag;
    Form form;
};

// A new row needs its own branch below: take_value treats a name other than seed, scene and
// music_volume as the effects volume, and take_switch treats one other than mute and hints as
// trace.
constexpr std::array<Key, 7> kKeys = {{
    {"seed", "--seed", Form::Value},
    {"mute", "--mute", Form::On},
    {"music_volume", "--music-volume", Form::Value},
    {"effects_volume", "--effects-volume", Form::Value},
    {"hints", "--no-hints", Form::Off},
    {"trace", "--trace", Form::On},
    {"scene", "--scene", Form::Value},
}};

/// Most bytes of a key or value a message repeats.
constexpr std::size_t kShownBytes = 32;

// The value 0 to 15 of a hex digit in either case ('B' gives 11), or -1 for any other character,
// which percent_decode takes as a failure.
int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// `text` quoted for a message: cut short, control bytes written as escapes.
std::string quoted_value(std::string_view text) {
    // The cut is made before escaping, so the 32 bytes count what was given, not the longer
    // escaped text.
    std::string out = "\"" + platform::escape_controls(text.substr(0, kShownBytes));
    if (text.size() > kShownBytes) {
        out += "...";
    }
    return out + "\"";
}

/// Applies the value of a key of form Value to `o`: "" when it passes the check the key's flag
/// has, else the flag's refusal.
std::string take_value(std::string_view name, const std::string& value, Options& o) {
    if (name == "seed") {
        std::string problem = whole_in_problem(value, 0, UINT64_MAX);
        if (problem.empty()) {
            o.seed = whole_number(value);
        }
        return problem;
    }
    if (name == "scene") {
        // The range check comes first: it makes the dereference below valid and keeps the number
        // small enough for an int.
        std::string problem = whole_in_problem(value, 0, 2);
        if (problem.empty()) {
            o.start_scene = static_cast<int>(*whole_number(value));
        }
        return problem;
    }
    // Names that reach this point are the two volumes. A level that passes goes to both
    // window.audio and sound_given, which must agree.
    std::string problem = volume_problem(value);
    if (problem.empty()) {
        const float level = volume_level(value);
        if (name == "music_volume") {
            o.window.audio.music = level;
            o.sound_given.music = level;
        } else {
            o.window.audio.effects = level;
            o.sound_given.effects = level;
        }
    }
    return problem;
}

/// Turns on the switch of a key of form On or Off.
void take_switch(std::string_view name, Options& o) {
    // Called once the caller has decided that the flag applies, so "hints" here means hints=0 and
    // sets no_hints.
    if (name == "mute") {
        o.window.audio.mute = true;
        o.sound_given.mute = true;
    } else if (name == "hints") {
        o.no_hints = true;
    } else {
        o.trace = true;
    }
}

/// The window's flags the settings gave, in the command line's order (that of its help).
void note_window_flags(const std::vector<std::string>& arguments, Options& o) {
    // The order comes from this list, not the query: "effects_volume=1&mute=1" notes --mute first.
    for (const char* flag : {"--mute", "--music-volume", "--effects-volume"}) {
        if (std::find(arguments.begin(), arguments.end(), flag) != arguments.end()) {
            o.window_flags.emplace_back(flag);
        }
    }
}

/// On or off, for a key of form On or Off; the problem otherwise.
std::optional<bool> switch_value(const Key& key, bool has_value, const std::string& value,
                                 std::vector<std::string>& problems) {
    // A bare "mute" is on, but "mute=" has a value, the empty one, and is refused.
    if (!has_value || value == "1" || value == "true") {
        return true;
    }
    if (value == "0" || value == "false") {
        return false;
    }
    problems.push_back(std::string(key.name) + " " + quoted_value(value) + " is not 1 or 0");
    return std::nullopt;
}

} // namespace

bool percent_decode(std::string_view text, std::string& decoded) {
    // Cleared first, so old text never mixes in; after a failure it holds what was decoded up to
    // the bad '%'.
    decoded.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] != '%') {
            decoded += text[i];
        } else {
            // A '%' too close to the end gives -1 here instead of a read past the text, so "%4"
            // fails.
            const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
            // "%41" gives 4 * 16 + 1 = 65, the letter A. The two digits are skipped here and the
            // '%' by the loop's own step.
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        }
    }
    return true;
}

QuerySettings settings_from_query(std::string_view query) {
    QuerySettings result;
    if (query.starts_with('?')) {
        query.remove_prefix(1);
    }
    query = query.substr(0, query.find('#'));
    if (query.size() > kMaxQueryBytes) {
        result.problems.push_back("the address's settings are longer than " +
                                  std::to_string(kMaxQueryBytes) + " bytes; only the first " +
                                  std::to_string(kMaxQueryBytes) + " are read");
        query = query.substr(0, query.rfind('&', kMaxQueryBytes));
    }
    // Holds views of the table's names, not of the local `name`, which is gone after each turn.
    std::set<std::string_view> given;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        // Drops the pair and its '&'; the minimum keeps the last pair, which has no '&' after it,
        // within range.
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) {
            continue; // "a=1&&b=2" and a trailing '&' say nothing
        }
        const std::size_t equals = pair.find('=');
        const bool has_value = equals != std::string_view::npos;
        std::string name;
        std::string value;
        // Splitting comes before decoding, so an encoded "%26" or "%3D" stays part of the text
        // instead of acting as a separator.
        if (!percent_decode(pair.substr(0, equals), name) ||
            (has_value && !percent_decode(pair.substr(equals + 1), value))) {
            result.problems.push_back(quoted_value(pair) + " is not percent-encoded correctly");
            continue;
        }
        const auto key = std::find_if(kKeys.begin(), kKeys.end(),
                                      [&](const Key& k) { return k.name == name; });
        if (key == kKeys.end()) {
            result.problems.push_back("unknown setting " + quoted_value(name));
            continue;
        }
        // The key is marked as given before its value is checked, so a refused first value still
        // uses it up and a later one is not tried.
        if (!given.insert(key->name).second) {
            result.problems.push_back(std::string(key->name) +
                                      " is given more than once; the first is used");
            continue;
        }
        if (key->form == Form::Value) {
            // This catches "seed" with no '='; "seed=" goes on to the value's own check with an
            // empty text.
            if (!has_value) {
                result.problems.push_back(std::string(key->name) + " needs a value, as in " +
                                          std::string(key->name) + "=1");
                continue;
            }
            if (const std::string problem = take_value(key->name, value, result.options);
                !problem.empty()) {
                result.problems.push_back(std::string(key->name) + ": " +
                                          platform::escape_controls(problem));
                continue;
            }
            // Added after the value has passed, so the arguments and the options tell the same
            // story: seed=7 adds "--seed" and "7" as two entries.
            result.arguments.insert(result.arguments.end(), {std::string(key->flag), value});
        } else {
            const std::optional<bool> on = switch_value(*key, has_value, value, result.problems);
            // The flag applies when the value matches the form: mute=1 and hints=0 do, while
            // mute=0 and hints=1 ask for the default and add nothing. With no value, switch_value
            // has already noted the problem.
            if (on && *on == (key->form == Form::On)) {
                take_switch(key->name, result.options);
                result.arguments.emplace_back(key->flag);
            }
        }
    }
    // The page's keys go together whatever their values: none of them is refused beside another.
    note_window_flags(result.arguments, result.options);
    return result;
}

std::string problems_line(const std::vector<std::string>& problems) {
    if (problems.empty()) {
        return {};
    }
    std::string line = "Ignored in the address: ";
    for (std::size_t i = 0; i < problems.size() && i < kMaxQueryProblems; ++i) {
        line += (i == 0 ? "" : "; ") + problems[i];
    }
    // Ten problems are shown as the first eight, then "; and 2 more".
    if (problems.size() > kMaxQueryProblems) {
        line += "; and " + std::to_string(problems.size() - kMaxQueryProblems) + " more";
    }
    return line;
}

Options options_from_query(std::string_view query, std::string& error) {
    QuerySettings settings = settings_from_query(query);
    // Overwritten on each call, and empty when nothing was wrong, which is how the caller knows
    // there is no message to show.
    error = problems_line(settings.problems);
    return std::move(settings.options);
}

} // namespace app::browser
