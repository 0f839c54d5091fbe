// Fuzz target: the review-status reader, checked against a plain re-statement of the file's
// rules written here from scratch: cut at every CR and every LF, drop empty pieces, drop pieces
// that begin with "//" or "#", the first piece left is the status, and only exactly "1" means
// "not in review". Any disagreement aborts, not only a crash.

#include "screens/review_status.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::string> plain_status(std::string_view body) {
    std::string piece;
    auto take = [&]() -> bool {
        const bool comment = piece.rfind("//", 0) == 0 || piece.rfind("#", 0) == 0;
        return !piece.empty() && !comment;
    };
    for (const char c : body) {
        if (c == '\r' || c == '\n') {
            if (take()) {
                return piece;
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (take()) {
        return piece;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> got = game::review_status_line(body);
    const std::optional<std::string> want = plain_status(body);
    if (got != want) {
        std::abort();
    }
    if (got && game::not_in_review(*got) != (*got == "1")) {
        std::abort();
    }
    return 0;
}
