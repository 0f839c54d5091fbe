#pragma once
// The values the command line's flags take, checked without the command line's parser: a whole
// number in a range, a volume, and the words that refuse one. The command line wraps these in
// its parser's checks; the page reads its address's settings with them directly, so the page
// needs no parser of flags and a refused value reads the same on both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace app {

/// Pure: `text` as a whole number when it is nothing but decimal digits that fit.
std::optional<std::uint64_t> whole_number(std::string_view text);

/// Pure: `text` as a plain decimal number: digits, a point, a leading '-'; never "nan", "inf"
/// or an exponent, so it is always finite.
std::optional<double> decimal_number(std::string_view text);

/// Pure: the value as a refusal shows it: quoted when empty, cut short when long.
std::string shown_value(std::string_view text);

/// Pure: "" when `text` is a whole number from `low` to `high`, else "X is not in LOW…HIGH".
std::string whole_in_problem(std::string_view text, std::uint64_t low, std::uint64_t high);

/// Pure: "" when `text` is a volume (a decimal number from 0 to 1), else "X is not in 0…1".
std::string volume_problem(std::string_view text);

/// Pure: a checked volume's text as the level it gives, rounded as the command line rounds it.
float volume_level(const std::string& text);

} // namespace app
