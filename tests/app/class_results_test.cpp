// A class's results file: what the round took, line by line, as it took it; a host killed in
// the middle loses none of it; the file replays the round to the same CSV and journal; the
// CSV keeps a pupil's text from being run by a spreadsheet.

#include "app/class_mode/results_file.hpp"
#include "tests/app/class_fixture.hpp"
#include "tests/temp_folder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace tests;
namespace fs = std::filesystem;

// The time to answer, in seconds. Ana's first answer comes after 4 frames of 1/60 s, so it earns
// 1000 − 500 × 0.067 / 1, which is 967 points.
constexpr double kT = 1.0;

// Thirteen events, eleven of them taken. Pupil 3 comes in after question 1 has opened, so that
// answer does not count, and Ana's second answer to question 3 is dropped. Pupil 2 leaves and
// comes back under the same id, with a name that a spreadsheet would read as a formula.
std::vector<Planned> a_class() {
    return {join(1, "Ana"), join(2, "=cmd|' /C calc'!A0"), join(3, "Bo \"B\"", 1, 3),
            answer(1, 1, kRight, 4), answer(2, 1, kWrong, 9), answer(3, 1, kRight, 10), // 3 late
            leave(2, 1, 12), answer(1, 2, kWrong, 2), answer(3, 2, kRight, 20),
            join(2, "=cmd|' /C calc'!A0", 2, 15, true), answer(2, 2, kRight, 16),
            answer(1, 3, kRight, 1), answer(1, 3, kWrong, 2) /* a second answer */};
}

// Plays a round live while its events go to the file, then plays it again from the file alone and
// compares CSV and journal.
TEST(ClassResults, TheFileHoldsEveryJoinLeaveAndAnswerTakenAndReplaysToTheSameRound) {
    TempFolder dir("class-results");
    const fs::path file = dir.path() / "r.jsonl";
    std::string live_csv;
    std::vector<std::string> live_journal;
    std::size_t taken = 0;
    {
        // Declared before the run, so it is destroyed after it: the run's callback holds a
        // reference to it. The block closes both before the file is read.
        std::optional<class_mode::ResultsFile> results;
        results.emplace(file, class_mode::ClassStart{"1234", 77, "math", kT});
        // The seed and the time must be the same as in the ClassStart above, for the replay knows
        // only what the file says.
        ClassRun run(a_class(), kT, 77, [&](std::uint64_t frame, const ClassEvent& e) {
            results->taken(frame, e);
            ++taken;
        });
        run.play();
        results->finish();
        live_csv = class_mode::class_csv(run.round);
        live_journal = run.journal;
    }
    const class_mode::ReadResults read = class_mode::read_results(file);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.start.room, "1234");
    EXPECT_EQ(read.start.seed, 77u);
    // Every event but the late pupil's answer and the second answer to question 3.
    EXPECT_EQ(read.events.size(), a_class().size() - 2);
    // taken counts the callback's calls, so this tells a line lost in the file from an event the
    // round should have refused.
    EXPECT_EQ(read.events.size(), taken);

    // The link is made through a function because it needs now, which LinkedRun hands over.
    LinkedRun replay(read.start.answer_time, read.start.seed, [&](std::function<std::uint64_t()> now) {
        return std::make_unique<class_mode::ReplayLink>(read.events, std::move(now));
    });
    replay.play();
    EXPECT_EQ(class_mode::class_csv(replay.round), live_csv);
    ASSERT_EQ(replay.journal.size(), live_journal.size());
    EXPECT_TRUE(replay.journal == live_journal);
}

// SIGKILL runs no destructor and no finish(), so an answer is in the file only if taken() had
// already passed it to the system.
TEST(ClassResults, AHostKilledMidRoundHasLostNoAnswerItTook) {
    TempFolder dir("class-kill");
    const fs::path file = dir.path() / "k.jsonl";
    constexpr int kAnswers = 200;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must end in this block, by _exit or the kill; going on would run the rest of the
    // tests a second time.
    if (child == 0) {
        ::close(ready[0]);
        // The seed is 2^64 − 1, which a double cannot hold exactly, so it has to be read as an
        // integer.
        class_mode::ResultsFile results(file, {"0042", UINT64_MAX, "math", 20, 3});
        for (int i = 0; i < kAnswers; ++i) {
            // Frame and pupil are both i, so the last line read back can be told by its number,
            // 199. It answers question 1 + 199 % 7 = 4 with key 1 + 199 % 5 = 5.
            results.taken(static_cast<std::uint64_t>(i), PupilAnswer{static_cast<PupilId>(i), 1 + i % 7, 1 + i % 5});
        }
        // Sent only after the last taken() has returned, so the kill cannot come before all 200
        // answers.
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) {
            ::_exit(3); // the parent's read then fails the test
        }
        ::pause(); // killed here, the file never finished
        ::_exit(0);
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so if the child dies early this read returns 0
    // instead of waiting for ever.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const class_mode::ReadResults read = class_mode::read_results(file);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.start.seed, UINT64_MAX) << "a seed of twenty digits";
    EXPECT_EQ(read.start.start_when, 3);
    ASSERT_EQ(read.events.size(), static_cast<std::size_t>(kAnswers));
    const auto& last = std::get<PupilAnswer>(read.events.back().event);
    EXPECT_EQ(last.pupil, static_cast<PupilId>(kAnswers - 1));
    EXPECT_EQ(read.events.back().frame, static_cast<std::uint64_t>(kAnswers - 1));
}

TEST(ClassResults, ALineCutShortEndsTheReadingAndKeepsWhatCameBefore) {
    TempFolder dir("class-cut");
    const fs::path file = dir.path() / "c.jsonl";
    {
        class_mode::ResultsFile results(file, {"1", 1, "math", 20});
        results.taken(3, PupilJoined{1, "Ana \\ \"x\"\n", false});
        results.taken(4, PupilAnswer{1, 1, 2});
    }
    std::ofstream(file, std::ios::app) << R"({"type":"answer","frame":5,"pu)";
    const class_mode::ReadResults read = class_mode::read_results(file);
    EXPECT_NE(read.error.find("line 4"), std::string::npos) << read.error;
    ASSERT_EQ(read.events.size(), 2u);
    // The newline in the name must be escaped in the file, or it would cut the join in two.
    EXPECT_EQ(std::get<PupilJoined>(read.events[0].event).name, "Ana \\ \"x\"\n");
}

// A cell that begins with =, +, -, @, a tab or a carriage return gets an apostrophe in front; then
// quotes are doubled and the whole is quoted. Only the first character counts, so a=1 stays as it
// is.
TEST(ClassResults, CsvCellsAreQuotedWithQuotesDoubledAndFormulasMadeText) {
    struct Row {
        const char* name;
        std::string text;
        std::string cell;
    } rows[] = {
        {"plain", "Ana", "\"Ana\""},
        {"empty", "", "\"\""},
        {"quotes doubled", "Bo \"B\"", "\"Bo \"\"B\"\"\""},
        {"comma and newline kept inside", "a,b\nc", "\"a,b\nc\""},
        {"equals", "=1+1", "\"'=1+1\""},
        {"plus", "+1", "\"'+1\""},
        {"minus", "-1", "\"'-1\""},
        {"at", "@SUM(A1)", "\"'@SUM(A1)\""},
        {"tab", "\tx", "\"'\tx\""},
        {"carriage return", "\rx", "\"'\rx\""},
        {"formula and quote", "=\"a\"", "\"'=\"\"a\"\"\""},
        {"an equals later is text", "a=1", "\"a=1\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(class_mode::csv_cell(row.text), row.cell);
    }
}

TEST(ClassResults, TheCsvHasAPupilARowBestFirst) {
    ClassRun run(a_class(), kT, 77);
    run.play();
    const std::string csv = class_mode::class_csv(run.round);
    std::vector<std::string> lines;
    std::istringstream in(csv);
    // Splitting at newlines works because no name in a_class holds one; csv_cell would keep it
    // inside the cell.
    for (std::string line; std::getline(in, line, '\n');) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind(R"("pupil","Q1 answer","Q1 right","Q1 seconds","Q1 points","Q2 answer")", 0), 0u);
    EXPECT_NE(lines[0].find(R"("Q7 points","total")"), std::string::npos);
    const auto& ana = run.round.pupils()[0];
    // pupils()[0] is Ana, and her row is also the first in the CSV: she has two right answers, the
    // others one each.
    EXPECT_EQ(lines[1].rfind("\"Ana\",\"" + ana.answers[0]->answer + "\",\"right\",\"0.067\",\"967\"", 0), 0u)
        << lines[1];
    bool formula_row = false;
    for (const std::string& line : lines) {
        formula_row = formula_row || line.rfind(R"("'=cmd|' /C calc'!A0",)", 0) == 0;
    }
    EXPECT_TRUE(formula_row) << csv;
}

TEST(ClassResults, PointsAndRoomCodes) {
    struct Row {
        const char* name;
        bool right;
        double t, T;
        int points;
    } rows[] = {{"at once", true, 0, 20, 1000},    {"at the time", true, 20, 20, 500},
                {"a quarter", true, 5, 20, 875},   {"past the time", true, 25, 20, 500},
                {"rounded", true, 1, 3, 833},      {"wrong", false, 0, 20, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A right answer earns 1000 − 500 × t / T, with t held at T, rounded: 1 of 3 seconds gives
        // 833.3, so 833.
        EXPECT_EQ(class_mode::points_for(row.right, row.t, row.T), row.points);
    }
    EXPECT_EQ(class_mode::room_code_of(7), "0007");
    // The code is the number's last four digits, padded with zeros.
    EXPECT_EQ(class_mode::room_code_of(4294967295u), "7295");
    EXPECT_EQ(class_mode::draw_room_code().size(), 4u);
    EXPECT_EQ(class_mode::results_file_name(1798942500, "0042"), "20270103T021500Z-0042.jsonl");
}

} // namespace
