/*
 * Walks the text piece by piece and returns an owned copy of the first piece that counts, so the
 * result stays valid after the caller's buffer is gone.
 */
#include "screens/review_status.hpp"

namespace game {

namespace {
bool is_comment(std::string_view line) { return line.starts_with("//") || line.starts_with('#'); }
} // namespace

std::optional<std::string> review_status_line(std::string_view body) {
    std::size_t begin = 0;
    while (begin < body.size()) {
        const std::size_t end = body.find_first_of("\r\n", begin);
        const std::size_t stop = end == std::string_view::npos ? body.size() : end;
        const std::string_view line = body.substr(begin, stop - begin);
        if (!line.empty() && !is_comment(line)) {
            return std::string(line);
        }
        // Without a closing separator this gives size + 1, which ends the loop too.
        begin = stop + 1;
    }
    return std::nullopt;
}

bool not_in_review(std::string_view status_line) { return status_line == "1"; }

} // namespace game
