/*
 * Reads a lesson from TOML or CSV bytes and gathers its problems, each with file, line and column,
 * so that one reading can report several. read_lesson_file() picks the parser by extension; the
 * parser runs check_bytes(), builds ReadQuestion entries that remember where each text starts, and
 * hands them to check_questions(), where both formats meet the same rules. The steps append to one
 * Problems object, and finish() gives out the lesson only if that list is empty. check_texts()
 * puts texts already in memory through the same checks, and lesson_bank() moves a lesson into a
 * game::LessonBank.
 */
#include "app/model/lesson_file.hpp"

#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace app {

namespace {

/// How much of a text a message quotes.
constexpr std::size_t kQuotedBytes = 60;
/// Longest title, in characters: the lesson list gives it one line.
constexpr std::size_t kMaxTitleChars = 40;
/// The texts of one question, in the order their names are given.
constexpr std::array<const char*, 6> kRoles{"the question",  "the right answer", "wrong answer 1",
                                            "wrong answer 2", "wrong answer 3",  "wrong answer 4"};
/// The CSV header's names.
constexpr std::array<std::string_view, 6> kCsvHeader{"question", "right",  "wrong1",
                                                     "wrong2",   "wrong3", "wrong4"};

// Counted from 1. The default, 1:1, is also where a problem of the whole file is reported, which
// is why so many calls pass {} as the place.
struct Place {
    int line = 1;
    int column = 1;
};

/// One code point at `i` of `s`, strictly UTF-8 (no overlong forms, surrogates or values past
/// U+10FFFF); moves `i` past it. Returns nothing, and moves one byte, at a byte that is not.
std::optional<char32_t> decode(std::string_view s, std::size_t& i) {
    // The caller makes sure that i is inside s; nothing here tests it before the first read.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t n = 0;
    char32_t c = 0, least = 0;
    // The lead byte gives the length n and its own bits, and `least` is the smallest value that
    // needs that length. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9, which passes; C0 AF gives 0x2F,
    // below 0x80, and is refused further down as overlong.
    if ((b0 & 0xE0) == 0xC0) {
        n = 2, c = b0 & 0x1Fu, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        n = 3, c = b0 & 0x0Fu, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        n = 4, c = b0 & 0x07u, least = 0x10000;
    } else {
        ++i;
        return std::nullopt;
    }
    // Tested before the loop so a sequence cut off by the end of the text is not read past it.
    // This failure, like the others, moves one byte and not n, so a good character right after a
    // broken lead byte is still found.
    if (i + n > s.size()) {
        ++i;
        return std::nullopt;
    }
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        c = (c << 6) | (b & 0x3Fu);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += n;
    return c;
}

// DEL and U+0080 to U+009F count too; the latter arrive as well-formed two-byte UTF-8, so decode()
// alone does not stop them.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

/// Letters of the scripts written right to left: Hebrew, Arabic, Syriac, Thaana, N'Ko,
/// Samaritan, Mandaic, their presentation forms, and the historic ones of the upper planes.
bool is_right_to_left(char32_t c) {
    // Whole ranges are tested, so marks and digits inside them count as well as letters. The four
    // single values at the end are invisible direction controls, which can reorder the text around
    // them.
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
           (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B || c == 0x202E ||
           c == 0x2067;
}

// At least four hex digits, more when needed: 0xE9 gives U+00E9 and 0x1F600 gives U+1F600.
std::string code_point_name(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// The reverse of decode(): U+20AC becomes E2 82 AC. The range is not checked, so c has to be a
// real code point.
std::string encode(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

/// "U+00E9 "é"", or the name alone for a character that would not show in a message.
std::string character(char32_t c) {
    // The direction controls are named but not shown, since printing one could turn round the rest
    // of the message.
    if (is_control(c) || c == 0x200F || c == 0x202B || c == 0x202E || c == 0x2067) {
        return code_point_name(c);
    }
    return code_point_name(c) + " " + quoted_for_message(encode(c));
}

// Takes off spaces and tabs but no line breaks. It serves the tests for blank fields and the
// header's names; the texts put into a lesson keep their outer blanks.
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

/// Where byte `offset` of `bytes` is: its line and its column in characters.
Place place_of(std::string_view bytes, std::size_t offset) {
    Place p;
    std::size_t i = 0;
    while (i < offset && i < bytes.size()) {
        if (bytes[i] == '\n') {
            ++p.line;
            p.column = 1;
            ++i;
        } else {
            decode(bytes, i);
            ++p.column;
        }
    }
    return p;
}

/// Collects a file's problems, each prefixed with the file and the place.
struct Problems {
    std::string file;
    std::vector<std::string> lines;

    // Gives the form compilers use, such as "sums.csv:3:7: the note …".
    void add(Place p, const std::string& what) {
        lines.push_back(file + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) +
                        ": " + what);
    }
};

/// The checks every text of a lesson passes, whatever file it comes from.
class TextChecks {
public:
    TextChecks(Problems& problems, const std::vector<TextFitter>& fitters)
        : problems_(problems), fitters_(fitters) {}

    // The kind picks the rules: a title has a length limit and no line breaks, questions and
    // answers are measured by their own fitter, and a note may be blank and is not measured for
    // size.
    enum class Kind { Title, Question, Answer, Note };

    /// Checks `text` (`role` names it in messages); true when it has no problem.
    bool check(std::string_view text, Place at, const std::string& role, Kind kind) {
        // Each failure returns at once, so one text yields at most one message. The order matters:
        // the fitters further down get only text that has passed the UTF-8 and control character
        // tests.
        if (kind != Kind::Note && trimmed(text).empty()) {
            problems_.add(at, role + " is empty");
            return false;
        }
        std::size_t count = 0;
        for (std::size_t i = 0; i < text.size();) {
            const std::optional<char32_t> c = decode(text, i);
            // Counts code points and not bytes, so a title of 40 accented letters, 80 bytes long,
            // still passes the limit.
            ++count;
            if (!c) {
                problems_.add(at, role + " is not UTF-8 text: " + quoted_for_message(text));
                return false;
            }
            // Tabs and carriage returns pass check_bytes() as part of a file's layout, but inside
            // a text they are refused here.
            if (is_control(*c) && !(*c == '\n' && kind != Kind::Title)) {
                problems_.add(at, role + " holds the control character " + code_point_name(*c) +
                                      "; only a line break may be in a text: " +
                                      quoted_for_message(text));
                return false;
            }
            if (is_right_to_left(*c)) {
                problems_.add(at, role + " is written right to left (" + character(*c) +
                                      "), which the game cannot show yet: " +
                                      quoted_for_message(text));
                return false;
            }
        }
        if (kind == Kind::Title && count > kMaxTitleChars) {
            problems_.add(at, role + " is longer than " + std::to_string(kMaxTitleChars) +
                                  " characters: " + quoted_for_message(text));
            return false;
        }
        // Glyphs are tested for every fitter before any size is, so a text is measured only once
        // no font has reported a missing character. A fitter may leave any of its functions unset,
        // hence the test before each call; a result of 0 means nothing is missing.
        for (const TextFitter& f : fitters_) {
            if (f.missing_glyph) {
                if (const char32_t c = f.missing_glyph(text); c != 0) {
                    problems_.add(at, role + " has a character the font of " + f.where +
                                          " cannot draw, " + character(c) + ": " +
                                          quoted_for_message(text));
                    return false;
                }
            }
        }
        for (const TextFitter& f : fitters_) {
            if (kind == Kind::Question && f.question_fits && !f.question_fits(text)) {
                problems_.add(at, role + " is too long for the question panel in " + f.where +
                                      ": " + quoted_for_message(text));
                return false;
            }
            if (kind == Kind::Answer && f.answer_fits && !f.answer_fits(text)) {
                problems_.add(at, role + " is too long for an answer bubble in " + f.where +
                                      ": " + quoted_for_message(text));
                return false;
            }
        }
        return true;
    }

private:
    // Held by reference, so the problem list and the fitters must outlive the checker.
    Problems& problems_;
    const std::vector<TextFitter>& fitters_;
};

/// One question as read, with where each of its texts starts.
struct ReadQuestion {
    LessonQuestion q;
    Place at;                   ///< the question's row or table
    std::array<Place, 6> texts; ///< question, right, wrong 1…4
    // Read only when there is a note. The TOML reader first sets it to the question's table; CSV
    // rows have no note and leave it at 1:1.
    Place note;
};

/// The checks of a lesson's questions taken together; fills `lesson` when there are none.
void check_questions(std::vector<ReadQuestion>& read, Problems& problems,
                     const std::vector<TextFitter>& fitters, Lesson& lesson) {
    TextChecks texts(problems, fitters);
    std::map<std::string, int, std::less<>> asked; // question text → line it is first asked on
    for (ReadQuestion& r : read) {
        // The same order as kRoles and r.texts, so one index k picks a text, its name in messages
        // and its place.
        const std::array<const std::string*, 6> six{&r.q.question, &r.q.right,    &r.q.wrong[0],
                                                     &r.q.wrong[1],  &r.q.wrong[2], &r.q.wrong[3]};
        bool good = true;
        for (std::size_t k = 0; k < six.size(); ++k) {
            // The check stands left of && so that it runs even after an earlier text has failed;
            // the other way round, a question's later problems would go unreported.
            good = texts.check(*six[k], r.texts[k], kRoles[k],
                               k == 0 ? TextChecks::Kind::Question : TextChecks::Kind::Answer) &&
                   good;
        }
        if (!r.q.note.empty()) {
            good = texts.check(r.q.note, r.note, "the note", TextChecks::Kind::Note) && good;
        }
        if (!good) {
            // Repeats are looked for only among texts that passed. A question dropped here is not
            // entered in `asked`, so a later copy of it is not called a repeat.
            continue;
        }
        // Starts at 1 to leave the question out, and takes each pair of the five answers once, ten
        // pairs in all. The comparison is exact, so "Paris" and "paris" differ. If wrong answer 2
        // equals the right answer, a is 3 and b is 1, and the later text gets the message.
        for (std::size_t a = 1; a < six.size(); ++a) {
            for (std::size_t b = 1; b < a; ++b) {
                if (*six[a] == *six[b]) {
                    problems.add(r.texts[a], std::string(kRoles[a]) + " repeats " + kRoles[b] +
                                                 ", " + quoted_for_message(*six[a]) +
                                                 ": a question's five answers differ");
                    good = false;
                }
            }
        }
        if (const auto it = asked.find(r.q.question); it != asked.end()) {
            problems.add(r.texts[0], "the question " + quoted_for_message(r.q.question) +
                                         " is asked already, on line " + std::to_string(it->second));
            good = false;
        } else {
            // Entered even when the answers repeat each other, so a second asking still points to
            // the line of the first.
            asked.emplace(r.q.question, r.texts[0].line);
        }
        if (good) {
            // Moves the texts out, so r.q must not be read after this; the line kept in `asked` is
            // a copy.
            lesson.questions.push_back(std::move(r.q));
        }
    }
    // Counts the questions read, not those accepted, so a typo in one of just enough questions
    // does not also bring a message about too few.
    if (read.size() < kMinLessonQuestions) {
        problems.add({}, std::to_string(read.size()) + (read.size() == 1 ? " question" : " questions") +
                             ": a lesson needs at least " + std::to_string(kMinLessonQuestions) +
                             ", for a round asks seven different ones");
    }
}

/// The problems every file has before it is read as TOML or CSV: its size, bytes that are not
/// UTF-8 and control characters outside a text. True when there are none.
bool check_bytes(std::string_view bytes, Problems& problems) {
    // Comes first, so the walk over the bytes below is bounded by the size limit.
    if (bytes.size() > kMaxLessonBytes) {
        problems.add({}, "the file is " + std::to_string(bytes.size()) +
                             " bytes long; a lesson is at most " + std::to_string(kMaxLessonBytes) +
                             " bytes (1 MiB)");
        return false;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        // Kept because decode() moves i on, while the message needs the place where the character
        // began. The walk stops at the first bad byte, so a file in another encoding gets one
        // message and not hundreds.
        const std::size_t at = i;
        const std::optional<char32_t> c = decode(bytes, i);
        if (!c) {
            problems.add(place_of(bytes, at),
                         "this is not UTF-8 text: the byte " +
                             quoted_for_message(bytes.substr(at, 1)) +
                             "; save the file as UTF-8");
            return false;
        }
        if (is_control(*c) && *c != '\n' && *c != '\r' && *c != '\t') {
            problems.add(place_of(bytes, at), "the control character " + code_point_name(*c) +
                                                  " has no place in a lesson");
            return false;
        }
    }
    return true;
}

// Moves the lines out of `problems`, so this has to be its last use; the parsers return straight
// after. With any problem the partly filled lesson is dropped, and the caller gets the messages
// alone.
LessonRead finish(Problems& problems, Lesson lesson) {
    LessonRead out;
    out.problems = std::move(problems.lines);
    if (out.problems.empty()) {
        out.lesson = std::move(lesson);
    }
    return out;
}

// ---- TOML ------------------------------------------------------------------------------------

Place place_of(const toml::node& node) {
    // The size limit checked before parsing keeps both numbers well within an int.
    const toml::source_position p = node.source().begin;
    return {static_cast<int>(p.line), static_cast<int>(p.column)};
}

/// The text at `key` of `table`; a problem when it is missing or not text.
std::optional<std::string> text_at(const toml::table& table, std::string_view key, Place table_at,
                                   Problems& problems, bool required, Place& at) {
    // Nothing is returned both for a missing key and for a value that is not text. A missing
    // optional key adds no problem and leaves `at` as the caller set it, while a value of the
    // wrong type is a problem even where the key is optional.
    const toml::node* node = table.get(key);
    if (node == nullptr) {
        if (required) {
            problems.add(table_at, "no " + std::string(key) + " = \"…\" here");
        }
        return std::nullopt;
    }
    at = place_of(*node);
    if (const auto* s = node->as_string()) {
        return s->get();
    }
    problems.add(at, std::string(key) + " must be a text in quotes");
    return std::nullopt;
}

bool valid_language(std::string_view tag) {
    std::size_t part = 0, n = 0;
    // Runs one past the end, so the end closes the last part just as a hyphen would. "pt-BR"
    // closes "pt" at the hyphen and "BR" at the end; an empty tag or "en-" closes a part of length
    // 0 and fails.
    for (std::size_t i = 0; i <= tag.size(); ++i) {
        if (i == tag.size() || tag[i] == '-') {
            // The first part has 2 or 3 letters; the later ones have 1 to 8 letters or digits.
            if (n == 0 || n > 8 || (part == 0 && (n < 2 || n > 3))) {
                return false;
            }
            ++part;
            n = 0;
        } else if (std::isalnum(static_cast<unsigned char>(tag[i])) &&
                   (part > 0 || std::isalpha(static_cast<unsigned char>(tag[i])))) {
            ++n;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<ReadQuestion> toml_question(const toml::table& t, Problems& problems) {
    ReadQuestion r;
    r.at = place_of(t);
    // An unknown key does not stop the reading: the message alone makes finish() withhold the
    // lesson, and the question's other problems can still be found.
    for (const auto& [key, value] : t) {
        if (key != "question" && key != "right" && key != "wrong" && key != "note") {
            problems.add(place_of(value), "unknown key " + quoted_for_message(key.str()) +
                                              ": a question has question, right, wrong and note");
        }
    }
    bool good = true;
    const auto take = [&](std::string_view key, std::string& into, Place& at, bool required) {
        // Starts at the question's table, so the place means something even when the key is
        // absent.
        at = r.at;
        if (auto s = text_at(t, key, r.at, problems, required, at)) {
            // An absent note is no fault, but a note of the wrong type is; asking for the key
            // again tells the two apart.
            into = std::move(*s);
        } else if (required || t.get(key) != nullptr) {
            good = false;
        }
    };
    take("question", r.q.question, r.texts[0], true);
    take("right", r.q.right, r.texts[1], true);
    take("note", r.q.note, r.note, false);
    const toml::node* wrong = t.get("wrong");
    const toml::array* list = wrong == nullptr ? nullptr : wrong->as_array();
    // Once this has passed there are exactly four elements and all are strings, which the
    // unchecked dereference of value() below relies on.
    if (list == nullptr || list->size() != 4 ||
        !std::all_of(list->begin(), list->end(), [](const toml::node& n) { return n.is_string(); })) {
        problems.add(wrong == nullptr ? r.at : place_of(*wrong),
                     "wrong = [\"…\", \"…\", \"…\", \"…\"] must list the four wrong answers" +
                         (list == nullptr ? std::string()
                                          : ", in quotes; it lists " + std::to_string(list->size())));
        return std::nullopt;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        r.q.wrong[k] = *(*list)[k].value<std::string>();
        // Places 0 and 1 belong to the question and the right answer, so wrong answer k goes to k
        // + 2.
        r.texts[k + 2] = place_of((*list)[k]);
    }
    // Looked at only now, so a bad question or right answer and a bad `wrong` list are both
    // reported in one reading.
    if (!good) {
        return std::nullopt;
    }
    return r;
}

/// The title, the language and the questions' tables of a parsed TOML lesson.
void read_toml_top(const toml::table& table, Problems& problems, Lesson& lesson,
                   std::vector<ReadQuestion>& read, const std::vector<TextFitter>& fitters,
                   bool& shape_ok) {
    for (const auto& [key, value] : table) {
        if (key != "title" && key != "language" && key != "questions") {
            problems.add(place_of(value), "unknown key " + quoted_for_message(key.str()) +
                                              ": a lesson has title, language and questions");
        }
    }
    Place at;
    // With no title the problem is placed at 1:1. Neither a missing title nor one that fails its
    // check ends the reading, so the questions are still gone through.
    if (auto title = text_at(table, "title", {}, problems, true, at)) {
        lesson.title = std::move(*title);
        TextChecks(problems, fitters).check(lesson.title, at, "the title", TextChecks::Kind::Title);
    }
    if (auto language = text_at(table, "language", {}, problems, false, at)) {
        if (!valid_language(*language)) {
            problems.add(at, "language must be a language tag such as \"en\" or \"pt-BR\", not " +
                                 quoted_for_message(*language));
        }
        lesson.language = std::move(*language);
    }
    const toml::node* questions = table.get("questions");
    const toml::array* list = questions == nullptr ? nullptr : questions->as_array();
    // is_array_of_tables() must hold before the loop below, which dereferences as_table() without
    // a test.
    if (list == nullptr || !list->is_array_of_tables()) {
        problems.add(questions == nullptr ? Place{} : place_of(*questions),
                     "the questions must be [[questions]] tables, one a question");
        shape_ok = false;
        return;
    }
    for (const toml::node& node : *list) {
        if (auto r = toml_question(*node.as_table(), problems)) {
            read.push_back(std::move(*r));
        } else {
            // Tells the caller that at least one question is not in `read`; the others are still
            // collected.
            shape_ok = false;
        }
    }
}

// ---- CSV -------------------------------------------------------------------------------------

struct CsvField {
    std::string text;
    // A byte offset, at the opening quote of a quoted field. It becomes a line and column through
    // place_of() when a place is wanted.
    std::size_t offset = 0; ///< where the field starts in the file
};

/// The file's records; a problem, and nothing, when a quoted field is badly closed.
std::optional<std::vector<std::vector<CsvField>>> csv_records(std::string_view s, std::size_t i,
                                                             char separator, Problems& problems) {
    std::vector<std::vector<CsvField>> records;
    std::vector<CsvField> record;
    const auto end_of_line = [&](std::size_t at) {
        // A carriage return ends a line only together with a line feed; alone it stays in the
        // field, and the text checks refuse it later.
        return at >= s.size() || s[at] == '\n' || (s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n');
    };
    while (i < s.size()) {
        CsvField field{{}, i};
        // A quote is special only as a field's first character; in a"b it is kept as it stands.
        if (s[i] == '"') {
            ++i;
            for (;;) {
                if (i >= s.size()) {
                    // Placed at the opening quote: the end of the file, where the search gave up,
                    // would not show which field is meant.
                    problems.add(place_of(s, field.offset),
                                 "this quoted field is never closed: a field that opens with \" "
                                 "ends with \" too");
                    return std::nullopt;
                }
                // Has to come before the test for a single quote, or the first of two would close
                // the field. "a""b" is read as a"b.
                if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
                    field.text += '"';
                    i += 2;
                } else if (s[i] == '"') {
                    ++i;
                    break;
                } else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
                    // A line break inside quotes becomes a plain \n, since the text checks accept
                    // that but no carriage return.
                    field.text += '\n';
                    i += 2;
                } else {
                    field.text += s[i++];
                }
            }
            // After the closing quote only a separator, a line end or the end of the file may
            // follow, so "a"b is refused instead of being joined up.
            if (i < s.size() && s[i] != separator && !end_of_line(i)) {
                problems.add(place_of(s, i), "a quoted field must end at its closing \"; "
                                             "write a quote inside one as \"\"");
                return std::nullopt;
            }
        } else {
            while (i < s.size() && s[i] != separator && !end_of_line(i)) {
                field.text += s[i++];
            }
        }
        record.push_back(std::move(field));
        if (i < s.size() && s[i] == separator) {
            ++i;
            // A separator as the very last byte still opens one more, empty field, but the loop
            // would end before reading it. "a,b," therefore gives three fields.
            if (i >= s.size()) {
                record.push_back({{}, i});
            }
            continue;
        }
        // Skips \r\n as two bytes and \n as one. At the end of the file it steps one past the
        // size, which just ends the loop.
        i += i < s.size() && s[i] == '\r' ? 2 : 1;
        records.push_back(std::move(record));
        // A moved-from vector has no specified content, so it is emptied before the next record is
        // built in it.
        record.clear();
    }
    // Something is left over only when the file ends with a separator, as the branch above then
    // goes on without closing the record.
    if (!record.empty()) {
        records.push_back(std::move(record));
    }
    return records;
}

/// ',' or ';', whichever comes first outside quotes on the first line.
char csv_separator(std::string_view s, std::size_t i) {
    bool quoted = false;
    // A line feed inside quotes does not end the search. A doubled quote flips the state twice and
    // so changes nothing. In "a;b",c the semicolon is passed over and the comma is found; a line
    // with neither gives a comma.
    for (; i < s.size() && (quoted || s[i] != '\n'); ++i) {
        if (s[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && (s[i] == ',' || s[i] == ';')) {
            return s[i];
        }
    }
    return ',';
}

/// The fields of `record` past the sixth, when any of them holds something.
bool has_more_than_six(const std::vector<CsvField>& record) {
    // The minimum keeps the start of the range inside a short record; the range is then empty and
    // the answer false. Blank fields after the sixth are let through, so a row ending in ",," is
    // still accepted.
    return std::any_of(record.begin() + std::min<std::ptrdiff_t>(6, std::ssize(record)), record.end(),
                       [](const CsvField& f) { return !trimmed(f.text).empty(); });
}

/// "My_first lesson.csv" → "My first lesson".
std::string title_from_name(const std::filesystem::path& file) {
    // Drops only the last extension, so "week.2.csv" keeps "week.2".
    std::string title = file.stem().string();
    std::replace(title.begin(), title.end(), '_', ' ');
    return title;
}

} // namespace

std::string quoted_for_message(std::string_view text) {
    // As the journal quotes a text (platform::quoted), and a byte that is not UTF-8 as the logs
    // write a control byte, so a message never sends raw bytes to a terminal.
    std::string out = "\"";
    std::size_t i = 0;
    const auto hex = [&](unsigned char b) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(b));
        out += buf;
    };
    // The limit is tested where a character starts, so one that begins before byte 60 is written
    // whole and none is cut in half.
    while (i < text.size() && i < kQuotedBytes) {
        const std::size_t at = i;
        const std::optional<char32_t> c = decode(text, i);
        if (!c) {
            // Takes the byte at `at`, because decode() has already moved i past it.
            hex(static_cast<unsigned char>(text[at]));
        } else if (*c == '"' || *c == '\\') {
            out += '\\';
            out += static_cast<char>(*c);
        } else if (*c == '\t') {
            out += "\\t";
        } else if (*c == '\n') {
            out += "\\n";
        } else if (*c == '\r') {
            out += "\\r";
        } else if (*c < 0x20 || *c == 0x7F) {
            hex(static_cast<unsigned char>(*c));
        } else {
            out.append(text.substr(at, i - at));
        }
    }
    if (i < text.size()) {
        out += "…";
    }
    out += '"';
    return out;
}

LessonRead parse_toml_lesson(std::string_view bytes, const std::filesystem::path& file,
                             const std::vector<TextFitter>& fitters) {
    Problems problems{file.string(), {}};
    Lesson lesson;
    lesson.file = file;
    // Comes before the TOML parser, so encoding and size problems get this code's messages and the
    // parser receives only checked bytes.
    if (!check_bytes(bytes, problems)) {
        return finish(problems, std::move(lesson));
    }
    toml::table table;
    // toml++ throws at a syntax error, so such a file gives a single problem and none of its
    // questions are looked at.
    try {
        table = toml::parse(bytes);
    } catch (const toml::parse_error& e) {
        const toml::source_position p = e.source().begin;
        problems.add({static_cast<int>(p.line), static_cast<int>(p.column)},
                     "this is not TOML as a lesson is written: " + std::string(e.description()));
        return finish(problems, std::move(lesson));
    }
    std::vector<ReadQuestion> read;
    bool shape_ok = true;
    read_toml_top(table, problems, lesson, read, fitters, shape_ok);
    // If the shape was wrong and not one question could be read, the checks would only add that
    // there are 0 questions, so they are left out.
    if (shape_ok || !read.empty()) {
        check_questions(read, problems, fitters, lesson);
    }
    return finish(problems, std::move(lesson));
}

LessonRead parse_csv_lesson(std::string_view bytes, const std::filesystem::path& file,
                            const std::vector<TextFitter>& fitters) {
    Problems problems{file.string(), {}};
    Lesson lesson;
    lesson.file = file;
    lesson.title = title_from_name(file);
    if (!check_bytes(bytes, problems)) {
        return finish(problems, std::move(lesson));
    }
    // A CSV file has no place for a title, so its name stands in and meets the same rules, the 40
    // character limit among them. The reading goes on if it fails.
    TextChecks(problems, fitters).check(lesson.title, {}, "the title (the file's name)",
                                        TextChecks::Kind::Title);
    // Skips a UTF-8 byte order mark, which would otherwise become part of the first column's name
    // and make the header fail. Offsets still count from the start of `bytes`.
    const std::size_t start = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const char separator = csv_separator(bytes, start);
    auto records = csv_records(bytes, start, separator, problems);
    if (!records) {
        return finish(problems, std::move(lesson));
    }
    // A blank line is read as a record with one empty field, and a row of bare separators as
    // several; both go, so blank lines may stand before the header or between rows. Places stay
    // right because every field keeps its offset.
    std::erase_if(*records, [](const std::vector<CsvField>& r) {
        return std::all_of(r.begin(), r.end(), [](const CsvField& f) { return trimmed(f.text).empty(); });
    });
    const auto header_ok = [&](const std::vector<CsvField>& h) {
        if (h.size() < 6 || has_more_than_six(h)) {
            return false;
        }
        // Names are compared without outer blanks and in lower case, so " Question" matches, but
        // their order is fixed.
        for (std::size_t k = 0; k < 6; ++k) {
            std::string name = trimmed(h[k].text);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (name != kCsvHeader[k]) {
                return false;
            }
        }
        return true;
    };
    if (records->empty() || !header_ok(records->front())) {
        // Taking the first field is sound here: an empty record would have been erased above with
        // the blank ones.
        problems.add(records->empty() ? Place{} : place_of(bytes, records->front().front().offset),
                     "the first line must be the header "
                     "question,right,wrong1,wrong2,wrong3,wrong4 (with , or ; between)");
        return finish(problems, std::move(lesson));
    }
    std::vector<ReadQuestion> read;
    for (std::size_t n = 1; n < records->size(); ++n) {
        const std::vector<CsvField>& row = (*records)[n];
        const Place at = place_of(bytes, row.front().offset);
        if (row.size() < 6 || has_more_than_six(row)) {
            // A row of 4 fields is reported as 4, and one with text in its eighth field by its
            // full size. Empty fields past the sixth do not make a row too long.
            const std::size_t given = has_more_than_six(row) ? row.size() : std::min<std::size_t>(row.size(), 6);
            problems.add(at, "this row has " + std::to_string(given) +
                                 " fields; a question's row has 6: the question, the right "
                                 "answer and four wrong ones");
            // The row is left out, so it does not count towards the minimum, but the rows after it
            // are still read.
            continue;
        }
        ReadQuestion r;
        r.at = at;
        std::array<std::string*, 6> six{&r.q.question, &r.q.right,    &r.q.wrong[0],
                                        &r.q.wrong[1],  &r.q.wrong[2], &r.q.wrong[3]};
        for (std::size_t k = 0; k < 6; ++k) {
            *six[k] = row[k].text;
            // Each field is placed on its own, since a quoted text with line breaks puts the later
            // fields of its row on later lines.
            r.texts[k] = place_of(bytes, row[k].offset);
        }
        read.push_back(std::move(r));
    }
    check_questions(read, problems, fitters, lesson);
    return finish(problems, std::move(lesson));
}

namespace {

/// The file's bytes, or a problem: only a regular file of at most kMaxLessonBytes is read.
std::optional<std::string> lesson_bytes(const std::filesystem::path& path, Problems& problems) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, and
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal. Both matter because
    // the file's type is tested only after it is open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problems.add({}, std::string("cannot be read: ") + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> out;
    // Asks about the open descriptor and not the path, so the file tested is the one read, even if
    // the name is given to another in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        problems.add({}, "is not a regular file");
    } else if (static_cast<std::uintmax_t>(st.st_size) > kMaxLessonBytes) {
        problems.add({}, "the file is " + std::to_string(st.st_size) +
                             " bytes long; a lesson is at most " + std::to_string(kMaxLessonBytes) +
                             " bytes (1 MiB)");
    } else {
        std::string bytes;
        char buf[16384];
        ssize_t n = 0;
        // The size is watched here too, because a file may grow after fstat(). The loop then stops
        // at most one buffer past the limit, and check_bytes() refuses the result for its length.
        while ((n = ::read(fd, buf, sizeof buf)) > 0 && bytes.size() <= kMaxLessonBytes) {
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        if (n < 0) {
            problems.add({}, std::string("cannot be read: ") + std::strerror(errno));
        } else {
            out = std::move(bytes);
        }
    }
    ::close(fd);
    return out;
}

} // namespace

LessonRead read_lesson_file(const std::filesystem::path& path,
                            const std::vector<TextFitter>& fitters) {
    Problems problems{path.string(), {}};
    const std::string ext = path.extension().string();
    // The comparison is exact, so a name ending in ".CSV" is refused.
    if (ext != ".toml" && ext != ".csv") {
        problems.add({}, "a lesson file's name ends in .toml or .csv");
        return finish(problems, {});
    }
    const std::optional<std::string> bytes = lesson_bytes(path, problems);
    if (!bytes) {
        return finish(problems, {});
    }
    return ext == ".toml" ? parse_toml_lesson(*bytes, path, fitters)
                          : parse_csv_lesson(*bytes, path, fitters);
}

std::vector<std::string> check_texts(const std::vector<std::array<std::string_view, 6>>& rows,
                                     const std::string& name,
                                     const std::vector<TextFitter>& fitters) {
    Problems problems{name, {}};
    Lesson lesson;
    std::vector<ReadQuestion> read;
    int line = 0;
    for (const auto& row : rows) {
        ReadQuestion r;
        // A row's position, counted from 1, stands in for its line, so the fourth row is reported
        // as "name:4:1".
        r.at = {++line, 1};
        r.q = {std::string(row[0]), std::string(row[1]),
               {std::string(row[2]), std::string(row[3]), std::string(row[4]), std::string(row[5])},
               {}};
        r.texts.fill(r.at);
        read.push_back(std::move(r));
    }
    // The minimum number of questions applies here as well. The lesson filled on the way is thrown
    // away, and only the messages go back.
    check_questions(read, problems, fitters, lesson);
    return problems.lines;
}

std::vector<std::filesystem::path> lesson_files_in(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> found;
    // The forms that take an error code do not throw for file system errors: a folder that cannot
    // be opened gives an empty list, and a failure halfway ends the loop with what was found so
    // far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        // Goes by name alone, so a folder called "old.csv" is listed too; read_lesson_file() then
        // reports that it is not a regular file.
        const std::string ext = it->path().extension().string();
        if (ext == ".toml" || ext == ".csv") {
            found.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting keeps the list the same from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

// Uses the lesson up: its title and texts are moved out, so the caller should not read them
// afterwards.
game::LessonBank lesson_bank(Lesson&& lesson) {
    game::LessonBank bank;
    bank.title = std::move(lesson.title);
    bank.file = lesson.file.string();
    for (LessonQuestion& q : lesson.questions) {
        bank.questions.push_back({std::move(q.question), std::move(q.right), std::move(q.wrong[0]),
                                  std::move(q.wrong[1]), std::move(q.wrong[2]),
                                  std::move(q.wrong[3])});
        // Added for every question, empty or not, so notes and questions gain one entry each time
        // and share their index.
        bank.notes.push_back(std::move(q.note));
    }
    return bank;
}

} // namespace app
