#include "app/browser/query_settings.hpp"

#include "app/browser/browser_services.hpp"

#include "app/game/options.hpp"
#include "platform/journal.hpp"

#include <algorithm>
#include <array>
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

struct Key {
    std::string_view name;
    std::string_view flag;
    Form form;
};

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
    std::string out = "\"" + platform::escape_controls(text.substr(0, kShownBytes));
    if (text.size() > kShownBytes) {
        out += "...";
    }
    return out + "\"";
}

/// The command line's refusal without its program name or flag: "x is not in 0…N".
std::string refusal(std::string output, std::string_view flag = {}) {
    constexpr std::string_view kProgram = "quillon: ";
    if (output.starts_with(kProgram)) {
        output.erase(0, kProgram.size());
    }
    if (!flag.empty() && output.starts_with(std::string(flag) + ": ")) {
        output.erase(0, flag.size() + 2);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) {
        output.pop_back();
    }
    return platform::escape_controls(output);
}

/// On or off, for a key of form On or Off; the problem otherwise.
std::optional<bool> switch_value(const Key& key, bool has_value, const std::string& value,
                                 std::vector<std::string>& problems) {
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
    decoded.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] != '%') {
            decoded += text[i];
        } else {
            const int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
            if (high < 0 || low < 0) {
                return false;
            }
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
    std::set<std::string_view> given;
    while (!query.empty()) {
        const std::size_t end = std::min(query.find('&'), query.size());
        const std::string_view pair = query.substr(0, end);
        query.remove_prefix(std::min(end + 1, query.size()));
        if (pair.empty()) {
            continue; // "a=1&&b=2" and a trailing '&' say nothing
        }
        const std::size_t equals = pair.find('=');
        const bool has_value = equals != std::string_view::npos;
        std::string name;
        std::string value;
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
        if (!given.insert(key->name).second) {
            result.problems.push_back(std::string(key->name) +
                                      " is given more than once; the first is used");
            continue;
        }
        std::vector<std::string> arguments;
        if (key->form == Form::Value) {
            if (!has_value) {
                result.problems.push_back(std::string(key->name) + " needs a value, as in " +
                                          std::string(key->name) + "=1");
                continue;
            }
            arguments = {std::string(key->flag), value};
        } else {
            const std::optional<bool> on = switch_value(*key, has_value, value, result.problems);
            if (!on) {
                continue;
            }
            if (*on == (key->form == Form::On)) {
                arguments = {std::string(key->flag)};
            }
        }
        // The command line's own checks, on this setting alone.
        const ParseResult checked = parse_options(arguments);
        if (!checked.options) {
            result.problems.push_back(std::string(key->name) + ": " + refusal(checked.output, key->flag));
            continue;
        }
        result.arguments.insert(result.arguments.end(), arguments.begin(), arguments.end());
    }
    // Each setting passed alone; together they must pass too, or none of them applies.
    if (const ParseResult together = parse_options(result.arguments); !together.options) {
        result.problems.push_back(refusal(together.output) +
                                  "; every setting of the address is left at its default");
        result.arguments.clear();
    }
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
    if (problems.size() > kMaxQueryProblems) {
        line += "; and " + std::to_string(problems.size() - kMaxQueryProblems) + " more";
    }
    return line;
}

std::vector<std::string> arguments_from_query(std::string_view query, std::string& error) {
    QuerySettings settings = settings_from_query(query);
    error = problems_line(settings.problems);
    return std::move(settings.arguments);
}

} // namespace app::browser
