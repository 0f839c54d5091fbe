// Fuzz target: the reader of what a pupil's phone sends, on any bytes. It may never crash, and
// what it lets through must be what the class server relies on: an answer's question 1 to 7 and
// key 1 to 5; a join's texts UTF-8 and its token empty or 32 lowercase hex digits; a name the
// name rule keeps has 1 to 16 code points and no control character, and keeping it again
// changes nothing; and a join written back with json_string() reads back the same.

#include "app/class_mode/class_message.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

/// The code points of well-formed UTF-8, or -1: checked here on its own, not through utf8proc.
long code_points(std::string_view text) {
    long count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            return -1;
        }
        std::uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont >> 6) != 0x2) {
                return -1;
            }
            c = (c << 6) | (cont & 0x3Fu);
        }
        constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return -1;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            count += 1'000'000; // a control character: never in a kept name
        }
        ++count;
        i += n;
    }
    return count;
}

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void check_name(const std::string& sent) {
    const auto kept = class_mode::clean_pupil_name(sent);
    if (!kept) {
        return;
    }
    const long n = code_points(*kept);
    check(n >= 1 && n <= class_mode::kNameCodePoints);
    check(class_mode::clean_pupil_name(*kept) == kept);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto message = class_mode::read_pupil_message(text);
    if (const auto* answer = std::get_if<class_mode::AnswerMessage>(&message)) {
        check(answer->question >= 1 && answer->question <= class_mode::kLastQuestion);
        check(answer->key >= 1 && answer->key <= class_mode::kAnswerKeys);
    } else if (const auto* join = std::get_if<class_mode::JoinMessage>(&message)) {
        check(code_points(join->room) >= 0 && code_points(join->name) >= 0);
        check(join->token.empty() || join->token.size() == 32);
        check(join->token.find_first_not_of("0123456789abcdef") == std::string::npos);
        check_name(join->name);
        const auto back = class_mode::read_pupil_message(
            "{\"type\":\"join\",\"room\":" + class_mode::json_string(join->room) +
            ",\"name\":" + class_mode::json_string(join->name) +
            (join->token.empty() ? std::string() : ",\"token\":\"" + join->token + "\"") + "}");
        const auto* again = std::get_if<class_mode::JoinMessage>(&back);
        check(again && again->room == join->room && again->name == join->name && again->token == join->token);
    } else if (const auto* refused = std::get_if<class_mode::MessageRefused>(&message)) {
        check(!refused->reason.empty());
    }
    // The name rule on the raw bytes too: a phone's name is whatever it sends.
    check_name(text.substr(0, 96));
    return 0;
}
