// The window's layer over the round, without a window: after a real miss the strip of the
// question's answers outlines and ticks the bubble tagged right, wherever the fill put it; the
// review's rows carry what the round watch kept; the Review button shows only at the end, the
// review toggle opens and closes as the keys say; and the main menu gets the record's lines.

#include "window_fixture.hpp"

#include "app/model/record.hpp"
#include "app/model/round_review.hpp"
#include "app/window/round_layer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using window::LayerBox;
using window_test::Classroom;

std::vector<const LayerBox*> with_role(const std::vector<LayerBox>& boxes, const std::string& role) {
    std::vector<const LayerBox*> out;
    for (const LayerBox& b : boxes) {
        if (b.role == role) {
            out.push_back(&b);
        }
    }
    return out;
}

const LayerBox* text_of(const std::vector<LayerBox>& boxes, const std::string& role) {
    for (const LayerBox& b : boxes) {
        if (b.role == role && b.kind == LayerBox::Kind::Text) {
            return &b;
        }
    }
    return nullptr;
}

/// The bubble tagged right of the question on show, by its place in its group.
int tagged_place(Classroom& room, int question) {
    const app::StageGroup* group = room.staged().group(question);
    for (const app::StageBubble& b : group->bubbles) {
        if (b.object.get()->tag() == scenes::tags::kRightAnswer) {
            return b.number;
        }
    }
    return 0;
}

TEST(WindowRoundLayer, AfterAMissTheTaggedBubblesCardIsOutlinedAndTicked) {
    std::set<int> places;
    for (const std::uint64_t seed : {7u, 11u, 23u, 42u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Classroom room(seed);
        app::RoundWatch watch(room.engine);
        room.to_first_question();
        const int place = tagged_place(room, 1);
        ASSERT_GE(place, 1);
        places.insert(place);
        const std::string answer = room.staged().bubble(1, place)->answer_text();
        const int wrong = place == 1 ? 2 : 1;
        room.engine.tap(*room.staged().bubble(1, wrong)->object.get());
        room.tick();
        ASSERT_TRUE(watch.hinted_bubble());
        const app::Hint hint = *watch.hinted_bubble();

        const auto boxes = window::round_layer({.hint = &hint}, room.viewport);
        // One outline only, round the right card, in green, with the tick and the answer.
        std::vector<const LayerBox*> outlines;
        for (const LayerBox& b : boxes) {
            if (b.kind == LayerBox::Kind::Outline) {
                outlines.push_back(&b);
            }
        }
        ASSERT_EQ(outlines.size(), 1u);
        EXPECT_EQ(outlines[0]->role, "hint " + std::to_string(place) + " right");
        EXPECT_EQ(outlines[0]->color.g, 170);
        const LayerBox* tick = text_of(boxes, "hint " + std::to_string(place) + " tick");
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->text, "✓");
        EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](const LayerBox& b) { return b.text == "✓"; }), 1);
        const LayerBox* card = text_of(boxes, "hint " + std::to_string(place));
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->text, answer);
        // The cards stand in the bubbles' order, left to right, the tapped one crossed.
        const LayerBox* first = text_of(boxes, "hint 1");
        const LayerBox* last = text_of(boxes, "hint 5");
        ASSERT_TRUE(first != nullptr && last != nullptr);
        EXPECT_LT(first->rect.x, last->rect.x);
        EXPECT_NE(text_of(boxes, "hint " + std::to_string(wrong) + " cross"), nullptr);
        // Inside the picture.
        for (const LayerBox& b : boxes) {
            EXPECT_GE(b.rect.x, room.viewport.x - 4);
            EXPECT_LE(b.rect.x + b.rect.width, room.viewport.x + room.viewport.width + 4);
        }

        // The skip takes the mark away.
        room.click("SkipButton");
        EXPECT_FALSE(watch.hinted_bubble());
    }
    EXPECT_GE(places.size(), 2u) << "the seeds should put the right answer in different places";
}

TEST(WindowRoundLayer, TheReviewShowsTheWatchsRowsAndTheButtonOnlyAtTheEnd) {
    Classroom room;
    app::RoundWatch watch(room.engine);
    room.to_first_question();
    // Nothing to go over yet: no round to offer.
    EXPECT_FALSE(watch.last_round() != nullptr && room.staged().end_panel_up());
    const std::vector<bool> right{false, true, true, true, true, true, false};
    for (std::size_t k = 0; k < right.size(); ++k) {
        const int q = static_cast<int>(k) + 1;
        if (q > 1) {
            room.click("Go " + std::to_string(q));
            room.run_until([&] { return room.shown("Bubbles " + std::to_string(q)); }, "bubbles");
        }
        room.run_for(0.4);
        const int place = tagged_place(room, q);
        room.engine.tap(*room.staged().bubble(q, right[k] ? place : (place % 5) + 1)->object.get());
        room.tick();
        if (q < 7) {
            room.click("SkipButton");
        }
    }
    room.run_until([&] { return room.staged().end_panel_up(); }, "the end panel");
    const bool offered = watch.last_round() != nullptr && room.staged().end_panel_up();
    ASSERT_TRUE(offered);
    // The last miss's strip goes when the round ends: it sat under the end panel's buttons.
    app::Hint last_miss;
    last_miss.question = 7;
    last_miss.bubble = 2;
    last_miss.tapped = 4;
    last_miss.row = {"1", "2", "3", "4", "5"};
    const auto at_end = window::round_layer({.hint = &last_miss, .review_offered = offered}, room.viewport);
    EXPECT_EQ(text_of(at_end, "hint caption"), nullptr);
    EXPECT_EQ(text_of(window::round_layer({.hint = &last_miss}, room.viewport), "hint caption")
                  ->text,
              "The right answer");
    const LayerBox* button = text_of(at_end, "review button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text, "Review") << "no key is named before a keyboard is used";
    EXPECT_EQ(text_of(window::round_layer({.review_offered = offered, .keys_shown = true},
                                          room.viewport),
                      "review button")
                  ->text,
              "Review (v)");
    EXPECT_EQ(text_of(window::round_layer({.review_offered = offered, .keys_shown = true, .pad = true},
                                          room.viewport),
                      "review button")
                  ->text,
              "Review (Y)")
        << "a pad's player is told its button";
    // The button is the one the window hit-tests, and clear of the end panel's own buttons.
    const window::PixelRect hit = window::review_button_rect(room.viewport);
    EXPECT_TRUE(hit.contains(button->rect.centre()));
    for (const auto& item : room.ui()) {
        if (item.kind == window::UiKind::Button) {
            EXPECT_FALSE(item.rect.contains(hit.centre())) << item.object->name();
        }
    }

    const app::RoundReview& round = *watch.last_round();
    const auto boxes = window::round_layer({.review = &round}, room.viewport);
    EXPECT_EQ(text_of(boxes, "review title")->text, "Round review · Math · 5 of 7 right · won");
    EXPECT_EQ(text_of(boxes, "review button"), nullptr) << "the button goes under the review";
    ASSERT_EQ(round.rows.size(), 7u);
    float last_y = -1;
    for (const app::ReviewRow& row : round.rows) {
        const std::string role = "review row " + std::to_string(row.number);
        SCOPED_TRACE(role);
        ASSERT_NE(text_of(boxes, role + " question"), nullptr);
        EXPECT_EQ(text_of(boxes, role + " question")->text, row.question);
        EXPECT_EQ(text_of(boxes, role + " given")->text, "Your answer: " + row.given);
        EXPECT_EQ(text_of(boxes, role + " right")->text, "Right answer: " + row.right);
        EXPECT_EQ(text_of(boxes, role + " mark")->text, row.correct ? "✓" : "✗");
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", row.seconds);
        EXPECT_EQ(text_of(boxes, role + " time")->text, seconds);
        const float y = text_of(boxes, role + " question")->rect.y;
        EXPECT_GT(y, last_y) << "rows go down in question order";
        last_y = y;
    }
    EXPECT_EQ(round.rows[0].correct, false);
    EXPECT_EQ(round.rows[1].correct, true);
    // The sheet covers the whole picture: nothing of the end panel can be clicked through it.
    const LayerBox* shade = with_role(boxes, "review shade").front();
    EXPECT_FLOAT_EQ(shade->rect.width, room.viewport.width);
    EXPECT_FLOAT_EQ(shade->rect.height, room.viewport.height);
    // Opening and closing it, and its closing when the end panel goes, are the input router's
    // (RouterPrecedence tests).
}

TEST(WindowRoundLayer, TheMainMenuShowsTheRecordOneLinePerQuiz) {
    Classroom room;
    app::Record record = app::empty_record();
    app::RoundReview round{"capitals", {}};
    for (int n = 1; n <= 7; ++n) {
        round.rows.push_back({n, "Q" + std::to_string(n), "a", "a", true, 1.0});
    }
    app::add_round(record, round);
    const std::vector<std::string> lines = app::menu_lines(record);
    const auto boxes = window::round_layer({.record = &lines}, room.viewport);
    const auto shown = with_role(boxes, "record");
    ASSERT_EQ(shown.size(), 3u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(shown[k]->text, lines[k]);
    }
    EXPECT_EQ(shown[1]->text.rfind("Capitals: 1 played, 1 won", 0), 0u) << shown[1]->text;
    // Under the menu's buttons, not on them.
    for (const auto& item : room.ui()) {
        if (item.kind == window::UiKind::Button) {
            for (const LayerBox* line : shown) {
                EXPECT_FALSE(item.rect.contains(line->rect.centre())) << item.object->name();
            }
        }
    }
}

} // namespace

namespace {

/// A round of seven rows, as the watch keeps one.
app::RoundReview seven_rows() {
    app::RoundReview round{"math", {}};
    for (int n = 1; n <= 7; ++n) {
        round.rows.push_back({n, "What is " + std::to_string(n) + " + 7?", "9", "9", n != 3, 2.5});
    }
    return round;
}

} // namespace

TEST(WindowRoundLayer, TheReviewClosesOnItsCloseAndOnATapOutsideItsSheetAndNamesEscOnlyForAKeyboard) {
    const app::RoundReview round = seven_rows();
    struct Case {
        const char* name;
        int width, height;
    };
    for (const Case& c : {Case{"phone sideways", 844, 390}, Case{"small phone", 640, 360},
                          Case{"upright phone", 540, 960}, Case{"desktop", 1920, 1080}}) {
        SCOPED_TRACE(c.name);
        const window::Viewport v =
            window::letterbox(c.width, c.height, window::picture_aspect(c.width, c.height));
        const platform::UiPixels pixels{v.width, v.height};
        const auto boxes = window::round_layer({.review = &round, .pixels = pixels}, v);
        const LayerBox* close = text_of(boxes, "review close");
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->text, "Close");
        // The Close drawn is the Close hit, a fingertip each way, on the sheet.
        const window::PixelRect hit = window::review_close_rect(v, pixels);
        EXPECT_FLOAT_EQ(close->rect.x, hit.x);
        EXPECT_FLOAT_EQ(close->rect.width, hit.width);
        EXPECT_GE(std::min(hit.width, hit.height) + 0.01f, platform::kMinTouchPixels);
        const window::PixelRect sheet = window::review_sheet_rect(v);
        EXPECT_TRUE(sheet.contains({hit.x, hit.y}) &&
                    sheet.contains({hit.x + hit.width - 1, hit.y + hit.height - 1}));
        // Its very edge closes; the sheet's rows do not; the shade around the sheet does.
        EXPECT_TRUE(window::closes_review({hit.x + 0.5f, hit.y + 0.5f}, v, pixels));
        EXPECT_TRUE(window::closes_review({hit.x + hit.width - 0.5f, hit.y + hit.height - 0.5f}, v,
                                          pixels));
        EXPECT_FALSE(window::closes_review(text_of(boxes, "review row 3 question")->rect.centre(),
                                           v, pixels));
        EXPECT_FALSE(window::closes_review(sheet.centre(), v, pixels));
        EXPECT_TRUE(window::closes_review({v.x + 2, v.y + 2}, v, pixels));
        EXPECT_TRUE(window::closes_review({v.x + v.width - 2, v.y + v.height / 2}, v, pixels));
        // Nor does it lie over the last row or the line beside it.
        const window::PixelRect last = text_of(boxes, "review row 7 time")->rect;
        EXPECT_GE(hit.y + 0.5f, last.y + last.height);
        const window::PixelRect back = text_of(boxes, "review back")->rect;
        EXPECT_LE(back.x + back.width, hit.x + 0.5f);

        // The way back names Esc only once a keyboard has been used.
        EXPECT_EQ(text_of(boxes, "review back")->text.find("Esc"), std::string::npos);
        const auto keyed = window::round_layer({.review = &round, .pixels = pixels, .keys_shown = true}, v);
        EXPECT_EQ(text_of(keyed, "review back")->text, "Esc back to the end panel");
        const auto padded =
            window::round_layer({.review = &round, .pixels = pixels, .keys_shown = true, .pad = true}, v);
        EXPECT_EQ(text_of(padded, "review back")->text, "B back to the end panel");
    }
}
