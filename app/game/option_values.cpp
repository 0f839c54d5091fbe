/*
 * Reads numbers from text and words the refusals. The two readers return nothing for bad text,
 * while the two problem functions built on them return an empty string for good text. Nothing is
 * trimmed, so a space before or after a number refuses it.
 */
#include "app/game/option_values.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace app {

std::optional<std::uint64_t> whole_number(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || !std::all_of(text.begin(), text.end(),
                                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone may still overflow: 18446744073709551616, one past the largest value, is
    // refused here, while 007 reads as 7.
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> decimal_number(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                           std::chars_format::fixed);
    // The whole text must be used up: in 1e3 the fixed format stops at the e, so the text is
    // refused rather than read as 1.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string shown_value(std::string_view text) {
    constexpr std::size_t kShown = 24; // characters of a bad value repeated back
    if (text.empty()) {
        return "\"\"";
    }
    if (text.size() > kShown) {
        return std::string(text.substr(0, kShown)) + "…";
    }
    return std::string(text);
}

std::string whole_in_problem(std::string_view text, std::uint64_t low, std::uint64_t high) {
    const std::optional<std::uint64_t> n = whole_number(text);
    // Both bounds are allowed, and text that is no number gets the same words as one out of range.
    if (n && *n >= low && *n <= high) {
        return {};
    }
    return shown_value(text) + " is not in " + std::to_string(low) + "…" + std::to_string(high);
}

std::string volume_problem(std::string_view text) {
    const std::optional<double> v = decimal_number(text);
    return v && *v >= 0.0 && *v <= 1.0 ? std::string() : shown_value(text) + " is not in 0…1";
}

// Checks nothing itself: text without a number would give 0, so pass it through volume_problem
// first.
float volume_level(const std::string& text) {
    // The command line's parser reads a float through the widest floating type, then narrows.
    return static_cast<float>(std::strtold(text.c_str(), nullptr));
}

} // namespace app
