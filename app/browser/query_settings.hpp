#pragma once
// Settings from the page's address: `?seed=7&mute=1` is the page's command line. Each key names
// one command-line option, and its value is checked by the same checks the command line's flag
// has (option_values.hpp), with the same words when it is refused; nothing here decides what a
// good seed or volume is. The page reads the keys itself rather than through the command line's
// parser, which would cost the page's download more than all of the rest of its settings: a test
// holds the two to the same options and the same refusals, key by key.
//
//   seed=N            --seed N            0 to 2^64-1
//   mute=1|0          --mute              (a bare `mute` is 1; true and false work too)
//   music_volume=V    --music-volume V    0 to 1
//   effects_volume=V  --effects-volume V  0 to 1
//   hints=1|0         --no-hints for 0    a miss marks the right answer unless 0
//   trace=1|0         --trace             every journal line on the console
//   scene=N           --scene N           start in 0 the classroom, 1 the rewards, 2 the scare
//
// The query is decoded as a browser's form encoding is: `+` is a space and `%XY` one byte. A
// pair that does not decode, an unknown key, a key given twice and a refused value each give
// one problem and leave that setting at its default; the rest still apply.

#include "app/game/options.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace app::browser {

struct QuerySettings {
    Options options;                    ///< the defaults, with every setting that passed
    std::vector<std::string> arguments; ///< the same as the command line's, in the query's order
    std::vector<std::string> problems;  ///< one short line each, for the page and the log
};

/// Most bytes of a query looked at; the rest is one problem.
inline constexpr std::size_t kMaxQueryBytes = 4096;
/// Most problems listed one by one; past this they are counted.
inline constexpr std::size_t kMaxQueryProblems = 8;

/// Pure: the settings in `query` ("seed=7&mute=1"; a leading '?' and a '#…' fragment are
/// allowed and ignored).
QuerySettings settings_from_query(std::string_view query);

/// Pure: `text` decoded as a form-encoded query part ('+' is a space, "%XY" the byte XY);
/// false when a '%' is not followed by two hex digits.
bool percent_decode(std::string_view text, std::string& decoded);

/// The problems as one line for the player; empty when there are none.
std::string problems_line(const std::vector<std::string>& problems);

} // namespace app::browser
