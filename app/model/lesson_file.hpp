#pragma once
// A teacher's lesson: a title and at least seven questions, each with its right answer and four
// wrong ones, read from a file the teacher wrote by hand (TOML) or exported from a spreadsheet
// (CSV). The game only ever reads these files.
//
//   title = "The planets"            # TOML: the title, an optional language tag, the questions
//   language = "en"
//   [[questions]]
//   question = "Which planet is closest to the Sun?"
//   right = "Mercury"
//   wrong = ["Venus", "Mars", "Earth", "Jupiter"]
//   note = "It goes round the Sun in 88 days."   # optional, shown in the round's review
//
//   question,right,wrong1,wrong2,wrong3,wrong4   # CSV: this header, then one row a question;
//   Which planet is closest to the Sun?,Mercury,Venus,Mars,Earth,Jupiter
//
// A CSV lesson's title is its file name without the extension, '_' read as a space; its fields
// may be quoted (a quoted field may hold the separator, doubled quotes and line breaks), it may
// start with a byte-order mark, and ';' may stand for ','.
//
// The check is strict, because a text that does not fit or cannot be drawn would only show up in
// the middle of a child's round: every problem is one line naming the file, the line and the
// column (in characters, from 1), with the text it is about quoted and its odd bytes escaped as
// the logs escape them. A lesson with any problem is not offered. Whether a text fits is the
// front ends' own answer (a TextFitter each), so the check and the screen cannot disagree.

#include "quiz/lesson_quiz.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// Largest lesson file read.
inline constexpr std::size_t kMaxLessonBytes = 1 << 20; // bytes
/// Fewest questions a lesson may have: a round asks seven different ones.
inline constexpr std::size_t kMinLessonQuestions = 7;

struct LessonQuestion {
    std::string question;
    std::string right;
    std::array<std::string, 4> wrong;
    std::string note; ///< "" when the lesson gives none
};

struct Lesson {
    std::string title;
    std::string language; ///< the lesson's language tag, "" when it gives none
    std::filesystem::path file;
    std::vector<LessonQuestion> questions;
};

/// How one front end shows a lesson's texts. Each function may be empty (not checked).
struct TextFitter {
    std::string where; ///< for messages: "the terminal at 80×24"
    /// Whether the question panel shows `text` whole.
    std::function<bool(std::string_view text)> question_fits;
    /// Whether an answer bubble shows `text` whole.
    std::function<bool(std::string_view text)> answer_fits;
    /// The first character of `text` the front end cannot draw, or 0.
    std::function<char32_t(std::string_view text)> missing_glyph;
};

struct LessonRead {
    std::optional<Lesson> lesson;      ///< set only when there are no problems
    std::vector<std::string> problems; ///< "file:line:column: what is wrong"
};

/// Pure: the lesson in `bytes`, read as TOML, named `file` in its messages. Never throws.
LessonRead parse_toml_lesson(std::string_view bytes, const std::filesystem::path& file,
                             const std::vector<TextFitter>& fitters = {});
/// Pure: the lesson in `bytes`, read as CSV; its title comes from `file`'s name. Never throws.
LessonRead parse_csv_lesson(std::string_view bytes, const std::filesystem::path& file,
                            const std::vector<TextFitter>& fitters = {});

/// Reads the file at `path` (a regular file of at most kMaxLessonBytes, ".toml" or ".csv") and
/// checks it. Never throws: a file that cannot be read is one problem.
LessonRead read_lesson_file(const std::filesystem::path& path,
                            const std::vector<TextFitter>& fitters = {});

/// The problems of the built-in questions' texts when checked as a lesson's are: `rows` hold a
/// question and its five answers each, right one first. Used to hold the built-in banks to the
/// lessons' own standard.
std::vector<std::string> check_texts(const std::vector<std::array<std::string_view, 6>>& rows,
                                     const std::string& name,
                                     const std::vector<TextFitter>& fitters);

/// `text` quoted for a message, cut short on a character boundary, its control characters and
/// any byte that is not UTF-8 escaped as the logs escape them.
std::string quoted_for_message(std::string_view text);

/// The lesson files (`*.toml`, `*.csv`) of `folder`, in name order; none when it cannot be read.
std::vector<std::filesystem::path> lesson_files_in(const std::filesystem::path& folder);

/// A checked lesson as the classroom offers it, its texts moved into the bank.
game::LessonBank lesson_bank(Lesson&& lesson);

} // namespace app
