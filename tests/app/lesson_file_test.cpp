// A teacher's lesson file, TOML or CSV: a table of good files and what they hold, and of bad
// ones with the exact lines the teacher reads (file, line, column, the text quoted with its odd
// bytes escaped). What fits is asked of a stand-in front end here, which says no to one word;
// the real front ends' measures are held to the built-in banks in lesson_fit_test.cpp.

#include "app/game/lesson_check.hpp"
#include "app/model/autoplay.hpp"
#include "app/model/lesson_file.hpp"
#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "platform/engine.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "scenes/scenes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// `n` questions as TOML tables, each "Question k?" with answers "A k" … "E k".
std::string toml_questions(int n, int from = 1) {
    // The text is built in memory, so a caller can put a title before it or further tables after
    // it and still know which line each question lands on.
    std::string out;
    // `from` sets the first number, so a call can repeat a question that is already in a file:
    // toml_questions(1, 3) yields just "Question 3?", which the asked-twice row appends after
    // seven others.
    for (int k = from; k < from + n; ++k) {
        const std::string s = std::to_string(k);
        out += "[[questions]]\nquestion = \"Question " + s + "?\"\nright = \"A " + s +
               "\"\nwrong = [\"B " + s + "\", \"C " + s + "\", \"D " + s + "\", \"E " + s + "\"]\n";
    }
    return out;
}

/// `n` CSV rows in the same pattern, each ended by `eol`.
std::string csv_rows(int n, const std::string& eol = "\n", char sep = ',') {
    // No field is quoted, which holds as long as the pattern's texts contain neither the separator
    // nor a quote. Rows that need quoting are written out by hand in the tests.
    std::string out;
    for (int k = 1; k <= n; ++k) {
        const std::string s = std::to_string(k);
        // The first five fields each take a separator after them; the sixth is added outside the
        // loop with the line end instead. Row 1 by default is "Question 1?,A 1,B 1,C 1,D 1,E 1"
        // and a newline, six fields with no empty seventh.
        for (const std::string& field : {"Question " + s + "?", "A " + s, "B " + s, "C " + s,
                                         "D " + s}) {
            out += field + sep;
        }
        out += "E " + s + eol;
    }
    return out;
}

const std::string kHeader = "question,right,wrong1,wrong2,wrong3,wrong4\n";

/// A front end whose question panel cannot hold "Pneumonoultramicroscopic", whose bubbles
/// cannot hold "Supercalifragilistic" and whose font has no "☃".
std::vector<app::TextFitter> stand_in() {
    // The limits are plain substring searches, so these tests need no font and no layout, and a
    // text fails for its word and not for its length.
    app::TextFitter f;
    f.where = "the stand-in";
    // The search is for the opening of the word, so the shorter "Pneumono" would be refused as
    // well.
    f.question_fits = [](std::string_view t) { return t.find("Pneumono") == std::string_view::npos; };
    f.answer_fits = [](std::string_view t) { return t.find("Supercali") == std::string_view::npos; };
    // Zero means that nothing is missing; otherwise the result is the code point itself, which the
    // message prints as U+2603.
    f.missing_glyph = [](std::string_view t) -> char32_t {
        return t.find("\u2603") == std::string_view::npos ? 0 : 0x2603;
    };
    return {f};
}

// Parses bytes straight from memory, with no file on disk. The ending picks the parser, and
// whatever does not end in ".csv" goes to the TOML one. The name matters beyond that: it begins
// each problem line and supplies a CSV lesson's title.
app::LessonRead read(const std::string& name, const std::string& bytes) {
    return name.ends_with(".csv") ? app::parse_csv_lesson(bytes, name, stand_in())
                                  : app::parse_toml_lesson(bytes, name, stand_in());
}

TEST(LessonFile, GoodFilesGiveTheirTitleQuestionsAndNotes) {
    struct Row {
        const char* name;
        std::string file;
        std::string bytes;
        std::string title;
        std::size_t questions;
    };
    // A CSV row's title comes from its file name with folder and ending dropped, so
    // dir/My_first_lesson.csv gives "My first lesson". In the row with capitals, blank lines stand
    // before and after seven questions and the count must stay seven. The last row cuts the final
    // newline off with substr, and its seventh question must still be read.
    const std::vector<Row> rows{
        {"toml with a language", "l.toml",
         "title = \"Sums\"\nlanguage = \"pt-BR\"\n" + toml_questions(7), "Sums", 7},
        {"toml, many questions", "l.toml", "title = \"Many\"\n" + toml_questions(40), "Many", 40},
        {"toml with tabs and CRLF line ends", "l.toml",
         "title\t=\t\"Tabs\"\r\n" + toml_questions(7), "Tabs", 7},
        {"csv: title from the name, '_' as a space", "dir/My_first_lesson.csv",
         kHeader + csv_rows(7), "My first lesson", 7},
        {"csv with a byte-order mark and CRLF", "Bom.csv",
         "\xEF\xBB\xBF" "question,right,wrong1,wrong2,wrong3,wrong4\r\n" + csv_rows(8, "\r\n"),
         "Bom", 8},
        {"csv with ';', as spreadsheets in many languages write it", "Semi.csv",
         "question;right;wrong1;wrong2;wrong3;wrong4\n" + csv_rows(7, "\n", ';'), "Semi", 7},
        {"csv, header in capitals, blank rows and trailing empty columns", "Caps.csv",
         "Question,Right,Wrong1,Wrong2,Wrong3,Wrong4,,\n,,,,,\n" + csv_rows(7) + ",,,,,,\n",
         "Caps", 7},
        {"csv without a last line end", "End.csv",
         kHeader + csv_rows(7).substr(0, csv_rows(7).size() - 1), "End", 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::LessonRead r = read(row.file, row.bytes);
        EXPECT_THAT(r.problems, IsEmpty());
        // The lesson is dereferenced below, so a missing one has to end the test at this point.
        // That also leaves the later rows of the table unrun.
        ASSERT_TRUE(r.lesson);
        EXPECT_EQ(r.lesson->title, row.title);
        ASSERT_EQ(r.lesson->questions.size(), row.questions);
        // Checking the last question shows that the file was read to its end and in order: for the
        // 40-question row it must be "Question 40?" with "A 40" as the right answer.
        const app::LessonQuestion& q = r.lesson->questions.back();
        const std::string n = std::to_string(row.questions);
        EXPECT_EQ(q.question, "Question " + n + "?");
        EXPECT_EQ(q.right, "A " + n);
        EXPECT_EQ(q.wrong, (std::array<std::string, 4>{"B " + n, "C " + n, "D " + n, "E " + n}));
    }
}

TEST(LessonFile, QuotedFieldsNotesAndScriptsComeThroughAsWritten) {
    // One quoted field holds commas and doubled quotes, another a CRLF inside the quotes. Six
    // plain rows follow, because a lesson needs seven questions to be accepted.
    const std::string csv = kHeader +
                            "\"Which city, on the Vltava, is \"\"golden\"\"?\",Prague,Brno,"
                            "\"Czech\r\nRepublic\",Ελλάδα,Москва\n" +
                            csv_rows(6);
    const app::LessonRead c = read("Cities.csv", csv);
    // Stops the test before c.lesson is dereferenced, since a file with a problem yields no
    // lesson.
    ASSERT_THAT(c.problems, IsEmpty());
    const app::LessonQuestion& q = c.lesson->questions.front();
    EXPECT_EQ(q.question, "Which city, on the Vltava, is \"golden\"?");
    EXPECT_EQ(q.wrong[1], "Czech\nRepublic") << "a spreadsheet's line break is the game's";
    EXPECT_EQ(q.wrong[2], "Ελλάδα");
    EXPECT_EQ(q.wrong[3], "Москва");

    // The note's line break is written in C++ as \\n, so the TOML text holds a backslash and an n,
    // and it is the TOML parser that turns them into a newline.
    const app::LessonRead t = read("n.toml", "title = \"Noté\"\n" + toml_questions(6) +
                                                 "[[questions]]\nquestion = \"Où?\"\nright = "
                                                 "\"Zürich\"\nwrong = [\"Genève\", \"Bâle\", "
                                                 "\"Bern\", \"Lugano\"]\nnote = \"Line one\\nline two\"\n");
    ASSERT_THAT(t.problems, IsEmpty());
    EXPECT_EQ(t.lesson->title, "Noté");
    EXPECT_EQ(t.lesson->questions.back().note, "Line one\nline two");
    // The first question has no note key, and that reads as an empty string, not as a problem.
    EXPECT_EQ(t.lesson->questions.front().note, "");
}

TEST(LessonFile, BadFilesSayWhatIsWrongWhereWithTheBytesEscaped) {
    struct Row {
        const char* name;
        std::string file;
        std::string bytes;
        std::vector<std::string> problems;
    };
    // Kept to a single line on purpose: a second line here would shift each line number expected
    // from the rows that use it.
    const std::string title = "title = \"T\"\n"; // line 1; the questions start on line 2
    const std::vector<Row> rows{
        {"six questions", "l.toml", title + toml_questions(6),
         {"l.toml:1:1: 6 questions: a lesson needs at least 7, for a round asks seven different ones"}},
        {"one csv question", "l.csv", kHeader + csv_rows(1),
         {"l.csv:1:1: 1 question: a lesson needs at least 7, for a round asks seven different ones"}},
        {"a question asked twice", "l.toml", title + toml_questions(7) + toml_questions(1, 3),
         {"l.toml:31:12: the question \"Question 3?\" is asked already, on line 11"}},
        {"an answer given twice", "l.csv",
         kHeader + csv_rows(7) + "Question 8?,Paris,Rome,Oslo,Paris,Bern\n",
         {"l.csv:9:29: wrong answer 3 repeats the right answer, \"Paris\": a question's five "
          "answers differ"}},
        {"an empty right answer", "l.toml",
         title + toml_questions(6) + "[[questions]]\nquestion = \"Q?\"\nright = \"  \"\n"
                                     "wrong = [\"a\", \"b\", \"c\", \"d\"]\n",
         {"l.toml:28:9: the right answer is empty"}},
        {"an empty csv question", "l.csv", kHeader + csv_rows(7) + ",a,b,c,d,e\n",
         {"l.csv:9:1: the question is empty"}},
        {"no title", "l.toml", toml_questions(7),
         {"l.toml:1:1: no title = \"…\" here"}},
        {"a question too long for the panel", "l.toml",
         title + toml_questions(6) + "[[questions]]\nquestion = \"Pneumonoultramicroscopic?\"\n"
                                     "right = \"a\"\nwrong = [\"b\", \"c\", \"d\", \"e\"]\n",
         {"l.toml:27:12: the question is too long for the question panel in the stand-in: "
          "\"Pneumonoultramicroscopic?\""}},
        {"an answer too long for a bubble", "l.csv",
         kHeader + csv_rows(6) + "Q?,a,b,c,d,Supercalifragilistic\n",
         {"l.csv:8:12: wrong answer 4 is too long for an answer bubble in the stand-in: "
          "\"Supercalifragilistic\""}},
        {"a character the font cannot draw", "l.csv",
         kHeader + csv_rows(6) + "Q?,a,b,Snow \u2603,d,e\n",
         {"l.csv:8:8: wrong answer 2 has a character the font of the stand-in cannot draw, "
          "U+2603 \"\u2603\": \"Snow \u2603\""}},
        {"right to left", "l.csv", kHeader + csv_rows(6) + "Q?,\u05e9\u05dc\u05d5\u05dd,b,c,d,e\n",
         {"l.csv:8:4: the right answer is written right to left (U+05E9 \"\u05e9\"), which the "
          "game cannot show yet: \"\u05e9\u05dc\u05d5\u05dd\""}},
        {"a control character from a TOML escape", "l.toml",
         title + toml_questions(6) + "[[questions]]\nquestion = \"Bell\\u0007?\"\nright = "
                                     "\"a\"\nwrong = [\"b\", \"c\", \"d\", \"e\"]\n",
         {"l.toml:27:12: the question holds the control character U+0007; only a line break may "
          "be in a text: \"Bell\\x07?\""}},
        {"a tab in a csv field", "l.csv", kHeader + csv_rows(6) + "Q?,a\tb,b,c,d,e\n",
         {"l.csv:8:4: the right answer holds the control character U+0009; only a line break "
          "may be in a text: \"a\\tb\""}},
        {"a raw control byte", "l.csv", kHeader + "Q\x1b[31m?,a,b,c,d,e\n",
         {"l.csv:2:2: the control character U+001B has no place in a lesson"}},
        {"not UTF-8 (a Latin-1 é)", "l.csv", kHeader + csv_rows(3) + "Caf\xe9?,a,b,c,d,e\n",
         {"l.csv:5:4: this is not UTF-8 text: the byte \"\\xe9\"; save the file as UTF-8"}},
        {"an overlong UTF-8 form", "l.toml", "title = \"\xc0\xaf\"\n",
         {"l.toml:1:10: this is not UTF-8 text: the byte \"\\xc0\"; save the file as UTF-8"}},
        {"over 1 MiB", "l.csv", kHeader + std::string(app::kMaxLessonBytes, 'x'),
         {"l.csv:1:1: the file is 1048619 bytes long; a lesson is at most 1048576 bytes (1 MiB)"}},
        {"not TOML", "l.toml", "title = \"T\nright = 1\n",
         {"l.toml:1:11: this is not TOML as a lesson is written: Error while parsing string: "
          "unescaped control characters other than TAB (U+0009) are explicitly prohibited"}},
        {"three wrong answers", "l.toml",
         title + toml_questions(7) + "[[questions]]\nquestion = \"Q?\"\nright = \"a\"\n"
                                     "wrong = [\"b\", \"c\", \"d\"]\n",
         {"l.toml:33:9: wrong = [\"…\", \"…\", \"…\", \"…\"] must list the four wrong answers, "
          "in quotes; it lists 3"}},
        {"a misspelt key and a bad language", "l.toml",
         "title = \"T\"\nlanguage = \"english!\"\nqestions = 1\n" + toml_questions(7),
         {"l.toml:3:12: unknown key \"qestions\": a lesson has title, language and questions",
          "l.toml:2:12: language must be a language tag such as \"en\" or \"pt-BR\", not "
          "\"english!\""}},
        {"a wrong csv header", "l.csv", "frage,antwort,a,b,c,d\n" + csv_rows(7),
         {"l.csv:1:1: the first line must be the header question,right,wrong1,wrong2,wrong3,wrong4 "
          "(with , or ; between)"}},
        {"a short csv row", "l.csv", kHeader + csv_rows(7) + "Q?,a,b,c\n",
         {"l.csv:9:1: this row has 4 fields; a question's row has 6: the question, the right "
          "answer and four wrong ones"}},
        {"a quote never closed", "l.csv", kHeader + csv_rows(7) + "\"Q?,a,b,c,d,e\n",
         {"l.csv:9:1: this quoted field is never closed: a field that opens with \" ends with \" "
          "too"}},
        {"text after a closing quote", "l.csv", kHeader + csv_rows(7) + "\"Q\"?,a,b,c,d,e\n",
         {"l.csv:9:4: a quoted field must end at its closing \"; write a quote inside one as \"\""}},
        {"a title too long for the list", "A_title_that_goes_on_and_on_well_past_any_list.csv",
         kHeader + csv_rows(7),
         {"A_title_that_goes_on_and_on_well_past_any_list.csv:1:1: the title (the file's name) "
          "is longer than 40 characters: \"A title that goes on and on well past any list\""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const app::LessonRead r = read(row.file, row.bytes);
        EXPECT_EQ(r.problems, row.problems);
        EXPECT_FALSE(r.lesson) << "a lesson with a problem is not offered";
    }
}

TEST(LessonFile, AMessageQuotesALongTextCutOnACharacter) {
    // The input is 60 characters but 62 bytes, as each é takes two. The result keeps the 58
    // letters and one whole é, 60 bytes, and then the ellipsis, so the cut never leaves half a
    // character.
    EXPECT_EQ(app::quoted_for_message(std::string(58, 'a') + "éé"),
              "\"" + std::string(58, 'a') + "é…\"");
    // A short text gets no ellipsis, but tab, quote, backslash and the byte 0x7f each come out as
    // a visible escape, which keeps a message on one line.
    EXPECT_EQ(app::quoted_for_message("tab\there \"q\" \\ \x7f"), "\"tab\\there \\\"q\\\" \\\\ \\x7f\"");
}

/// A folder of the test's own, removed at the end.
struct Folder {
    // Tests build file names and expected messages from this path, as its last part differs on
    // each run.
    std::filesystem::path path;
    Folder() {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal. The name it picks is new, which keeps tests running side by side
        // out of each other's folders.
        char name[] = "/tmp/quillon-lesson-XXXXXX";
        path = ::mkdtemp(name);
    }
    // Removes the folder with everything in it, including subfolders a test made itself, such as
    // folder.toml.
    ~Folder() { std::filesystem::remove_all(path); }
    std::string write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, flushed and closed at the end of this statement, so the file
        // is complete before its path is returned. Binary mode keeps line ends and odd bytes just
        // as given.
        std::ofstream(path / name, std::ios::binary) << bytes;
        return (path / name).string();
    }
};

TEST(LessonFile, OnlyARegularTomlOrCsvFileIsRead) {
    Folder dir;
    const std::string good = dir.write("Good.csv", kHeader + csv_rows(7));
    // The same bytes as the good file, so the name's ending is the sole reason for refusing it.
    const std::string text = dir.write("notes.txt", kHeader + csv_rows(7));
    // A directory whose name ends in .toml gets past the check of the name, leaving the file's
    // type to be what stops it.
    std::filesystem::create_directory(dir.path / "folder.toml");
    EXPECT_TRUE(app::read_lesson_file(good).lesson);
    EXPECT_THAT(app::read_lesson_file(text).problems,
                ElementsAre(text + ":1:1: a lesson file's name ends in .toml or .csv"));
    const std::string folder = (dir.path / "folder.toml").string();
    EXPECT_THAT(app::read_lesson_file(folder).problems,
                ElementsAre(folder + ":1:1: is not a regular file"));
    // This path is never created. The end of the expected message is the system's own wording for
    // a missing file.
    const std::string gone = (dir.path / "gone.toml").string();
    EXPECT_THAT(app::read_lesson_file(gone).problems,
                ElementsAre(gone + ":1:1: cannot be read: No such file or directory"));
}

TEST(LessonFile, TheCheckPrintsEachFilesProblemsOrItsTitleAndFailsOnAnyBadOne) {
    Folder dir;
    const std::string good = dir.write("Good_one.csv", kHeader + csv_rows(9));
    const std::string bad = dir.write("bad.toml", "title = \"Bad\"\n" + toml_questions(2));
    // An unnamed temporary file, which disappears when it is closed, stands in for the console so
    // the printed text can be read back.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(app::check_lesson_files({good}, stand_in(), out), 0);
    // A good file beside a bad one does not rescue the result: it is 1, and the good one's line is
    // still printed.
    EXPECT_EQ(app::check_lesson_files({good, bad}, stand_in(), out), 1);
    // C requires a repositioning between writing and reading the same stream, and reading has to
    // start from the first byte anyway.
    std::rewind(out);
    std::string printed;
    char buf[512];
    // fgets returns at most 511 characters at a time and keeps the newline, so appending the
    // pieces rebuilds the output even if a line is longer than the buffer.
    while (std::fgets(buf, sizeof buf, out) != nullptr) {
        printed += buf;
    }
    std::fclose(out);
    // The good file's line appears twice because both calls above wrote to the same stream, the
    // first for it alone and the second for the pair.
    EXPECT_EQ(printed, good + ": \"Good one\", 9 questions\n" + good +
                           ": \"Good one\", 9 questions\n" + bad +
                           ":1:1: 2 questions: a lesson needs at least 7, for a round asks seven "
                           "different ones\n");
}

TEST(LessonFile, LessonsAreFoundNamedFirstThenEachFolderInNameOrderAndABadOneIsLogged) {
    // Three separate folders, so the order of the result can be traced to where each lesson was
    // found. Zebra.csv is the named one: sorted by name it would come last, but it must come
    // first.
    Folder named, data, system;
    const std::string first = named.write("Zebra.csv", kHeader + csv_rows(7));
    data.write("b.toml", "title = \"B\"\n" + toml_questions(8));
    data.write("A_lesson.csv", kHeader + csv_rows(9));
    data.write("short.csv", kHeader + csv_rows(2));
    data.write("notes.txt", "not a lesson");
    system.write("system.toml", "title = \"From the install\"\n" + toml_questions(7));
    std::vector<std::string> log;
    // The first list holds files named outright, the second the folders to look through, in order.
    // One of those folders does not exist. The log lines arrive as views, so each is copied into a
    // string to outlast the call.
    const game::LessonBanks found = app::find_lessons(
        {first, first}, {data.path, system.path, data.path / "missing"}, stand_in(),
        [&](std::string_view line) { log.emplace_back(line); });
    ASSERT_TRUE(found);
    std::vector<std::string> titles;
    for (const auto& lesson : *found) {
        // Title and question count together tell the lessons apart and show that each came from
        // the right file: 7, 9, 8 and 7.
        titles.push_back(lesson->title + " " + std::to_string(lesson->questions.size()));
    }
    EXPECT_THAT(titles, ElementsAre("Zebra 7", "A lesson 9", "B 8", "From the install 7"))
        << "a file named twice is offered once";
    // The lesson stores its canonical path, so the expected one is resolved too; otherwise a
    // symbolic link on the way to the temporary folder would make them differ.
    EXPECT_EQ(found->front()->file, std::filesystem::canonical(first).string());
    // Exactly one line is expected: short.csv has the right ending and too few questions. The text
    // file and the missing folder are passed over without a word.
    EXPECT_THAT(log, ElementsAre("Lesson not offered: " + (data.path / "short.csv").string() +
                                 ":1:1: 2 questions: a lesson needs at least 7, for a round asks "
                                 "seven different ones"));
}

/// Autoplayed rounds of the first lesson of `file`, as `--autoplay N --quiz lesson --lesson
/// FILE --seed S` plays them, kept in `store`; the reviews.
std::vector<app::RoundReview> play_lesson(const std::string& file, std::uint64_t seed, int rounds,
                                          app::RecordStore& store) {
    // The engine gets its random source and preferences before the scenes are registered and
    // loaded. Seeded numbers and in-memory preferences make a run repeatable and keep the player's
    // own settings out of it.
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    engine.set_random(std::make_unique<platform::SeededRandom>(seed));
    engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
    scenes::GameSettings settings;
    // No folders and no front ends are given, so only the file's own content is checked. A line
    // logged here means that the lesson was refused, and it is turned into a test failure that
    // shows the reason.
    settings.lessons = app::find_lessons({file}, {}, {}, [](std::string_view line) {
        ADD_FAILURE() << line;
    });
    // The settings must already hold the lessons, since this is where they are handed to the
    // scenes.
    scenes::register_all(engine, settings);
    // The watch, the record keeping and the review callback are all set up before the scene is
    // loaded, so the first round is followed from its start. The store belongs to the caller and
    // remains readable after this engine is gone.
    app::RoundWatch watch(engine);
    app::keep_records(watch, store);
    std::vector<app::RoundReview> reviews;
    watch.on_round_end([&](const app::RoundReview& r) { reviews.push_back(r); });
    engine.load_scene(scenes::kClassroom);
    // The same seed drives the engine's random source and the autoplayer's answers, so one number
    // fixes the whole run.
    const auto summaries = app::autoplay(engine, {.rounds = rounds, .quiz = app::QuizChoice::Lesson,
                                                  .answers = app::AnswerChoice::Random,
                                                  .seed = seed, .rewards_every = 0});
    EXPECT_EQ(summaries.size(), static_cast<std::size_t>(rounds));
    return reviews;
}

TEST(LessonFile, ALessonRoundIsKeptAndReviewedByItsTitleAndFileWithItsNotes) {
    Folder dir;
    // Seven is the smallest lesson accepted and also what one round asks, so each round must use
    // the entire file.
    std::string csv = kHeader + csv_rows(7);
    const std::string file = dir.write("Seven_sums.csv", csv);
    const std::string toml = dir.write("noted.toml", "title = \"Noted\"\n" + toml_questions(7) +
                                                         "[[questions]]\nquestion = \"Q8?\"\nright"
                                                         " = \"a\"\nwrong = [\"b\", \"c\", \"d\", "
                                                         "\"e\"]\nnote = \"Eight is the note.\"\n");
    app::MemoryRecordStore store;
    const std::vector<app::RoundReview> reviews = play_lesson(file, 4, 2, store);
    // The next lines index into the reviews, so a wrong number has to end the test first.
    ASSERT_EQ(reviews.size(), 2u);
    // This string is the lesson's identity in both the reviews and the record: a prefix and the
    // canonical path, not the title.
    const std::string name = "lesson:" + std::filesystem::canonical(file).string();
    EXPECT_EQ(reviews[0].quiz, name);
    EXPECT_EQ(reviews[0].title, "Seven sums");
    const app::QuizRecord& kept = store.record().at(name);
    EXPECT_EQ(kept.title, "Seven sums");
    EXPECT_EQ(kept.played, 2);
    // Two rounds make fourteen askings but only seven entries, as the record keeps one for each
    // distinct question.
    EXPECT_EQ(kept.questions.size(), 7u) << "a lesson of seven asks all seven each round";

    // Stats name the lesson by title and file; the record file keeps the title.
    const std::string stats = app::format_stats(store.record());
    EXPECT_NE(stats.find("Lesson \"Seven sums\" (" + std::filesystem::canonical(file).string() +
                         "): 2 played"),
              std::string::npos)
        << stats;
    const std::string json = app::format_stats_json(store.record());
    // The search text stops right after the file field opens, so it pins the order of quiz, title
    // and file without repeating the path.
    EXPECT_NE(json.find("{\"quiz\":\"" + name + "\",\"title\":\"Seven sums\",\"file\":\""),
              std::string::npos)
        << json;
    app::KeptRecord held;
    held.record = store.record();
    held.held.insert(name);
    const app::ParsedRecord parsed = app::parse_record(app::format_record(held));
    ASSERT_TRUE(parsed.kept);
    // Writing the record out and parsing it back must give an equal entry, which covers the title
    // and the play count as well as the questions.
    EXPECT_EQ(parsed.kept->record.at(name), kept);

    // A question's note comes with its review row, and --review prints it.
    app::MemoryRecordStore notes;
    // Without this flag the note checks could pass by never running, if no round happened to ask
    // the eighth question.
    bool noted = false;
    // Each round leaves out one of the eight questions, so the noted one is missed only if all
    // three rounds leave it out. The seed is fixed, so the outcome does not vary between runs. A
    // store of its own keeps these rounds apart from the record checked above.
    for (const app::RoundReview& r : play_lesson(toml, 2, 3, notes)) {
        for (const app::ReviewRow& row : r.rows) {
            if (row.question == "Q8?") {
                noted = true;
                EXPECT_EQ(row.note, "Eight is the note.");
                // The note must be the last thing in the printed row, after a comma and in quotes.
                EXPECT_TRUE(app::format_review_row(row).ends_with(", note \"Eight is the note.\""));
            } else {
                // The seven questions without a note must show none, so a note cannot spill over
                // to another row.
                EXPECT_EQ(row.note, "");
            }
        }
    }
    EXPECT_TRUE(noted) << "three rounds of seven out of eight ask the eighth";
}

} // namespace
