// The class's big screen in the terminal and its pieces: the QR code reads back as the join
// address (through a QR reader, from the matrix and from the terminal's half blocks), a name
// is drawn as text whatever bytes it holds, the words of each phase, and the screen of each
// phase from a hand-made view against kept snapshots (accept a meant change with
// QUILLON_ACCEPT_SNAPSHOTS=1 and review the diff like code).

#include "app/class_mode/big_screen.hpp"
#include "app/class_mode/qr.hpp"
#include "app/terminal/class_screen.hpp"

#include <gtest/gtest.h>
#include <zbar.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using class_mode::ClassView;
using class_mode::QrMatrix;
using Phase = ClassView::Phase;

constexpr int kScale = 4; // pixels a module in the picture the reader is given

/// Reads every QR code in a grey picture (0 dark, 255 light); the texts found.
std::vector<std::string> read_codes(const std::vector<unsigned char>& grey, int width, int height) {
    zbar::ImageScanner scanner;
    // Switches off the other symbologies first, so a stray pattern in the picture cannot be
    // reported as a bar code and add a text the test did not expect.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // Y800 is one byte of brightness for a pixel, row after row with no padding, which is how
    // read_modules fills its vector.
    zbar::Image image(static_cast<unsigned>(width), static_cast<unsigned>(height), "Y800",
                      grey.data(), grey.size());
    scanner.scan(image);
    std::vector<std::string> found;
    for (auto s = image.symbol_begin(); s != image.symbol_end(); ++s) {
        found.push_back(s->get_data());
    }
    // The image works on the caller's bytes, not its own. It lets go of them here, once the texts
    // are copied into strings.
    image.set_data(nullptr, 0);
    return found;
}

/// The picture of a module matrix (`dark(x, y)` over side × side), with a quiet zone.
template <class Dark>
std::vector<std::string> read_modules(int side, Dark dark) {
    // The callback is asked only about modules inside the code, 0 to side - 1 both ways. The quiet
    // zone is added here, because a reader needs a light border to find the code's edge.
    const int quiet = class_mode::kQuietModules;
    const int px = (side + 2 * quiet) * kScale;
    // Everything starts light, so only dark modules are painted. With a side of 25 and a quiet
    // zone of 4, the picture would be (25 + 8) * 4 = 132 pixels across.
    std::vector<unsigned char> grey(static_cast<std::size_t>(px * px), 255);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (!dark(x, y)) {
                continue;
            }
            for (int dy = 0; dy < kScale; ++dy) {
                for (int dx = 0; dx < kScale; ++dx) {
                    // The pixel's row times the width, plus its column. With a quiet zone of 4,
                    // module (0, 0) covers rows and columns 16 to 19.
                    grey[static_cast<std::size_t>(((y + quiet) * kScale + dy) * px + (x + quiet) * kScale + dx)] = 0;
                }
            }
        }
    }
    return read_codes(grey, px, px);
}

// One reader judges both drawings, so a failure in the second part alone points to the half blocks
// and not to the matrix.
TEST(ClassQr, ReadsBackAsTheAddressFromTheMatrixAndFromTheTerminalsHalfBlocks) {
    const struct {
        const char* name;
        const char* address;
    } rows[] = {
        {"loopback", "http://127.0.0.1:8765/"},
        {"a home network", "http://192.168.100.200:8765/"},
        {"a ten network, port of five digits", "http://10.20.30.40:54321/"},
        {"link-local IPv6", "http://[fe80::1c2b:3aff:fe4d:5e6f]:8765/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QrMatrix qr = class_mode::qr_matrix(row.address);
        // Stops here on an empty matrix, before the lambdas below ask it for modules.
        ASSERT_FALSE(qr.empty());
        // Comparing with a vector of one text also fails when the reader finds the code twice or
        // finds a second one.
        EXPECT_EQ(read_modules(qr.size, [&](int x, int y) { return qr.at(x, y); }),
                  std::vector<std::string>{row.address});

        // The terminal's cells back into modules: ▀ the top one dark, ▄ the bottom one, █ both.
        terminal::Grid grid(terminal::qr_columns(qr) + 2, terminal::qr_rows(qr) + 1);
        // Drawn one cell in from the corner, on a grid with room for it, so a mix-up between the
        // offset and the code's own origin shows.
        terminal::draw_qr(grid, 1, 1, qr);
        const int quiet = class_mode::kQuietModules;
        // One cell holds two modules, one above the other. If y + quiet is 5, the module is in the
        // third cell row of the drawing (5 / 2 = 2) and is its bottom half, so ▄ or █ makes it
        // dark. Another glyph, a space included, counts as light.
        const auto drawn_dark = [&](int x, int y) {
            const std::string& g = grid.at(1 + quiet + x, 1 + (y + quiet) / 2).glyph;
            const bool top = (y + quiet) % 2 == 0;
            return g == "█" || g == (top ? "▀" : "▄");
        };
        EXPECT_EQ(read_modules(qr.size, drawn_dark), std::vector<std::string>{row.address});
        // Dark on light whatever the terminal's own colours.
        EXPECT_EQ(grid.at(1, 1).style.fg, terminal::Colour::Black);
        EXPECT_EQ(grid.at(1, 1).style.bg, terminal::Colour::White);
    }
    EXPECT_TRUE(class_mode::qr_matrix("").empty());
    EXPECT_TRUE(class_mode::qr_matrix(std::string(8000, 'a')).empty()) << "too long for any code";
}

TEST(ClassNames, AreShownAsTextWhateverBytesTheyHold) {
    // A character that must not be shown becomes one U+FFFD however many bytes it takes: U+0085 is
    // two bytes and gives one. Bytes that form no character give one each, so the cut sequence
    // \xe2\x82 gives two. The literal after \xff is split because the b would otherwise be read as
    // another hex digit of the escape.
    const struct {
        const char* name;
        std::string given, shown;
    } rows[] = {
        {"plain", "Ana", "Ana"},
        {"accents and emoji kept", "Zoë 😀", "Zoë 😀"},
        {"a terminal's escape", "\x1b[2J\x1b]0;x\x07", "\uFFFD[2J\uFFFD]0;x\uFFFD"},
        {"a C1 control in UTF-8", "a\u0085b", "a\uFFFDb"},
        {"text turned right to left", "\u202Egnp.exe", "\uFFFDgnp.exe"},
        {"a zero-width space", "A\u200Bna", "A\uFFFDna"},
        {"a tag character", "x\U000E0041", "x\uFFFD"},
        {"a byte that is not UTF-8", "a\xff" "b", "a\uFFFDb"},
        {"an overlong slash", "a\xc0\xaf", "a\uFFFD\uFFFD"},
        {"a cut sequence", "ab\xe2\x82", "ab\uFFFD\uFFFD"},
        {"empty", "", "?"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(class_mode::shown_name(row.given), row.shown);
    }
}

// The base of the other views. Its last name holds a raw terminal escape, so the snapshots built
// on it carry a hostile name as well as plain ones.
ClassView lobby_view() {
    ClassView v;
    v.phase = Phase::Lobby;
    v.join_address = "http://192.168.1.20:8765/";
    v.room_code = "4821";
    v.names = {"Ana", "Bo", "Ana 2", "\x1b[31mRed"};
    return v;
}

ClassView tally_view() {
    ClassView v = lobby_view();
    v.phase = Phase::Tally;
    v.question = 3;
    // Keys count from 1 and the counts from 0: the class's key 3 is counts[2], which has two of
    // the four answers, and the right key 1 is counts[0], which has one.
    v.counts = {1, 0, 2, 1, 0};
    v.class_key = 3;
    v.right_key = 1;
    // Six pupils, one more than the list shows, with streaks of 3, 2, 1 and 0 to cover both sides
    // of the streak rule.
    v.top = {{"Ana", 1812, 3}, {"Bo", 950, 1}, {"Ana 2", 900, 2}, {"Cy", 400, 0}, {"Dee", 10, 0},
             {"Eve", 5, 0}};
    return v;
}

TEST(ClassBigScreen, SaysWhatEachPhaseNeeds) {
    const class_mode::BigScreen tally = class_mode::big_screen(tally_view());
    EXPECT_EQ(tally.title, "Question 3: the class chose 3");
    ASSERT_EQ(tally.bars.size(), 5u);
    // A share is measured against the longest bar, not against the number of answers: 1 of 2 is
    // 0.5 and 2 of 2 is 1. Out of the four answers they would be 0.25 and 0.5.
    EXPECT_FLOAT_EQ(tally.bars[0].share, 0.5f);
    EXPECT_FLOAT_EQ(tally.bars[2].share, 1.0f);
    EXPECT_TRUE(tally.bars[0].right && !tally.bars[0].chosen);
    EXPECT_TRUE(tally.bars[2].chosen && !tally.bars[2].right);
    EXPECT_EQ(tally.list.size(), 5u) << "the top five of six";
    EXPECT_EQ(tally.list[0], "1. Ana 1812 · 3 in a row");
    EXPECT_EQ(tally.list[1], "2. Bo 950") << "a streak of one is no streak";

    ClassView nobody = tally_view();
    // With no answers the longest bar is 0 as well, so a plain division would be 0 / 0. Key 0
    // means that nothing was chosen.
    nobody.counts = {};
    nobody.class_key = 0;
    const class_mode::BigScreen none = class_mode::big_screen(nobody);
    EXPECT_EQ(none.title, "Question 3: the class chose none");
    for (const auto& bar : none.bars) {
        EXPECT_EQ(bar.share, 0.0f) << "no share of nothing";
    }

    ClassView two = tally_view();
    two.phase = Phase::Podium;
    two.top = {{"Ana", 3000, 0}, {"Bo", 100, 0}};
    two.table = two.top;
    const class_mode::BigScreen podium = class_mode::big_screen(two);
    ASSERT_EQ(podium.podium.size(), 2u) << "a class of two has two places";
    EXPECT_EQ(podium.podium[1].name, "Bo");

    ClassView q = lobby_view();
    q.phase = Phase::Question;
    q.question = 2;
    // 11.2 would give 11 if cut or rounded to the nearest, so the expected 12 proves it is rounded
    // up.
    q.seconds_left = 11.2;
    q.answered = 3;
    const class_mode::BigScreen question = class_mode::big_screen(q);
    EXPECT_EQ(question.lines[0], "12 s left") << "the countdown rounds up: 0 only when time is up";
    // The 4 is the number of names in the lobby view.
    EXPECT_EQ(question.lines[1], "3 of 4 answered");
}

// --- snapshots

std::string read_text(const std::filesystem::path& p) {
    // Binary mode keeps the bytes as they are. A file that does not exist reads as empty text, so
    // a new snapshot fails until it is accepted.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void expect_snapshot(const std::string& name, const terminal::Grid& grid) {
    const auto kept = std::filesystem::path(QUILLON_SNAPSHOT_DIR) / (name + ".txt");
    const auto actual = std::filesystem::path(QUILLON_SNAPSHOT_ACTUAL_DIR) / (name + ".txt");
    const std::string text = grid.text();
    // GTEST_SKIP returns from this helper only and marks the test as skipped, so a run that
    // accepts screens does not look like one that compared them. Callers should have nothing left
    // to do after this call.
    if (const char* accept = std::getenv("QUILLON_ACCEPT_SNAPSHOTS"); accept && *accept == '1') {
        std::ofstream(kept, std::ios::binary) << text;
        GTEST_SKIP() << "accepted the screen as " << kept;
    }
    if (read_text(kept) == text) {
        return;
    }
    // The new text goes to a directory of its own and the kept file is left alone, so running the
    // test again fails again until somebody copies it over.
    std::filesystem::create_directories(actual.parent_path());
    std::ofstream(actual, std::ios::binary) << text;
    ADD_FAILURE() << "the " << name << " screen differs from " << kept << ". It now reads:\n"
                  << text << "\nIt is written to " << actual << "; if the change is meant: cp "
                  << actual << ' ' << kept;
}

/// The classroom's grid as the big screen finds it: a row of letters on every line.
terminal::Grid classroom(int cols, int rows) {
    // The dots show in a snapshot which cells the screen left untouched. On a blank grid, a cell
    // that was cleared and one never drawn would look alike.
    terminal::Grid g(cols, rows);
    for (int y = 0; y < rows; ++y) {
        g.write(0, y, std::string(static_cast<std::size_t>(cols), '.'), {});
    }
    return g;
}

// The name serves three times: as the test's suffix, as the snapshot's file name and in failure
// messages. The default size applies when a case gives only a name and a view.
struct PhaseCase {
    const char* name;
    ClassView view;
    int cols = 110, rows = 32;
};

// GoogleTest finds this through the argument's namespace. Without it, a failure would print the
// struct as raw bytes.
void PrintTo(const PhaseCase& c, std::ostream* out) { *out << c.name; }

class ClassScreenSnapshot : public testing::TestWithParam<PhaseCase> {};

TEST_P(ClassScreenSnapshot, MatchesTheKeptText) {
    const PhaseCase& c = GetParam();
    class_mode::QrCache qr;
    terminal::Grid g = classroom(c.cols, c.rows);
    terminal::draw_class_screen(g, c.view, qr.of(c.view.join_address), true);
    // This check comes before the snapshot, and ASSERT leaves the test, so a screen with an escape
    // in it cannot be accepted as the kept text.
    for (const auto& row : g.cells()) {
        for (const terminal::Cell& cell : row) {
            ASSERT_EQ(cell.glyph.find('\x1b'), std::string::npos) << "a name's escape reached the screen";
        }
    }
    expect_snapshot(std::string("class_") + c.name, g);
}

PhaseCase question_case() {
    PhaseCase c{"question", lobby_view()};
    c.view.phase = Phase::Question;
    c.view.question = 3;
    c.view.seconds_left = 14.5;
    c.view.answered = 2;
    return c;
}

PhaseCase podium_case() {
    PhaseCase c{"podium", tally_view()};
    c.view.phase = Phase::Podium;
    c.view.top = {{"Ana", 5400, 4}, {"Bo", 3000, 0}, {"Ana 2", 2400, 1}};
    c.view.table = c.view.top;
    // Added after top was copied into table, so the podium keeps three pupils while the table has
    // a fourth, whose name holds an escape.
    c.view.table.push_back({"\x1b[31mRed", 12, 0});
    return c;
}

// 44 names, the lobby's four and forty more, on a screen of 24 rows: one to a line they cannot
// fit.
PhaseCase crowded_lobby() {
    PhaseCase c{"lobby_crowded_80x24", lobby_view(), 80, 24};
    for (int i = 0; i < 40; ++i) {
        c.view.names.push_back("Pupil " + std::to_string(i + 1));
    }
    return c;
}

// GoogleTest wants these names unique and made of letters, digits and underscores, so a new case's
// name must keep to that.
INSTANTIATE_TEST_SUITE_P(Phases, ClassScreenSnapshot,
                         testing::Values(PhaseCase{"lobby", lobby_view()}, crowded_lobby(),
                                         question_case(), PhaseCase{"tally", tally_view()},
                                         podium_case()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ClassTeachOffer, SaysWhyAClassCannotStartInFullOrCutToTheScreen) {
    terminal::Grid wide = classroom(110, 32);
    terminal::draw_teach_offer(wide, "", true);
    // 87 dots, the 21 columns of the button and 2 dots fill the 110: the button sits two columns
    // from the right edge.
    EXPECT_EQ(wide.row_text(2), std::string(87, '.') + "[ Teach a class (t) ]..");
    EXPECT_EQ(wide.row_text(3), std::string(110, '.')) << "no notice until a press fails";

    const std::string why = "No private network address: join the room's Wi-Fi, then press t again";
    terminal::draw_teach_offer(wide, why, true);
    EXPECT_NE(wide.row_text(3).find(why), std::string::npos);
    terminal::Grid narrow = classroom(40, 24);
    terminal::draw_teach_offer(narrow, why, false);
    // The notice is 69 characters long, so it fits in 110 columns and must be cut for 40. The
    // width is counted in columns because the ellipsis is three bytes but takes one column.
    EXPECT_EQ(terminal::text_columns(narrow.row_text(3)), 40);
    EXPECT_NE(narrow.row_text(3).find("No private network address"), std::string::npos);
    EXPECT_NE(narrow.row_text(3).find("…"), std::string::npos) << "cut, and says so";
}

} // namespace
