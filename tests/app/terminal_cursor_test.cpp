// Where the terminal's cursor stands, for a screen reader to follow: on the focused button's
// label and the focused bubble's key, on the quit question and the review when they are on top,
// on the newest caption when there is nothing to press or the scare's face covers what was
// focused, and nowhere with captions turned off and nothing to press. Read as a screen reader reads: the text from the cursor to the end of its row.

#include "app/terminal/screen_model.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using terminal::Grid;
using terminal::Key;
using terminal_test::Played;

/// The row from the cursor on, trailing spaces cut; "(none)" without a cursor.
std::string read_at_cursor(const Grid& g) {
    const auto at = g.cursor();
    if (!at) {
        return "(none)";
    }
    std::string out;
    for (int x = at->x; x < g.cols(); ++x) {
        out += g.at(x, at->y).glyph;
    }
    return out.substr(0, out.find_last_not_of(' ') + 1);
}

bool starts_with(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST(TerminalCursor, StandsWhereAScreenReaderShouldRead) {
    Played p;
    struct Step {
        const char* name;
        std::function<void()> play;
        std::string read; ///< what the row reads from the cursor, at its start
    };
    const std::vector<Step> steps{
        {"the focused button on the main menu", [] {}, "Start (s) ]"},
        {"the question's Go button", [&] { p.choose_math(); }, "Go! (g) ]"},
        {"nothing to press in the cinematic: the newest caption",
         [&] {
             p.key(Key::of(Key::Kind::Enter));
             p.run_for(0.5);
         },
         "@caption"},
        {"the leftmost bubble, its key first",
         [&] { p.run_until([&] { return p.shown("Bubbles 1"); }, "the bubbles"); }, "[1] "},
        {"the quit question over the bubbles", [&] { p.key(Key::of(U'q')); },
         "Quit Gremble Quillon Scary School?"},
        {"back on the bubble once it is answered no", [&] { p.key(Key::of(U'n')); }, "[1] "},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.play();
        const Grid g = p.screen(100, 30);
        const std::string read = read_at_cursor(g);
        if (step.read == "@caption") {
            const auto shown = p.captions.shown(p.engine.time());
            ASSERT_FALSE(shown.empty());
            EXPECT_TRUE(starts_with(read, shown.front().text)) << read << "\n" << g.text();
            EXPECT_EQ(g.cursor()->y, 28) << "the captions' row, above the keys";
        } else {
            EXPECT_TRUE(starts_with(read, step.read)) << read << "\n" << g.text();
        }
        ASSERT_TRUE(g.cursor());
        const auto focus = p.keys.focus(p.controls());
        if (focus && !p.keys.asking_to_quit()) {
            // The focus marks stand about the cell the cursor is on, on its row.
            const std::string row = g.row_text(g.cursor()->y);
            EXPECT_NE(row.find("▶"), std::string::npos) << row;
        }
    }
}

TEST(TerminalCursor, IsOnTheReviewWhileItIsOpenAndOnTheScreamUnderTheScaresFace) {
    Played p;
    p.choose_math();
    p.play({true, true, true, true, true, true, true});
    p.run_until([&] { return p.model().moments.review_offered; }, "the end panel");
    p.key(Key::of(U'v'));
    ASSERT_TRUE(p.model().moments.review_open);
    EXPECT_TRUE(starts_with(read_at_cursor(p.screen(100, 30)), "Round review · Math")) << p.screen(100, 30).text();
    p.key(Key::of(Key::Kind::Escape));
    p.press("WinRewards");
    p.press("Character 2 Button");
    p.press("JumpscareButton");
    p.run_for(0.3);
    // The focus is under the face: what is read is what happened.
    const Grid g = p.screen(100, 30);
    EXPECT_TRUE(starts_with(read_at_cursor(g), "♪ SCREAM!")) << read_at_cursor(g) << "\n" << g.text();
    EXPECT_EQ(g.cursor()->y, 28);
}

TEST(TerminalCursor, CaptionsTurnedOffLeaveTheRowEmptyAndTheCursorOff) {
    Played p;
    p.choose_math();
    p.key(Key::of(Key::Kind::Enter)); // Go: nothing to press through the cinematic
    p.run_for(0.5);
    ASSERT_FALSE(p.keys.focus(p.controls()));
    scenes::ChoicesBox box;
    scenes::PlayerChoices off;
    off.captions = scenes::PlayerChoices::Captions::Off;
    box.set(off);
    app::FrameModelBuilder models(p.engine, &p.watch);
    models.set_choices(&box);
    p.tick();
    const Grid g = terminal::render(models.model(), p.captions, {100, 30, true, std::nullopt, false});
    EXPECT_FALSE(g.cursor());
    EXPECT_EQ(g.row_text(28), "") << g.text();
}

} // namespace
