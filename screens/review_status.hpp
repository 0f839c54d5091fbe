#pragma once
// Reading the review-status file. The whole rule is line-based and byte-exact: a carriage return
// and a line feed are each a separator by themselves (so CR LF leaves an empty piece between
// them, which is dropped like every other empty piece), nothing is trimmed, and a comment is
// recognised only by its very first characters. The reader is total: any bytes give an answer,
// and an answer of "no status" is as valid as a status line.

#include <optional>
#include <string>
#include <string_view>

namespace game {

/// The status line of a review-status file: the first piece of `body`, cut at every "\r" and
/// every "\n", that is not empty and does not begin with "//" or "#". nullopt when none is left.
std::optional<std::string> review_status_line(std::string_view body);

/// Whether a status line says "not in review": exactly the one character "1".
bool not_in_review(std::string_view status_line);

} // namespace game
