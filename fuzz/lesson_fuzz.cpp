// Fuzz target: the lesson readers, TOML and CSV, on the same bytes. On any input neither may
// crash, and whatever either lets through must be a lesson the game can play: at least seven
// questions, none asked twice, five different answers each, no text empty, every text UTF-8
// with no control character but a line break.

#include "app/model/lesson_file.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

/// Whether `text` is well-formed UTF-8: no stray or missing continuation byte, no overlong
/// form, no surrogate, nothing past U+10FFFF. Checked here on its own, not through the reader.
bool utf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            return false;
        }
        std::uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1Fu) : n == 3 ? (b & 0x0Fu) : (b & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto cont = static_cast<unsigned char>(text[i + k]);
            if ((cont >> 6) != 0x2) {
                return false;
            }
            c = (c << 6) | (cont & 0x3Fu);
        }
        constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += n;
    }
    return true;
}

bool clean(const std::string& text, bool may_be_empty) {
    if (text.empty()) {
        return may_be_empty;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) {
            return false;
        }
    }
    return utf8(text);
}

void check(const app::LessonRead& read) {
    if (!read.lesson) {
        if (read.problems.empty()) {
            std::abort(); // refused without a word
        }
        return;
    }
    const app::Lesson& lesson = *read.lesson;
    if (!read.problems.empty() || lesson.questions.size() < app::kMinLessonQuestions ||
        !clean(lesson.title, false)) {
        std::abort();
    }
    std::set<std::string> asked;
    for (const app::LessonQuestion& q : lesson.questions) {
        std::set<std::string> answers{q.right, q.wrong[0], q.wrong[1], q.wrong[2], q.wrong[3]};
        if (!asked.insert(q.question).second || answers.size() != 5 || !clean(q.question, false) ||
            !clean(q.note, true)) {
            std::abort();
        }
        for (const std::string& a : answers) {
            if (!clean(a, false)) {
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(app::parse_toml_lesson(bytes, "fuzz.toml"));
    check(app::parse_csv_lesson(bytes, "fuzz.csv"));
    return 0;
}
