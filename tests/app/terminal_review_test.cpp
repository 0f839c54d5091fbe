// The terminal's layer over the round: after a miss the bubble row comes back with the right
// answer marked until the skip, wherever the fill put it; at the round's end `v` asks the input
// router for the review, which shows the round's seven questions as the watch kept them, and
// Esc (Back) takes them away again, the game's keys held meanwhile; and the main menu shows the
// record.

#include "app/model/record.hpp"
#include "app/model/record_store.hpp"
#include "app/model/round_review.hpp"
#include "app/terminal/controls.hpp"
#include "app/terminal/screen_model.hpp"
#include "tests/app/terminal_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

using terminal::Grid;
using terminal::Key;
using terminal_test::Played;
using terminal_test::shows;

/// The screen as `model` has the frame.
Grid screen(const Played& p, const app::FrameModel& model) {
    return terminal::render(model, p.captions, {100, 30, true, std::nullopt, false});
}

/// The subjects of the journal's button presses from `mark` on.
std::vector<std::string> presses_since(const Played& p, std::size_t mark) {
    std::vector<std::string> out;
    const auto& e = p.journal.effects();
    for (std::size_t k = mark; k < e.size(); ++k) {
        if (e[k].kind == platform::EffectKind::ButtonPressed) {
            out.push_back(e[k].subject);
        }
    }
    return out;
}

/// The row of the grid that shows `text`, or -1.
int row_of(const Grid& g, std::string_view text) {
    for (int y = 0; y < g.rows(); ++y) {
        if (g.row_text(y).find(text) != std::string::npos) {
            return y;
        }
    }
    return -1;
}

TEST(TerminalHint, AMissMarksTheTaggedBubbleInTheRowUntilTheSkip) {
    std::set<int> places; // where the right answer fell, over the seeds
    for (const std::uint64_t seed : {7u, 11u, 23u, 42u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Played p(seed);
        p.choose_math();
        p.reveal(1);
        // The bubble tagged right, by its key, read before the tap hides them.
        const platform::GameObject& right = p.bubble(1, true);
        const app::ModelBubble* tagged = p.model().bubble_of(right.id());
        ASSERT_NE(tagged, nullptr);
        const int place = tagged->key;
        const std::string answer = tagged->answer;
        places.insert(place);
        p.run_for(0.5);
        p.engine.tap(p.bubble(1, false));
        p.tick();
        p.run_for(0.5);

        const Grid hinted = p.screen(100, 30);
        const std::string mark = "[" + std::to_string(place) + "✓] " + answer;
        EXPECT_TRUE(shows(hinted, mark)) << hinted.text();
        int ticks = 0;
        for (int y = 0; y < hinted.rows(); ++y) {
            for (int x = 0; x < hinted.cols(); ++x) {
                ticks += hinted.at(x, y).glyph == "✓" ? 1 : 0;
            }
        }
        EXPECT_EQ(ticks, 1) << "the ✓ is on one bubble only";
        EXPECT_TRUE(shows(hinted, "✗]")) << "the tapped bubble is marked too";
        // The right one stands out in green, the rest are dimmed.
        const int y = row_of(hinted, mark);
        ASSERT_GE(y, 0);
        bool green = false;
        for (int cx = 0; cx < hinted.cols(); ++cx) {
            if (hinted.at(cx, y).glyph == "✓") {
                green = hinted.at(cx, y).style.fg == terminal::Colour::Green;
            }
        }
        EXPECT_TRUE(green);

        // Without the watch's hint (hints off) the row stays empty, as the game leaves it.
        app::RoundWatch quiet(p.engine, {.hints = false});
        const app::FrameModelBuilder without_hints(p.engine, &quiet);
        EXPECT_FALSE(shows(screen(p, without_hints.model()), "✓]"));

        p.press("SkipButton");
        p.tick();
        EXPECT_FALSE(shows(p.screen(100, 30), "✓]")) << "the mark goes at the skip";
    }
    EXPECT_GE(places.size(), 2u) << "the seeds should put the right answer in different places";
}

TEST(TerminalReview, VShowsTheRoundsRowsAtTheEndAndEscGivesTheEndPanelBack) {
    using Result = app::InputRouter::Result;
    Played p;
    p.choose_math();
    // Before the end there is nothing to go over: the router drops the ask.
    p.key(Key::of(U'v'));
    EXPECT_EQ(p.last_result, Result::Dropped);
    EXPECT_FALSE(p.model().moments.review_open);
    p.play({true, false, true, true, false, true, true});
    p.run_until([&] { return p.model().moments.end_panel; }, "the end panel");
    ASSERT_TRUE(p.model().moments.review_offered);
    EXPECT_TRUE(shows(p.screen(100, 30), "v review"));

    p.key(Key::of(U'v'));
    ASSERT_TRUE(p.model().moments.review_open);
    const Grid g = p.screen(100, 30);
    const app::RoundReview& round = *p.watch.last_round();
    EXPECT_TRUE(shows(g, "Round review · Math · 5 of 7 right · won")) << g.text();
    ASSERT_EQ(round.rows.size(), 7u);
    int last_row = -1;
    for (const app::ReviewRow& row : round.rows) {
        SCOPED_TRACE(row.question);
        const int y = row_of(g, row.question);
        ASSERT_GE(y, 0) << g.text();
        EXPECT_GT(y, last_row) << "rows in question order";
        last_row = y;
        const std::string line = g.row_text(y);
        EXPECT_NE(line.find(std::to_string(row.number) + (row.correct ? " ✓" : " ✗")),
                  std::string::npos) << line;
        EXPECT_NE(line.find(row.given), std::string::npos) << line;
        EXPECT_NE(line.find(row.right), std::string::npos) << line;
        char time[32];
        std::snprintf(time, sizeof time, "%.1f s", row.seconds);
        EXPECT_NE(line.find(time), std::string::npos) << line;
    }
    EXPECT_TRUE(shows(g, "Esc back to the end panel"));
    EXPECT_FALSE(shows(g, "v review")) << "the keys line says how back, not how in";

    // While it is up the game's keys are held: Enter, the restart and rewards hotkeys, Tab and
    // the number keys reach nothing behind it; q still asks about quitting.
    const std::size_t mark = p.journal.effects().size();
    for (const Key k : {Key::of(Key::Kind::Enter), Key::of(U'R'), Key::of(U'w'),
                        Key::of(Key::Kind::Tab), Key::of(U'1')}) {
        p.key(k);
        p.tick();
    }
    EXPECT_TRUE(presses_since(p, mark).empty());
    EXPECT_TRUE(p.model().moments.review_open);
    p.key(Key::of(U'q'));
    EXPECT_TRUE(p.keys.asking_to_quit());
    p.key(Key::of(U'n'));

    p.key(Key::of(Key::Kind::Escape));
    EXPECT_EQ(p.last_result, Result::Taken);
    EXPECT_FALSE(p.model().moments.review_open);
    EXPECT_TRUE(presses_since(p, mark).empty()) << "Esc closed the review, it did not pause";
    const Grid back = p.screen(100, 30);
    EXPECT_FALSE(shows(back, "Round review"));
    EXPECT_TRUE(shows(back, "v review"));

    // Leaving the end panel closes a review left open.
    p.key(Key::of(U'v'));
    ASSERT_TRUE(p.model().moments.review_open);
    p.press("WinRestart");
    p.run_until([&] { return !p.model().moments.end_panel; }, "the classroom again");
    EXPECT_FALSE(p.model().moments.review_open);
    EXPECT_FALSE(shows(p.screen(100, 30), "Round review"));
}

TEST(TerminalRecord, TheMainMenuShowsOneLinePerQuiz) {
    Played p;
    app::MemoryRecordStore record;
    app::keep_records(p.watch, record);
    p.choose_math();
    p.play({true, true, true, true, true, true, true});
    p.run_until([&] { return p.model().moments.end_panel; }, "the end panel");
    const std::vector<std::string> lines = app::menu_lines(record.record());
    ASSERT_EQ(lines.size(), 3u);
    p.engine.load_scene(scenes::kClassroom);
    p.tick();
    const Grid menu = p.screen(100, 30, true, &lines);
    for (const std::string& line : lines) {
        EXPECT_TRUE(shows(menu, line)) << menu.text();
    }
    EXPECT_TRUE(shows(menu, "Math: 1 played, 1 won, best 7/7")) << menu.text();
    EXPECT_TRUE(shows(menu, "Capitals: not played yet"));
}

} // namespace
