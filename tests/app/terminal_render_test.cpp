// The terminal screen model, without a terminal: screens of real play compared with the text
// kept under snapshots/, and the parts of a screen that carry meaning (which view is on, what
// the teacher does, right from wrong with and without colour, a terminal too small) checked
// while the game runs on the engine's clock.
//
// A snapshot that differs prints the whole new screen and writes it next to the build; if the
// change is meant, copy that file over the kept one (the message gives the command), or run the
// test with QUILLON_ACCEPT_SNAPSHOTS=1, and review the diff like code.

#include "app/terminal/grid.hpp"
#include "app/terminal/scene_reading.hpp"
#include "classroom/gmanager.hpp"
#include "app/terminal/screen_model.hpp"
#include "platform/ui.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using terminal::Colour;
using terminal::Grid;
using terminal_test::Played;
using terminal_test::shows;

// ---------------------------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------------------------

std::string read_text(const std::filesystem::path& path) {
    // Binary mode keeps every byte, so the comparison also sees line endings. A file that cannot
    // be opened reads as an empty string, which is how a case with no kept snapshot comes out as a
    // screen that differs.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The parent directories are made first because an output stream does not create them. The unnamed
// stream is closed at the end of its statement, so the file is complete before the caller prints
// its path.
void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// The grid in a frame, so that trailing blanks and empty rows read on a failure.
std::string framed(const Grid& g) {
    std::string out;
    for (int y = 0; y < g.rows(); ++y) {
        out += "│" + g.row_text(y) + "\n";
    }
    return out;
}

// One screen to compare: `reach` drives a fresh game to the moment, then the screen is drawn at
// `cols` by `rows`. The name serves as both the file's stem and the test's suffix, so it must be
// unique and hold only letters, digits and underscores.
struct SnapshotCase {
    const char* name;
    int cols, rows;
    std::function<void(Played&)> reach;
};

// Compares one grid with its kept text by exact bytes. On a difference the new screen goes to the
// build's own directory and the kept file stays as it was; only the accept mode writes over it.
// The function returns void because the skip macro below expands to a return.
void expect_snapshot(const std::string& name, const Grid& grid) {
    const std::filesystem::path kept = std::filesystem::path(QUILLON_SNAPSHOT_DIR) / (name + ".txt");
    const std::filesystem::path actual =
        std::filesystem::path(QUILLON_SNAPSHOT_ACTUAL_DIR) / (name + ".txt");
    const std::string text = grid.text();
    // Only the first character is looked at: unset, empty or "0" compares as usual, and a value
    // starting with 1 accepts. The skip returns from this helper and not from the test that called
    // it, so a test looping over several sizes still writes all of its files in one run.
    if (const char* accept = std::getenv("QUILLON_ACCEPT_SNAPSHOTS"); accept && *accept == '1') {
        write_text(kept, text);
        GTEST_SKIP() << "accepted the screen as " << kept;
    }
    const std::string expected = read_text(kept);
    if (expected == text) {
        return;
    }
    write_text(actual, text);
    // A non-fatal failure, so a caller that goes through several sizes still compares the rest and
    // writes each differing screen, not just the first.
    ADD_FAILURE() << "the " << name << " screen differs from " << kept << ". It now reads:\n"
                  << framed(grid) << "\nIt is written to " << actual
                  << "; if the change is meant, accept it with\n  cp " << actual << ' ' << kept
                  << "\nor run the test with QUILLON_ACCEPT_SNAPSHOTS=1.";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the struct. Without it a failing case would be described by the raw bytes of its parameter.
void PrintTo(const SnapshotCase& c, std::ostream* out) { *out << c.name; }

class ScreenSnapshot : public testing::TestWithParam<SnapshotCase> {};

TEST_P(ScreenSnapshot, MatchesTheKeptText) {
    // Each case builds its own game, so nothing a case pressed or answered reaches the next one,
    // and the cases can run alone or in any order.
    const SnapshotCase& c = GetParam();
    Played p;
    c.reach(p);
    expect_snapshot(c.name, p.screen(c.cols, c.rows));
}

// One right answer for each of the seven questions, which is what the moments behind the win panel
// need. The parentheses matter: they mean seven copies of true, where braces would be read as a
// list of two elements.
const std::vector<bool> kAllRight(7, true);

INSTANTIATE_TEST_SUITE_P(
    TerminalScreens, ScreenSnapshot,
    testing::Values(
        SnapshotCase{"main_menu", 80, 24, [](Played& p) { p.run_for(1.0); }},
        SnapshotCase{"math_question_bubbles", 80, 24,
                     [](Played& p) {
                         // The bubbles are brought out first and the clock then runs a fixed half
                         // second, so the picture is taken at the same point of the animation on
                         // every run.
                         p.choose_math();
                         p.reveal(1);
                         p.run_for(0.5);
                     }},
        SnapshotCase{"throw_camera", 100, 30,
                     [](Played& p) {
                         // The wrong answer has to be the third: a wrong first answer brings the
                         // ruler and a wrong second one the broom, as the rows of
                         // SaysWhatTheTeacherAndTheClassDo list. Hence two right answers, and the
                         // skip that leaves the second one's reaction, before question 3 is
                         // missed.
                         p.choose_math();
                         p.play({true, true});
                         p.press("SkipButton");
                         p.answer(3, false);
                         // The ball is pushed harder every frame: catch it in the air.
                         p.run_until([&] { return p.object("Ball").world_position().z > 6.5f; },
                                     "the ball's flight");
                     }},
        SnapshotCase{"win_panel", 80, 24,
                     [](Played& p) {
                         // Waiting for the panel itself, and only then for a fixed second, ties
                         // the picture to the panel's appearance instead of to the length of the
                         // round before it.
                         p.choose_math();
                         p.play(kAllRight);
                         p.run_until([&] { return p.shown("WinPanel"); }, "the win panel");
                         p.run_for(1.0);
                     }},
        SnapshotCase{"rewards", 100, 30,
                     [](Played& p) {
                         p.choose_math();
                         p.play(kAllRight);
                         p.press("WinRewards");
                         p.run_for(0.5);
                     }},
        SnapshotCase{"jump_scare", 80, 24,
                     [](Played& p) {
                         // The scare is reached the way a player gets there: a won round, the
                         // rewards, one character, then its button. The picture depends on the
                         // time since that last press, so changing the 0.3 seconds changes the
                         // kept text.
                         p.choose_math();
                         p.play(kAllRight);
                         p.press("WinRewards");
                         p.press("Character 2 Button");
                         p.press("JumpscareButton");
                         p.run_for(0.3);
                     }}),
    [](const testing::TestParamInfo<SnapshotCase>& row) { return std::string(row.param.name); });

// The same moments at the smallest terminal, a common one and a large one: each must read
// whole at every size.
struct Moment {
    // The name does three jobs: it begins the snapshot's file name (followed by the size, as in
    // paused_80x24), it names the test, and it is the key moment_named looks up. A rename has to
    // follow in the kept files and in the table of checks below.
    const char* name;
    std::function<void(Played&)> reach;
};

// The list is built on the first call and lives to the end of the run, so the indices given to the
// parameterised tests and the references handed out by moment_named stay valid. A moment added
// here gets three snapshot comparisons at once, but no reading check until a row is added to
// EachMomentReadsWholeAtEverySize.
const std::vector<Moment>& moments_at_every_size() {
    static const std::vector<Moment> kMoments{
        {"question_panel",
         [](Played& p) {
             p.choose_math();
             p.run_for(0.5);
         }},
        {"paused",
         [](Played& p) {
             // The bubbles are out before the menu button is pressed, so the pause box opens over
             // a question in play. The check for this moment relies on that: it looks for the
             // question's words around the box.
             p.choose_math();
             p.reveal(1);
             p.run_for(0.5);
             p.press("uiMenuBtn");
             p.run_for(0.5);
         }},
        {"reaction",
         [](Played& p) {
             p.choose_math();
             p.answer(1, true);
             p.run_for(0.3);
         }},
        {"throw_hint",
         [](Played& p) {
             p.choose_math();
             p.play({true, true});
             p.press("SkipButton");
             p.answer(3, false);
             // All three conditions must hold in the same frame: the hint exists, the bubbles
             // themselves are gone, and the ball is in the air. Waiting for the ball alone could
             // stop on a frame where the hint's row is not up yet.
             p.run_until([&] { return p.model().moments.hint != nullptr &&
                                      p.model().bubbles_on_show().empty() &&
                                      p.object("Ball").world_position().z > 6.5f; },
                         "the ball's flight with the hint's row");
         }},
        {"game_over",
         [](Played& p) {
             // Two right answers of seven lose the round, so this ends at the game over panel
             // where the all-right rounds end at the win panel.
             p.choose_math();
             p.play({true, true, false, false, false, false, false});
             p.run_until([&] { return p.shown("GameOverPanel"); }, "the game over");
             p.run_for(1.0);
         }},
        {"review",
         [](Played& p) {
             // The capitals' questions are the longest of the three quizzes'.
             p.press("StartButton");
             // The quiz is chosen by hand because choose_math goes to the other one. Two of the
             // seven answers are wrong, so the review has both kinds of row to show.
             p.press("CapitalsButton");
             p.run_until([&] { return p.shown("Go 1"); }, "question 1");
             p.play({true, false, true, true, false, true, true});
             // The key is sent only once the model says the review is on offer. The flag, not the
             // panel's name, is what this moment waits for.
             p.run_until([&] { return p.model().moments.review_offered; }, "the end panel");
             p.key(terminal::Key::of(U'v'));
         }},
        {"rewards_at_size",
         [](Played& p) {
             p.choose_math();
             p.play(kAllRight);
             p.press("WinRewards");
             p.run_for(0.5);
         }},
    };
    return kMoments;
}

// A terminal's size in cells, columns first, in the order Played's screen function takes it.
struct Size {
    int cols, rows;
};
// The first is the smallest size that is still drawn as a game:
// ATerminalTooSmallGetsAMessageInstead shows that one column or one row less gives the message.
// Every size here needs its own kept file for every moment.
constexpr std::array<Size, 3> kSizes{{{80, 24}, {110, 32}, {200, 60}}};

class MomentAtEverySize : public testing::TestWithParam<std::size_t> {};

// The game is brought to the moment once and then drawn three times with no run of the clock in
// between, so the three kept files show the same instant and differ only through the size.
TEST_P(MomentAtEverySize, MatchesTheKeptText) {
    const Moment& m = moments_at_every_size()[GetParam()];
    Played p;
    m.reach(p);
    for (const Size& size : kSizes) {
        SCOPED_TRACE(size.cols);
        expect_snapshot(std::string(m.name) + "_" + std::to_string(size.cols) + "x" +
                            std::to_string(size.rows),
                        p.screen(size.cols, size.rows));
    }
}

// The parameter is an index into the list, not the moment itself, and the last argument turns it
// back into a name, so that a failure reads as "paused" and not as a bare number.
INSTANTIATE_TEST_SUITE_P(TerminalScreens, MomentAtEverySize,
                         testing::Range<std::size_t>(0, moments_at_every_size().size()),
                         [](const testing::TestParamInfo<std::size_t>& row) {
                             return std::string(moments_at_every_size()[row.param].name);
                         });

// Throws on an unknown name instead of returning something empty, so a misspelt moment in a table
// of checks fails its test at once. The reference points into the static list and may be kept.
const Moment& moment_named(std::string_view name) {
    for (const Moment& m : moments_at_every_size()) {
        if (m.name == name) {
            return m;
        }
    }
    throw std::runtime_error("no such moment");
}

/// The rows of a grid holding `text`.
std::vector<int> rows_with(const Grid& g, std::string_view text) {
    // The search is by bytes, and a row counts once however often the text stands in it, in order
    // from the top. So a size of 1 means "on one row only", and front() and back() are the highest
    // and the lowest row.
    std::vector<int> rows;
    for (int y = 0; y < g.rows(); ++y) {
        if (g.row_text(y).find(text) != std::string::npos) {
            rows.push_back(y);
        }
    }
    return rows;
}

/// The glyphs of row `y` from column x0 up to x1.
std::string cells_text(const Grid& g, int y, int x0, int x1) {
    // x1 is exclusive and the loop also stops at the grid's right edge, so a range that runs over
    // gives a shorter string. The right half of a wide letter has an empty glyph and adds nothing,
    // so the result can hold fewer letters than columns.
    std::string out;
    for (int x = x0; x < x1 && x < g.cols(); ++x) {
        out += g.at(x, y).glyph;
    }
    return out;
}

/// A row's text without its blanks and the frames' sides.
std::string bare(std::string row) {
    // The bar takes several bytes in UTF-8, hence erasing by the length of the text dropped.
    // Blanks inside the words go as well: "│ ▶ [ Resume (p) ] ◀ │" becomes "▶[Resume(p)]◀", and
    // texts compared with the result have to be written that way.
    for (const std::string_view drop : {" ", "│"}) {
        for (std::size_t at; (at = row.find(drop)) != std::string::npos;) {
            row.erase(at, drop.size());
        }
    }
    return row;
}

/// What a screen must show whole at every size, moment by moment.
TEST(TerminalScreen, EachMomentReadsWholeAtEverySize) {
    using Check = std::function<void(Played&, const Grid&)>;
    // Pairs a moment's name with what must hold on its screen. The check gets the game as well as
    // the grid, because some moments are compared with what the model says, such as the final
    // score or the round's questions.
    struct Row {
        const char* moment;
        Check check;
    };
    // A fatal assertion inside a check returns from that lambda only, so the loop at the end still
    // goes on to the other sizes and moments.
    const std::vector<Row> rows{
        {"question_panel",
         [](Played&, const Grid& g) {
             // Go stands off the frame's borders (it sits under the question's frame).
             const std::vector<int> go = rows_with(g, "[ Go! (g) ]");
             // One row exactly: none would mean the button was covered or cut, and two that it was
             // drawn twice. The corners of the frame are then looked for on that same row, which
             // is where an overlap would show.
             ASSERT_EQ(go.size(), 1u);
             EXPECT_EQ(g.row_text(go[0]).find("╰"), std::string::npos) << g.text();
             EXPECT_EQ(g.row_text(go[0]).find("╭"), std::string::npos) << g.text();
         }},
        {"paused",
         [](Played&, const Grid& g) {
             // The pause panel is a box of its own: its words share no row with the question's.
             // Above "Paused", the first border met is the pause box's, not the question's.
             const std::vector<int> paused = rows_with(g, "Paused");
             const std::vector<int> question = rows_with(g, "5 - 2 =");
             ASSERT_EQ(paused.size(), 1u);
             // Finds the column of the first "P" on the row; the assertion above makes sure there
             // is one. Climbing that column leads to the box's top border, since the word stands
             // inside the box.
             int col = 0;
             while (col < g.cols() && g.at(col, paused[0]).glyph != "P") {
                 ++col;
             }
             int border = paused[0];
             while (border > 0 && g.at(col, border).glyph != "─") {
                 --border;
             }
             // Only rows strictly between the border and the word count. With the border on row 8
             // and "Paused" on row 11, the question on row 9 or 10 fails, while one on row 8 or
             // above, or below the word, is left alone.
             for (const int y : question) {
                 EXPECT_FALSE(y > border && y < paused[0]) << "the question in the pause box\n"
                                                            << g.text();
             }
             // Both sides are compared without blanks and frame sides, so a row passes only if the
             // word is all that is left on it. A neighbour's text beside the box would make the
             // row differ.
             for (const char* word : {"Paused", "▶[Resume(p)]◀"}) {
                 bool alone = false;
                 for (int y = 0; y < g.rows(); ++y) {
                     alone = alone || bare(g.row_text(y)) == word;
                 }
                 EXPECT_TRUE(alone) << word << " on a row of its own\n" << g.text();
             }
         }},
        {"reaction",
         [](Played&, const Grid& g) {
             // The reaction fills the stage: Quillon's figure, and what goes on beside him.
             const std::vector<int> rule = rows_with(g, "── Reaction");
             ASSERT_EQ(rule.size(), 1u);
             // Counts the rule itself and the rows under it, leaving out the two rows at the
             // bottom. At 24 rows it must be at least (24 - 3) / 2 = 10, so the rule is on row 12
             // or higher, which leaves rows 13 to 21: just the nine the figure needs.
             const int stage = g.rows() - 2 - rule[0];
             int drawn = 0;
             for (int y = rule[0] + 1; y < g.rows() - 2; ++y) {
                 drawn += bare(g.row_text(y)).empty() ? 0 : 1;
             }
             EXPECT_GE(stage, (g.rows() - 3) / 2) << g.text();
             EXPECT_GE(drawn, 9) << "the figure's nine rows\n" << g.text();
             EXPECT_EQ(rows_with(g, "Quillon dances").size(), 1u) << g.text();
         }},
        {"throw_hint",
         [](Played&, const Grid& g) {
             // The hint's row reads whole under the throw camera's picture.
             EXPECT_TRUE(shows(g, "[1✓] 5    [2] 9    [3] 10    [4] 12    [5✗] 6")) << g.text();
             // The dashed bar is the edge of the throw camera's picture. Finding it on the hint's
             // row would mean that the picture and the answers share the row.
             for (const int y : rows_with(g, "[1✓]")) {
                 EXPECT_EQ(g.row_text(y).find("┆"), std::string::npos) << g.text();
             }
         }},
        {"game_over",
         [](Played& p, const Grid& g) {
             // The model holds the score although no label in the scene shows it, so the terminal
             // has to place the text itself. The expectation on `shown` guards that premise: if
             // the panel gained a label, the check for a single row would mean something else.
             const auto& final_score = p.model().moments.final_score;
             ASSERT_TRUE(final_score.has_value());
             EXPECT_FALSE(final_score->shown) << "the game over panel has no score label";
             EXPECT_EQ(rows_with(g, final_score->text).size(), 1u)
                 << final_score->text << "\n" << g.text();
             const std::vector<int> title = rows_with(g, "GAME OVER");
             const std::vector<int> buttons = rows_with(g, "[ Restart (R) ]");
             ASSERT_EQ(title.size(), 1u);
             ASSERT_EQ(buttons.size(), 1u);
             const int score_row = rows_with(g, final_score->text).front();
             EXPECT_LT(title[0], score_row);
             EXPECT_LT(score_row, buttons[0]) << "between the title and the buttons";
             // And q quit stays on the keys line, review offered and all.
             EXPECT_TRUE(g.row_text(g.rows() - 1).find("v review") != std::string::npos);
             EXPECT_TRUE(g.row_text(g.rows() - 1).find("q quit") != std::string::npos)
                 << g.row_text(g.rows() - 1);
         }},
        {"review",
         [](Played& p, const Grid& g) {
             // Every question reads whole in its column, however many lines it takes, with
             // room before the answers.
             const app::RoundReview& round = *p.watch.last_round();
             const std::vector<int> head = rows_with(g, "Your answer");
             ASSERT_EQ(head.size(), 1u);
             // Columns are cells, not bytes: the marks take several bytes each.
             const auto column_of = [&](int y, std::string_view word) {
                 // Compares cell by cell and gives the column, or -1 if the word is not on the
                 // row. A byte offset from find would be too far right after any mark or bar that
                 // takes several bytes. The word has to be plain ASCII and not empty, since its
                 // length is used as a count of cells.
                 for (int x = 0; x < g.cols(); ++x) {
                     if (g.at(x, y).glyph == std::string(1, word[0]) &&
                         cells_text(g, y, x, x + static_cast<int>(word.size())) == word) {
                         return x;
                     }
                 }
                 return -1;
             };
             const int question_x = column_of(head[0], "Question");
             const int answer_x = column_of(head[0], "Your answer");
             // Rules out a missing "Your answer" too, as its -1 can never be greater. The slices
             // below run from one column to the other and need this order.
             ASSERT_GT(answer_x, question_x);
             const std::vector<int> back = rows_with(g, "Esc back to the end panel");
             ASSERT_FALSE(back.empty());
             std::string column;
             // Takes the strip between the two headings from each row of the table and joins the
             // strips from top to bottom. The last two cells must be blank on every row, or a
             // question would run into its answer.
             for (int y = head[0] + 1; y < back.front(); ++y) {
                 const std::string cell = cells_text(g, y, question_x, answer_x);
                 EXPECT_EQ(cell.substr(cell.size() - 2), "  ") << "a gap before the answers\n"
                                                               << g.text();
                 column += cell;
             }
             std::string words;
             // Folds each run of blanks into one and drops leading ones, which undoes the
             // wrapping: "What is the   " followed by "capital of   " gives "What is the capital
             // of ". A question broken over several lines can then be found as one piece of text.
             for (char c : column) {
                 if (c != ' ' || (!words.empty() && words.back() != ' ')) {
                     words += c;
                 }
             }
             for (const app::ReviewRow& row : round.rows) {
                 EXPECT_NE(words.find(row.question), std::string::npos)
                     << row.question << "\n" << g.text();
             }
         }},
        {"rewards_at_size",
         [](Played&, const Grid& g) {
             // Each description starts under its own character, all on one row.
             const std::vector<int> ida = rows_with(g, "The librarian.");
             // These three texts stand for the three characters. Each must be found whole on a
             // single row, so a description that was wrapped or cut fails here before the rows are
             // compared.
             const std::vector<int> mop = rows_with(g, "It mops the halls");
             const std::vector<int> stew = rows_with(g, "Today's special.");
             ASSERT_EQ(ida.size(), 1u);
             ASSERT_EQ(mop.size(), 1u);
             ASSERT_EQ(stew.size(), 1u);
             EXPECT_EQ(ida[0], mop[0]) << g.text();
             EXPECT_EQ(mop[0], stew[0]) << g.text();
             // Gristlepot whole, from the bubbles over the stew to the flame under the pot.
             const std::vector<int> name = rows_with(g, "Gristlepot");
             // The lowest "^" has to be above the highest row with the name. Were the picture cut
             // at the bottom, the flame would be the first part to go.
             ASSERT_FALSE(name.empty());
             const std::vector<int> flame = rows_with(g, "^");
             ASSERT_FALSE(flame.empty()) << g.text();
             EXPECT_LT(flame.back(), name.front()) << g.text();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.moment);
        // The moment is reached once and the same game is then drawn at each size, so a failure at
        // only one size comes from the layout and not from the play.
        Played p;
        moment_named(row.moment).reach(p);
        for (const Size& size : kSizes) {
            SCOPED_TRACE(std::to_string(size.cols) + "x" + std::to_string(size.rows));
            row.check(p, p.screen(size.cols, size.rows));
        }
    }
}

TEST(TerminalScreen, TheScoreStandsOutAMomentWhenARightAnswerRaisesIt) {
    Played p;
    p.choose_math();
    p.reveal(1);
    p.run_for(0.5);
    // The style of the "/" in the score line, "0/7" or "1/7".
    const auto score_style = [&] {
        // Takes the first "/" on the second row. Its style stands for the whole score, and looking
        // for the slash works both before and after the number changes.
        const Grid g = p.screen(80, 24);
        for (int x = 0; x < g.cols(); ++x) {
            if (g.at(x, 1).glyph == "/") {
                return g.at(x, 1).style;
            }
        }
        ADD_FAILURE() << "no score on the second row\n" << g.text();
        return terminal::Style{};
    };
    const terminal::Style before = score_style();
    // Tapping the engine directly and running one tick lets the style be read on the first frame
    // after the answer, before the highlight has had time to fade.
    p.engine.tap(p.bubble(1, true));
    p.tick();
    const terminal::Style risen = score_style();
    EXPECT_NE(risen, before) << "the score lights up as it rises";
    EXPECT_EQ(risen.bg, Colour::Yellow);
    // A second is longer than the highlight lasts. The comparison is with the style read before
    // the tap, so the usual look of the score is not written into the test.
    p.run_for(1.0);
    EXPECT_EQ(score_style(), before) << "and settles a moment later";
}

// ---------------------------------------------------------------------------------------------
// What the screen says while the game runs
// ---------------------------------------------------------------------------------------------

/// The view named at the right of the title bar.
std::string view_of(const Grid& g) {
    // The last marker on the row is taken, and everything after it is the name, so nothing may be
    // drawn to its right. No marker gives an empty string, which the caller would record as a view
    // of its own.
    const std::string top = g.row_text(0);
    const std::size_t at = top.rfind("◉ ");
    return at == std::string::npos ? "" : top.substr(at + std::string("◉ ").size());
}

TEST(TerminalScreen, NamesTheViewOfTheCameraOnTop) {
    Played p;
    std::vector<std::string> views;
    // Records a view only when it differs from the one before. A camera that stays on for many
    // frames is listed once, but coming back to it lists it again, which is why "Classroom"
    // appears so often below.
    auto look = [&] {
        const std::string v = view_of(p.screen(80, 24));
        if (views.empty() || views.back() != v) {
            views.push_back(v);
        }
    };
    // Look at every frame of the three first questions, the third answered wrong.
    std::function<void()> tick = [&] {
        // Every frame of this test has to go through this pair. That is why pressing and waiting
        // are written anew below: with the fixture's own helpers, frames would pass without being
        // looked at and a short view could be missed.
        p.tick();
        look();
    };
    look();
    auto run_until = [&](const std::function<bool()>& done) {
        // The limit is on the engine's clock, so a condition that never comes true ends the loop
        // after 30 seconds of game time instead of hanging the run.
        const double deadline = p.engine.time() + 30;
        while (!done() && p.engine.time() < deadline) {
            tick();
        }
    };
    auto press = [&](const std::string& name) {
        run_until([&] { return p.shown(name); });
        p.engine.press(p.object(name).require_component<platform::Button>());
        tick();
    };
    auto wait = [&](double seconds) {
        const double end = p.engine.time() + seconds;
        run_until([&] { return p.engine.time() >= end; });
    };
    press("StartButton");
    press("MathButton");
    // Questions 1 and 2 are answered right and 3 wrong, through `q < 3`. The skip is pressed only
    // after the right ones, so the list ends while the throw camera is still on.
    for (int q = 1; q <= 3; ++q) {
        press("Go " + std::to_string(q));
        run_until([&] { return p.shown("Bubbles " + std::to_string(q)); });
        p.engine.tap(p.bubble(q, q < 3));
        wait(2.5);
        if (q < 3) {
            press("SkipButton");
        }
    }
    // One unbroken sequence; the line breaks only group it by question. An additional view, a
    // missing one or a change of order all fail.
    EXPECT_EQ(views, (std::vector<std::string>{
                         "School", "Classroom",                                  // menus
                         "Cinematic", "Close-up", "Classroom", "Reaction",       // question 1
                         "Classroom", "Cinematic", "Classroom", "Reaction",      // question 2
                         "Classroom", "Cinematic", "Close-up", "Classroom",      // question 3
                         "Throw camera"}));
}

/// The stage's lines over `seconds` after a tap, each new one once, in order: the pieces of
/// each row under the stage's rule that stand apart (the teacher's figure, the throw camera's
/// picture and the words beside them).
std::vector<std::string> stage_lines_after(Played& p, double seconds) {
    // Ticks, draws and reads the stage frame by frame, because some lines stay for only part of
    // the time. The order is that of first appearance, and a line that goes and comes back is not
    // listed twice.
    std::vector<std::string> seen;
    const double end = p.engine.time() + seconds;
    while (p.engine.time() < end) {
        p.tick();
        const Grid g = p.screen(80, 24);
        // Climbs from the bottom to the nearest row that begins with the rule. The search with
        // position 0 matches only at the start of a row, so a border further to the right is not
        // taken for it.
        int rule = g.rows() - 2;
        while (rule > 0 && g.row_text(rule).rfind("── ", 0) != 0) {
            --rule;
        }
        for (int y = rule + 1; y < g.rows() - 2; ++y) {
            std::string line = g.row_text(y);
            line = line.substr(0, line.find("┆")); // the throw camera's picture is beside
            for (std::size_t at = 0; at < line.size();) {
                const std::size_t start = line.find_first_not_of(' ', at);
                if (start == std::string::npos) {
                    break;
                }
                std::size_t stop = line.find("   ", start);
                stop = stop == std::string::npos ? line.size() : stop;
                std::string piece = line.substr(start, stop - start);
                piece.erase(piece.find_last_not_of(' ') + 1);
                if (std::find(seen.begin(), seen.end(), piece) == seen.end()) {
                    seen.push_back(piece);
                }
                at = stop;
            }
        }
    }
    return seen;
}

TEST(TerminalScreen, SaysWhatTheTeacherAndTheClassDo) {
    struct Row {
        const char* name;
        std::vector<bool> before; ///< answers of the questions before
        bool right;
        std::vector<std::string> lines; ///< in the order they first appear
    };
    // The number of earlier answers decides which question is tapped: an empty list means question
    // 1, {true, true} means question 3. The expected lines are only those that must be seen, in
    // order.
    const std::vector<Row> rows{
        {"a right answer", {}, true, {"Quillon dances under the party lights"}},
        {"question 1 wrong", {}, false, {"Quillon raises the ruler", "the class laughs"}},
        {"question 2 wrong", {true}, false, {"Quillon swings a broom", "the class roars with laughter"}},
        {"question 3 wrong", {true, true}, false, {"Quillon throws the ball"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Played p;
        p.choose_math();
        p.play(row.before);
        if (!row.before.empty()) {
            p.press("SkipButton");
        }
        const int q = static_cast<int>(row.before.size()) + 1;
        // The tap is made on the engine right after the bubbles are out, so that the sampling
        // starts with the very next tick and the first lines of the reaction are not lost.
        p.reveal(q);
        p.engine.tap(p.bubble(q, row.right));
        const std::vector<std::string> seen = stage_lines_after(p, 2.5);
        // The stage also shows the figure's rows and other words. Keeping only the expected lines
        // leaves those out, while a missing line or a wrong order still shows, and the full list
        // is printed on a failure.
        std::vector<std::string> found;
        for (const std::string& line : seen) {
            if (std::find(row.lines.begin(), row.lines.end(), line) != row.lines.end()) {
                found.push_back(line);
            }
        }
        EXPECT_EQ(found, row.lines) << "the stage showed:\n" << testing::PrintToString(seen);
    }
}

TEST(TerminalScreen, TellsOfTheConfettiWhicheverBurstIsThrowing) {
    Played p;
    p.choose_math();
    p.play(kAllRight);
    // A reference to the bursts of the running scene, so switching one off below changes what the
    // next reading of the model finds. No tick runs in between, so the game has no chance to
    // switch them back.
    const auto& bursts = p.object("Canvas").require_component<game::Gmanager>().WinConfetti;
    ASSERT_EQ(bursts.size(), 3U);
    // Reads the scene's words directly, without drawing a grid, so neither layout nor cutting
    // plays a part. An empty string means that no line about the class was found.
    const auto class_line = [&] {
        for (const std::string& line : terminal::read_scene(p.model(), 16.0f / 9, "").lines) {
            if (line.rfind("the class", 0) == 0) {
                return line;
            }
        }
        return std::string();
    };
    EXPECT_EQ(class_line(), "the class cheers; confetti rains down");
    // Leaves one burst on at a time, so a reading that looked at only the first of them would fail
    // on the second round. The case with none on follows, to show that the words do depend on the
    // bursts.
    for (std::size_t only = 0; only < bursts.size(); ++only) {
        SCOPED_TRACE("only burst " + std::to_string(only + 1));
        for (std::size_t k = 0; k < bursts.size(); ++k) {
            bursts[k].set_active(k == only);
        }
        EXPECT_EQ(class_line(), "the class cheers; confetti rains down");
    }
    for (std::size_t k = 0; k < bursts.size(); ++k) {
        bursts[k].set_active(false);
    }
    EXPECT_EQ(class_line(), "the class cheers");
}

TEST(TerminalScreen, BubblesShowAndAnswerToTheKeysTheModelGivesThem) {
    Played p;
    p.choose_math();
    p.reveal(1);
    p.run_for(0.5);
    // The same frame with the keys numbered from the right, as a model may number them.
    app::FrameModel renumbered = p.model();
    // The places run from the left, so place 1 gets key 5 and place 2 gets key 4. Code that used
    // the place where it should use the key would now label and answer the wrong bubble; only the
    // middle one has the same number both ways.
    for (app::ModelBubble& b : renumbered.bubbles) {
        b.key = 6 - b.place;
    }
    // Drawn through render directly because the fixture's screen function draws its own model, and
    // this copy is the one with the changed keys.
    terminal::ScreenState s{100, 30, true, std::nullopt, false};
    const Grid g = terminal::render(renumbered, p.captions, s);
    std::vector<terminal::Control> controls = terminal::visible_controls(renumbered);
    for (const app::ModelBubble* b : renumbered.bubbles_on_show()) {
        SCOPED_TRACE(b->answer);
        EXPECT_TRUE(shows(g, "[" + std::to_string(b->key) + "] " + b->answer)) << g.text();
        // Matched by the object's id, so the test does not depend on the order of the controls.
        // Label and control are checked for the same bubble: what the screen says to press must be
        // what the key does.
        const auto control = std::find_if(controls.begin(), controls.end(), [&](const auto& c) {
            return c.id == b->object->id();
        });
        ASSERT_NE(control, controls.end());
        EXPECT_EQ(control->key, 6 - b->place);
    }
}

TEST(TerminalScreen, TheBadgeTellsRightFromWrongWithAndWithoutColour) {
    struct Row {
        const char* name;
        bool right;
        const char* mark;
        Colour colour;
    };
    for (const Row& row : {Row{"right", true, "✓", Colour::Green}, Row{"wrong", false, "✗", Colour::Red}}) {
        SCOPED_TRACE(row.name);
        Played p;
        p.choose_math();
        p.answer(1, row.right);
        p.run_for(0.5);
        for (const bool color : {true, false}) {
            SCOPED_TRACE(color ? "in colour" : "monochrome");
            const Grid g = p.screen(80, 24, color);
            // The badge is on the canvas; the stage below may mark the hint's bubbles too.
            const int canvas_rows = g.rows() - 2 - terminal::kStageRows;
            // Exactly one mark of the right kind, and below none of the other kind on any canvas
            // row. Together they show that the mark alone carries the meaning, since in monochrome
            // the background is the default one and tells nothing.
            int marks = 0;
            for (int y = 0; y < canvas_rows; ++y) {
                for (int x = 0; x < g.cols(); ++x) {
                    const terminal::Cell& c = g.at(x, y);
                    if (c.glyph == row.mark) {
                        ++marks;
                        EXPECT_EQ(c.style.bg, color ? row.colour : Colour::Default);
                    }
                    // Goes over every cell of the canvas and not just the badge, so a colour left
                    // on any other part of the picture fails too.
                    if (!color) {
                        EXPECT_EQ(c.style.fg, Colour::Default) << "at " << x << "," << y;
                        EXPECT_EQ(c.style.bg, Colour::Default) << "at " << x << "," << y;
                    }
                }
            }
            EXPECT_EQ(marks, 1);
            for (int y = 0; y < canvas_rows; ++y) {
                EXPECT_EQ(g.row_text(y).find(row.right ? "✗" : "✓"), std::string::npos) << y;
            }
        }
    }
}

/// The columns of a row, one a letter (the frame's and the game's glyphs are one column each).
std::vector<std::string> cells_of(const std::string& row) {
    std::vector<std::string> cells;
    // Splits UTF-8 by its continuation bytes, those whose top two bits are 10. "│" is one leading
    // byte and two of these, so n reaches 3 and the glyph becomes one entry. Wide letters and
    // combining marks would put the count out of step with the columns.
    for (std::size_t i = 0; i < row.size();) {
        std::size_t n = 1;
        while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        cells.push_back(row.substr(i, n));
        i += n;
    }
    return cells;
}

TEST(TerminalScreen, AQuestionThatFillsItsShrunkPanelLeavesThePanelsFrameWhole) {
    Played p;
    p.choose_math();
    p.reveal(1);
    p.run_for(1.0); // the panel has shrunk to the top of the screen
    // Each question is put into this one label, and the screen is drawn at once without a tick, so
    // the panel stays in its shrunk state while only the words change.
    auto* text = p.object("Question 1 Text").get_component<platform::UIText>();
    ASSERT_NE(text, nullptr);
    std::vector<std::string_view> questions = game::GeographyQuiz::bank_questions();
    for (std::string_view q : game::CountriesQuiz::bank_questions()) {
        questions.push_back(q);
    }
    // Sizes where every question fits its shrunk panel (smaller, a long question is let out
    // sideways over the frame, on purpose: read whole rather than cut).
    for (const auto& [cols, rows] : {std::pair{120, 40}, {160, 50}, {200, 60}}) {
        for (std::string_view question : questions) {
            text->set_text(std::string(question));
            const Grid g = p.screen(cols, rows);
            // -1 stands for "not found yet". The rows are searched for a top corner first and for
            // a bottom corner only after that, and the loop ends once both are known, so the first
            // frame from the top of the screen is the one measured.
            int top = -1, bottom = -1;
            std::size_t left = 0, right = 0;
            for (int y = 0; y < g.rows() && bottom < 0; ++y) {
                const std::vector<std::string> cells = cells_of(g.row_text(y));
                const auto corner = std::find(cells.begin(), cells.end(), top < 0 ? "╭" : "╰");
                if (corner == cells.end()) {
                    continue;
                }
                if (top < 0) {
                    top = y;
                    left = static_cast<std::size_t>(corner - cells.begin());
                    right = static_cast<std::size_t>(std::find(corner, cells.end(), "╮") - cells.begin());
                } else {
                    bottom = y;
                }
            }
            ASSERT_GE(top, 0) << "no panel at " << cols << "x" << rows;
            ASSERT_GT(bottom, top) << "no panel at " << cols << "x" << rows;
            for (int y = top + 1; y < bottom; ++y) {
                const std::vector<std::string> cells = cells_of(g.row_text(y));
                // A row's text can stop short of the frame, as trailing blanks are left out of it.
                // Without this the two lookups below could read past the end; as the left side
                // comes before the right, one check covers both.
                ASSERT_GT(cells.size(), right);
                EXPECT_EQ(cells[left], "│") << cols << "x" << rows << " row " << y << ": " << question;
                EXPECT_EQ(cells[right], "│") << cols << "x" << rows << " row " << y << ": " << question;
            }
        }
    }
}

TEST(TerminalScreen, ATerminalTooSmallGetsAMessageInstead) {
    struct Row {
        int cols, rows;
        bool too_small;
    };
    // One game serves all the sizes, so what changes between the rows is the size alone. The first
    // two cases are one cell short in one direction each, and 80 by 24 is the exact limit and must
    // still be drawn.
    Played p;
    for (const Row& row : {Row{79, 24, true}, Row{80, 23, true}, Row{24, 8, true},
                           Row{80, 24, false}, Row{200, 60, false}}) {
        SCOPED_TRACE(std::to_string(row.cols) + "×" + std::to_string(row.rows));
        const Grid g = p.screen(row.cols, row.rows);
        // The message is drawn on a grid of the size asked for, even at 24 by 8. The message and
        // the menu exclude each other, which is why the two expectations below are opposites.
        ASSERT_EQ(g.cols(), row.cols);
        ASSERT_EQ(g.rows(), row.rows);
        EXPECT_EQ(shows(g, "80×24"), row.too_small) << g.text();
        EXPECT_EQ(shows(g, "[ Start (s) ]"), !row.too_small) << g.text();
    }
}

TEST(TerminalScreen, TheJumpScareFillsTheScreen) {
    Played p;
    p.choose_math();
    p.play(kAllRight);
    p.press("WinRewards");
    p.press("Character 1 Button");
    p.run_for(0.2);
    const Grid before = p.screen(80, 24);
    EXPECT_TRUE(shows(before, "[ Tap if you dare (j) ]"));
    p.press("JumpscareButton");
    // Sprung: the screen flashes in inverse and the face is still small...
    const Grid flash = p.screen(80, 24);
    EXPECT_EQ(flash.at(0, 0).style.bg, Colour::White) << flash.text();
    // Counts the cells that differ from the top left one, which is taken as the backdrop. Only 22
    // of the 24 rows are counted, because the last two hold the caption and the keys. If the face
    // ever covered that corner, the count would turn round.
    const auto face_cells = [](const Grid& grid) {
        int n = 0;
        for (int y = 0; y < 22; ++y) {
            for (int x = 0; x < grid.cols(); ++x) {
                n += grid.at(x, y) != grid.at(0, 0) ? 1 : 0; // not the backdrop
            }
        }
        return n;
    };
    const int small = face_cells(flash);
    // Runs just past the end of the flash. The margin keeps the next screen from landing on the
    // last flashing frame.
    p.run_for(app::scare::kFlash + 0.05);
    // ...then it has lunged to the whole screen, and the flash is over.
    const Grid g = p.screen(80, 24);
    // Measured against the first frame and not a fixed number of cells, so the art can change
    // without touching the test, as long as the face more than doubles.
    EXPECT_GT(face_cells(g), 2 * small) << "the face grows at the player";
    // No title bar, no button: the picture and, below it, the scream's caption and the keys.
    EXPECT_FALSE(shows(g, "GREMBLE QUILLON SCARY SCHOOL"));
    EXPECT_FALSE(shows(g, "Tap if you dare"));
    EXPECT_NE(g.row_text(22).find("♪ SCREAM!"), std::string::npos) << g.text();
    int red = 0;
    for (int x = 0; x < g.cols(); ++x) {
        red += g.at(x, 0).style.bg == Colour::Red ? 1 : 0;
    }
    EXPECT_EQ(red, g.cols()) << "the panel's red flash behind the face";
}

TEST(TerminalScreen, TheSettingsPanelReadsWholeOverTheMenuWithoutTheMenusRecord) {
    Played p;
    // The record is passed in only for drawing. Seeing it on the plain menu first is what gives
    // the later check its worth: without that, its absence under the panel would prove nothing.
    const std::vector<std::string> record{"Math: not played yet", "Capitals: not played yet"};
    EXPECT_TRUE(shows(p.screen(80, 24, true, &record), "Math: not played yet"));
    p.press("MenuSettingsButton");
    p.run_for(0.3);
    const Grid g = p.screen(80, 24, true, &record);
    EXPECT_FALSE(shows(g, "not played yet")) << g.text();
    for (const char* row : {"Music: 100 %", "Effects: 100 %", "[ Mute: off (x) ]", "[ Hints: on (i) ]",
                            "[ Gentle mode: off (y) ]", "[ Reduced motion: off (z) ]",
                            "[ Text size: 100 % (t) ]", "[ Captions: auto (a) ]", "[ Back (b) ]"}) {
        EXPECT_TRUE(shows(g, row)) << row << "\n" << g.text();
    }
}

TEST(TerminalScreen, InGentleModeTheFaceWavesHelloInWordsWithoutAFlashOrALunge) {
    scenes::GameSettings settings;
    scenes::PlayerChoices gentle;
    gentle.gentle = true;
    // The choice is set before the game is built from these settings, and the rewards scene is
    // loaded directly, so no round has to be won first.
    settings.choices->set(gentle);
    Played p(7, settings);
    p.engine.load_scene(scenes::kRewards);
    p.tick();
    p.press("Character 1 Button");
    p.run_for(0.2);
    EXPECT_TRUE(shows(p.screen(80, 24), "[ Say hello (j) ]"));
    p.press("JumpscareButton");
    const Grid first = p.screen(80, 24);
    EXPECT_NE(first.at(0, 0).style.bg, Colour::White) << "no flash\n" << first.text();
    EXPECT_NE(first.row_text(0).find("~ it waves hello at you ~"), std::string::npos) << first.text();
    EXPECT_EQ(first.row_text(22).find("SCREAM"), std::string::npos) << first.text();
    // It stands at one size and sways: a quarter of a sway later the same face stands elsewhere.
    const auto face_columns = [](const Grid& grid) {
        // The two start values mean "nothing found" and are replaced by the first cell that
        // differs. Row 0 holds the greeting, so the search begins at row 1 and takes its backdrop
        // from there as well.
        int left = grid.cols(), right = -1;
        for (int y = 1; y < 22; ++y) {
            for (int x = 0; x < grid.cols(); ++x) {
                if (grid.at(x, y) != grid.at(0, 1)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return std::pair{left, right};
    };
    const auto [l0, r0] = face_columns(first);
    // One sway takes 1 / kWaveHz seconds, so this is a quarter of it: at 0.5 Hz it would be half a
    // second. A whole sway would bring the face back to where it began, and the check that it
    // moved would fail.
    p.run_for(0.25 / app::scare::kWaveHz);
    const Grid later = p.screen(80, 24);
    const auto [l1, r1] = face_columns(later);
    EXPECT_NE(l0, l1) << "it sways\n" << first.text() << later.text();
    // Two columns of play allow for rounding to cells while the face moves. In the next check 79
    // is the distance from the first to the last column of an 80 column screen, so less than that
    // means that the face does not span it.
    EXPECT_NEAR(r1 - l1, r0 - l0, 2) << "at one size";
    EXPECT_LT(r1 - l1, 79) << "smaller than the whole screen";
    EXPECT_NE(later.at(0, 5).style.bg, Colour::White);
}

// ---------------------------------------------------------------------------------------------
// Text in cells
// ---------------------------------------------------------------------------------------------

TEST(TerminalGrid, TakesEachCharactersColumnsFromTheCharacterTablesNotTheLocale) {
    struct Row {
        const char* name;
        char32_t code;
        int columns;
        bool placeable; ///< false: drawn as U+FFFD
    };
    // Width and placeability are separate answers. Combining marks take no column yet are
    // placeable, while controls and unassigned codes count as one column, that of the replacement
    // drawn for them. The code beyond Unicode is written as a number because a character literal
    // cannot express it.
    const Row rows[] = {
        {"ASCII letter", U'A', 1, true},
        {"ASCII space", U' ', 1, true},
        {"accented Latin", U'\u00F4', 1, true},
        {"box drawing", U'\u2502', 1, true},
        {"CJK ideograph", U'\u4E2D', 2, true},
        {"Hangul syllable", U'\uAC00', 2, true},
        {"full-width letter", U'\uFF21', 2, true},
        {"combining acute", U'\u0301', 0, true},
        {"Thai vowel mark", U'\u0E47', 0, true},
        {"zero-width joiner", U'\u200D', 0, true},
        {"emoji", U'\U0001F600', 2, true},
        {"a newer emoji", U'\U0001FAE0', 2, true},
        {"unassigned", U'\u0378', 1, false},
        {"a noncharacter", U'\U0010FFFF', 1, false},
        {"beyond Unicode", char32_t{0x110000}, 1, false},
        {"escape", U'\u001B', 1, false},
        {"tab", U'\t', 1, false},
        {"C1 control", U'\u0085', 1, false},
        {"delete", U'\u007F', 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(terminal::code_point_columns(row.code), row.columns);
        EXPECT_EQ(terminal::placeable(row.code), row.placeable);
    }
}

TEST(TerminalGrid, GivesEachLetterItsColumns) {
    // An empty entry in `cells` is the right half of a wide letter. A combining mark has no entry
    // of its own but stands in the cell of its letter, which is why "Côte" takes four cells in
    // either spelling.
    struct Row {
        const char* name;
        std::string text;
        int columns;
        std::vector<std::string> cells; ///< the first cells written
    };
    const std::string fffd = "\uFFFD";
    // The literal with the invalid byte is split in two because a hexadecimal escape takes every
    // hex digit after it, and the "b" would become part of the number.
    const std::vector<Row> rows{
        {"precomposed accent", "Côte d'Ivoire", 13, {"C", "ô", "t", "e", " ", "d"}},
        {"combining accent", "Co\xCC\x82te", 4, {"C", "o\xCC\x82", "t", "e"}},
        {"wide letters", "日本", 4, {"日", "", "本", ""}},
        {"emoji", "a\U0001F600b", 4, {"a", "\U0001F600", "", "b"}},
        {"invalid byte", "a\xFF" "b", 3, {"a", fffd, "b"}},
        {"an escape from outside", "a\x1B[1mb", 6, {"a", fffd, "[", "1", "m", "b"}},
        {"an unassigned character", "x\u0378y", 3, {"x", fffd, "y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(terminal::text_columns(row.text), row.columns);
        Grid g(20, 1);
        // The grid must use as many columns as text_columns foretold, since code that measures a
        // text before placing it depends on the two agreeing. Twenty columns are more than any row
        // here needs, so nothing is cut.
        EXPECT_EQ(g.write(0, 0, row.text, {}), row.columns);
        for (std::size_t k = 0; k < row.cells.size(); ++k) {
            EXPECT_EQ(g.at(static_cast<int>(k), 0).glyph, row.cells[k]) << "cell " << k;
        }
    }
    EXPECT_EQ(terminal::fit_text("ab\x1B" "cdef", 4), "ab" + fffd + "…")
        << "a cut line shows what the grid will draw";
}

TEST(TerminalGrid, NeverLeavesHalfAWideLetter) {
    Grid g(6, 1);
    // The three letters take columns 0-1, 2-3 and 4-5. The "x" in column 1 blanks column 0, and
    // the "y" in column 4 blanks column 5, so no half is left behind. The last blank is missing
    // from the expected text because row_text leaves trailing ones out.
    g.write(0, 0, "日本語", {});
    g.write(1, 0, "x", {}); // over the right half of 日
    g.write(4, 0, "y", {}); // over the left half of 語
    EXPECT_EQ(g.row_text(0), " x本y");
    // "a" takes column 0 and the first wide letter columns 1 and 2, which fills the row. The
    // returned 3 counts only what was written, not the five columns of the whole text.
    Grid edge(3, 1);
    EXPECT_EQ(edge.write(0, 0, "a日本", {}), 3); // 本 does not fit in the last column
    EXPECT_EQ(edge.row_text(0), "a日");
}

TEST(TerminalGrid, FitTextCutsWithAnEllipsis) {
    // The ellipsis counts towards the limit: at 6 columns five are left for "Côte " with its
    // blank. With wide letters the result can be narrower than allowed: at 4 columns the first
    // letter and the ellipsis make 3, and the second letter would make 5.
    EXPECT_EQ(terminal::fit_text("Côte d'Ivoire", 13), "Côte d'Ivoire");
    EXPECT_EQ(terminal::fit_text("Côte d'Ivoire", 6), "Côte …");
    EXPECT_EQ(terminal::fit_text("日本語", 4), "日…");
}

} // namespace
