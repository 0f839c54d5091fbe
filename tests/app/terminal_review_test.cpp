// The terminal's layer over the round: after a miss the bubble row comes back with the right
// answer marked until the skip, wherever the fill put it; at the round's end `v` shows the
// round's seven questions as the watch kept them and Esc takes them away again, the game's keys
// held meanwhile; and the main menu shows the record.

#include "app/record.hpp"
#include "app/record_store.hpp"
#include "app/round_review.hpp"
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

/// The screen with the watch's hint, and the review when `review` is set.
Grid screen(const Played& p, const app::RoundWatch& watch, const terminal::ReviewScreen* review,
            const std::vector<std::string>* record = nullptr) {
    terminal::ScreenState s{100, 30, true, std::nullopt, false};
    s.hint = watch.hinted_bubble() ? &*watch.hinted_bubble() : nullptr;
    const bool offered = watch.last_round() != nullptr && p.stage().end_panel_up();
    if (review != nullptr && review->open()) {
        s.review = watch.last_round();
    }
    s.review_offered = offered && (review == nullptr || !review->open());
    s.record = record;
    return terminal::render(p.engine, p.stage(), p.captions, s);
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
        app::RoundWatch watch(p.engine);
        p.choose_math();
        p.reveal(1);
        // The bubble tagged right, by its place in the group, read before the tap hides them.
        const platform::GameObject& right = p.bubble(1, true);
        const app::StageBubble* tagged = p.stage().bubble_of(right.id());
        ASSERT_NE(tagged, nullptr);
        const int place = tagged->number;
        const std::string answer = tagged->answer_text();
        places.insert(place);
        p.run_for(0.5);
        p.engine.tap(p.bubble(1, false));
        p.tick();
        p.run_for(0.5);

        const Grid hinted = screen(p, watch, nullptr);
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
        EXPECT_FALSE(shows(screen(p, quiet, nullptr), "✓]"));

        p.press("SkipButton");
        p.tick();
        EXPECT_FALSE(shows(screen(p, watch, nullptr), "✓]")) << "the mark goes at the skip";
    }
    EXPECT_GE(places.size(), 2u) << "the seeds should put the right answer in different places";
}

TEST(TerminalReview, VShowsTheRoundsRowsAtTheEndAndEscGivesTheEndPanelBack) {
    Played p;
    app::RoundWatch watch(p.engine);
    terminal::ReviewScreen review;
    p.choose_math();
    // Before the end there is nothing to go over: v is the game's.
    EXPECT_FALSE(review.handle(Key::of(U'v'), watch.last_round() != nullptr && p.stage().end_panel_up()));
    p.play({true, false, true, true, false, true, true});
    p.run_until([&] { return p.stage().end_panel_up(); }, "the end panel");
    const bool offered = watch.last_round() != nullptr && p.stage().end_panel_up();
    ASSERT_TRUE(offered);
    EXPECT_TRUE(shows(screen(p, watch, &review), "v review"));

    ASSERT_TRUE(review.handle(Key::of(U'v'), offered));
    ASSERT_TRUE(review.open());
    const Grid g = screen(p, watch, &review);
    const app::RoundReview& round = *watch.last_round();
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

    // While it is up the game's keys are held: Enter and the restart hotkey go nowhere, q still
    // asks about quitting.
    EXPECT_TRUE(review.handle(Key::of(Key::Kind::Enter), offered));
    EXPECT_TRUE(review.handle(Key::of(U'r'), offered));
    EXPECT_FALSE(review.handle(Key::of(U'q'), offered));

    EXPECT_TRUE(review.handle(Key::of(Key::Kind::Escape), offered));
    EXPECT_FALSE(review.open());
    const Grid back = screen(p, watch, &review);
    EXPECT_FALSE(shows(back, "Round review"));
    EXPECT_TRUE(shows(back, "v review"));

    // Leaving the end panel closes a review left open.
    review.handle(Key::of(U'v'), offered);
    review.observe(false);
    EXPECT_FALSE(review.open());
}

TEST(TerminalRecord, TheMainMenuShowsOneLinePerQuiz) {
    Played p;
    app::RoundWatch watch(p.engine);
    app::MemoryRecordStore record;
    app::keep_records(watch, record);
    p.choose_math();
    p.play({true, true, true, true, true, true, true});
    p.run_until([&] { return p.stage().end_panel_up(); }, "the end panel");
    const std::vector<std::string> lines = app::menu_lines(record.record());
    ASSERT_EQ(lines.size(), 3u);
    p.engine.load_scene(scenes::kClassroom);
    p.tick();
    const Grid menu = screen(p, watch, nullptr, &lines);
    for (const std::string& line : lines) {
        EXPECT_TRUE(shows(menu, line)) << menu.text();
    }
    EXPECT_TRUE(shows(menu, "Math: 1 played, 1 won, best 7/7")) << menu.text();
    EXPECT_TRUE(shows(menu, "Capitals: not played yet"));
}

} // namespace
