// The page's lessons: the kept ones read from the page's folder at the start, a lesson opened
// later checked by the same reader and joining the list the classroom is built from, a bad one
// said back to the page and not offered, and the page's answer as JSON.

#include "app/browser/page_lessons.hpp"
#include "platform/engine.hpp"
#include "platform/game_object.hpp"
#include "platform/prefs_store.hpp"
#include "platform/random_source.hpp"
#include "scenes/lesson_list_panel.hpp"
#include "scenes/scenes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The six columns set the order csv_lesson fills: question, right answer, then four wrong ones.
const std::string kHeader = "question,right,wrong1,wrong2,wrong3,wrong4\n";

/// `n` good rows of a CSV lesson, their texts marked with `mark`.
std::string csv_lesson(int n, const std::string& mark = "") {
    std::string out = kHeader;
    for (int k = 1; k <= n; ++k) {
        const std::string s = mark + std::to_string(k);
        // The mark goes in unquoted, so it must hold no comma or quote. With mark "new " and k = 1
        // the row starts "Question new 1?,A new 1,B new 1".
        out += "Question " + s + "?,A " + s + ",B " + s + ",C " + s + ",D " + s + ",E " + s + "\n";
    }
    return out;
}

/// A folder of the test's own, removed at the end.
struct Folder {
    std::filesystem::path path;
    Folder() {
        // mkdtemp writes the folder's real name over the six X's, so this has to be a writable
        // array.
        char name[] = "/tmp/quillon-page-lessons-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::filesystem::path write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned. Truncating lets a test write the same name again with new
        // content.
        std::ofstream(path / name, std::ios::binary | std::ios::trunc) << bytes;
        return path / name;
    }
};

std::vector<std::string> titles(const game::LessonBanks& banks) {
    std::vector<std::string> out;
    for (const auto& lesson : *banks) {
        // Title and question count go into one string, as in "a kept 7", so a single comparison
        // checks order, name and size.
        out.push_back(lesson->title + " " + std::to_string(lesson->questions.size()));
    }
    return out;
}

TEST(PageLessons, KeptLessonsAreReadInNameOrderAndOpenedOnesJoinTheSameList) {
    Folder kept;
    // Written before a_kept.csv, so the order expected below cannot come from the order of
    // writing.
    kept.write("b_kept.csv", csv_lesson(8));
    kept.write("a_kept.csv", csv_lesson(7));
    kept.write("short.csv", csv_lesson(3));
    // A name with another ending is passed over without a word: the log below holds only the line
    // about short.csv.
    kept.write("notes.txt", "not a lesson");
    app::browser::PageLessons lessons;
    std::vector<std::string> log;
    lessons.read_folder(kept.path, [&](std::string_view line) { log.emplace_back(line); });
    // A folder that does not exist adds neither a lesson nor a log line.
    lessons.read_folder(kept.path / "missing", [&](std::string_view line) { log.emplace_back(line); });
    // Fetched once, before the later lesson is opened; the last check depends on reading through
    // this same handle.
    const game::LessonBanks seen_at_start = lessons.banks(); // as the classroom holds it
    // The title is the file's name without its ending, with underscores turned to spaces.
    EXPECT_THAT(titles(seen_at_start), ElementsAre("a kept 7", "b kept 8"));
    EXPECT_THAT(log, ElementsAre("Lesson not offered: " + (kept.path / "short.csv").string() +
                                 ":1:1: 3 questions: a lesson needs at least 7, for a round asks "
                                 "seven different ones"));

    Folder opened;
    const app::browser::OpenedLesson good = lessons.open(opened.write("Opened_later.csv", csv_lesson(9)));
    EXPECT_EQ(good.title, "Opened later");
    EXPECT_EQ(good.questions, 9u);
    EXPECT_THAT(good.problems, IsEmpty());
    // An opened lesson goes to the end rather than into name order.
    EXPECT_THAT(titles(seen_at_start), ElementsAre("a kept 7", "b kept 8", "Opened later 9"))
        << "the list the classroom was built with sees the lesson opened later";
}

TEST(PageLessons, ABadLessonIsSaidBackAndNotOfferedAndOneOpenedAgainTakesItsOwnPlace) {
    Folder dir;
    app::browser::PageLessons lessons;
    const auto first = dir.write("First.csv", csv_lesson(7));
    lessons.open(first);
    lessons.open(dir.write("Second.csv", csv_lesson(7)));

    const auto bad = dir.write("Bad.toml", "title = \"Bad\"\n");
    const app::browser::OpenedLesson refused = lessons.open(bad);
    EXPECT_EQ(refused.title, "");
    EXPECT_THAT(refused.problems, ElementsAre(HasSubstr(bad.string() + ":")));
    // The content is a good CSV lesson, so the name alone causes the refusal.
    const auto wrong_kind = dir.write("lesson.txt", csv_lesson(7));
    EXPECT_THAT(lessons.open(wrong_kind).problems,
                ElementsAre(wrong_kind.string() + ":1:1: a lesson file's name ends in .toml or .csv"));
    EXPECT_THAT(titles(lessons.banks()), ElementsAre("First 7", "Second 7"));

    // The same file opened again, grown: one row, where it was, with the new questions.
    dir.write("First.csv", csv_lesson(10, "new "));
    lessons.open(first);
    EXPECT_THAT(titles(lessons.banks()), ElementsAre("First 10", "Second 7"));
    // The count shows that the lesson grew; the mark shows that the old questions were replaced
    // and not added to.
    EXPECT_EQ(lessons.banks()->front()->questions.front().Question, "Question new 1?");
    EXPECT_EQ(lessons.banks()->front()->file, first.string());
}

/// Whether the scene holds an object named `name`, shown or not.
bool holds(const platform::Engine& engine, const std::string& name) {
    // A depth-first walk with its own stack. The order of visits does not matter, since only
    // presence is asked.
    std::vector<const platform::GameObject*> todo(engine.roots().begin(), engine.roots().end());
    while (!todo.empty()) {
        const platform::GameObject* o = todo.back();
        todo.pop_back();
        if (o->name() == name) {
            return true;
        }
        todo.insert(todo.end(), o->children().begin(), o->children().end());
    }
    return false;
}

TEST(PageLessons, TheClassroomBuiltAgainListsALessonOpenedAfterTheStart) {
    Folder dir;
    app::browser::PageLessons lessons;
    lessons.open(dir.write("Kept.csv", csv_lesson(7)));
    platform::Engine engine;
    engine.set_log_sink(std::make_unique<platform::NullLogSink>());
    engine.set_random(std::make_unique<platform::SeededRandom>(1));
    engine.set_prefs(std::make_unique<platform::MemoryPrefsStore>());
    scenes::GameSettings settings;
    // Handed over once and not set again after Later.csv is opened, so the second row can only
    // come through the shared list.
    settings.lessons = lessons.banks();
    scenes::register_all(engine, settings);
    engine.load_scene(scenes::kClassroom);
    engine.tick(0.02);
    EXPECT_TRUE(holds(engine, scenes::names::lesson_row(0)));
    // Rows count from 0, so one lesson means row 0 is there and row 1 is not.
    EXPECT_FALSE(holds(engine, scenes::names::lesson_row(1)));

    lessons.open(dir.write("Later.csv", csv_lesson(8)));
    // The scene is loaded anew because the rows are looked for in a classroom built after the
    // lesson was opened.
    engine.load_scene(scenes::kClassroom);
    engine.tick(0.02);
    EXPECT_TRUE(holds(engine, scenes::names::lesson_row(1)));
    EXPECT_FALSE(holds(engine, scenes::names::lesson_row(2)));
}

TEST(PageLessons, ThePageReadsWhatOpeningCameToAsJson) {
    // Quotes are escaped, while the ampersand and angle brackets pass through as they are.
    EXPECT_EQ(app::browser::opened_json({.title = "Cats \"&\" <dogs>", .questions = 7, .problems = {}}),
              R"({"title":"Cats \"&\" <dogs>","questions":7,"problems":[]})");
    // The first problem holds one real backslash and one real newline; both come out as
    // two-character escapes, so the JSON stays on one line.
    EXPECT_EQ(app::browser::opened_json({.title = "", .questions = 0,
                                         .problems = {"a.csv:2:3: \\ bad\n", "b"}}),
              R"({"title":"","questions":0,"problems":["a.csv:2:3: \\ bad\n","b"]})");
}

} // namespace
