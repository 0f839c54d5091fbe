#include "app/window/round_layer.hpp"

#include <algorithm>
#include <cstdio>

namespace window {

namespace {

using platform::Color;

// Colours of the layer.
constexpr Color kShade{10, 12, 24, 215};       // behind the review
constexpr Color kPanel{250, 248, 240, 255};    // the review's sheet
constexpr Color kInk{35, 35, 55, 255};
constexpr Color kSoftInk{95, 95, 115, 255};
constexpr Color kRight{40, 170, 70, 255};
constexpr Color kWrong{205, 50, 50, 255};
constexpr Color kFadedCard{235, 235, 240, 120};
constexpr Color kFadedInk{60, 60, 80, 150};
constexpr Color kRightCard{225, 250, 225, 250};
constexpr Color kButton{245, 215, 70, 255};
constexpr Color kButtonHover{255, 235, 120, 255};
constexpr Color kRecordInk{250, 250, 255, 235};
constexpr Color kRecordBacking{20, 20, 35, 150}; // so the lines read on the yard and the sky

// Places on the 1000 × 1000 canvas.
constexpr float kHintTop = 640;      // the strip's caption; the cards below it
constexpr float kCardTop = 690;
constexpr float kCardHeight = 100;
constexpr float kCardLeft = 60;
constexpr float kCardWidth = 160;
constexpr float kCardGap = 15;
constexpr platform::UiRect kReviewButton{380, 770, 240, 80}; // under the end panel's buttons, grown or not
constexpr platform::UiRect kReviewSheet{60, 60, 880, 880};
constexpr platform::UiRect kReviewClose{760, 820, 160, 100}; // the sheet's bottom right corner
constexpr float kRecordTop = 755; // under the menu's Share button, above the banner
constexpr float kRecordLine = 45;

// The type scale: each size a share of the picture's smaller side, and its least in the
// player's pixels (CSS px on a page).
constexpr float kTitleShare = 0.07f, kTitleLeast = 20;
constexpr float kButtonShare = 0.05f, kButtonLeast = 16;
constexpr float kBodyShare = 0.036f, kBodyLeast = 13;
constexpr float kCaptionShare = 0.03f, kCaptionLeast = 12;
// The player's text sizes, percent of the scale.
constexpr int kSmallestTextSize = 100, kLargestTextSize = 150;

struct Canvas {
    const Viewport& v;
    PixelRect operator()(float x, float y, float w, float h) const {
        const Point2 a = canvas_to_pixels(v, {x, y});
        const Point2 b = canvas_to_pixels(v, {x + w, y + h});
        return {a.x, a.y, b.x - a.x, b.y - a.y};
    }
    PixelRect operator()(const platform::UiRect& r) const { return (*this)(r.x, r.y, r.width, r.height); }
    /// A button of the layer, grown for a finger as the game's buttons are.
    PixelRect button(const platform::UiRect& r, platform::UiPixels pixels) const {
        return (*this)(platform::touch_rect(r, 1.0f, pixels));
    }
};

void add_fill(std::vector<LayerBox>& out, PixelRect r, Color c, std::string role = {}) {
    out.push_back({LayerBox::Kind::Fill, r, c, {}, 0, false, std::move(role), 0});
}
void add_outline(std::vector<LayerBox>& out, PixelRect r, Color c, float width, std::string role = {}) {
    out.push_back({LayerBox::Kind::Outline, r, c, {}, width, false, std::move(role), 0});
}
void add_text(std::vector<LayerBox>& out, PixelRect r, Color c, std::string text, bool left = false,
              std::string role = {}, float size = 0) {
    out.push_back({LayerBox::Kind::Text, r, c, std::move(text), 0, left, std::move(role), size});
}

// A line break in an answer or question would claim a second row in the fitting of the text, so
// each becomes a space.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}


/// The row of the question's five answers after a miss, left to right as the bubbles stood and
/// numbered with their keys.
void hint_strip(std::vector<LayerBox>& out, const app::Hint& hint, const std::array<int, 5>& order,
                const Canvas& at) {
    add_text(out, at(kCardLeft, kHintTop, 5 * kCardWidth + 4 * kCardGap, 45), kRecordInk,
             "The right answer", false, "hint caption");
    for (std::size_t k = 0; k < hint.row.size(); ++k) {
        const int number = static_cast<int>(k) + 1;
        const float x = kCardLeft + static_cast<float>(k) * (kCardWidth + kCardGap);
        const PixelRect card = at(x, kCardTop, kCardWidth, kCardHeight);
        const std::string role = "hint " + std::to_string(number);
        const int place = order[k];
        const std::string answer = one_line(hint.row[static_cast<std::size_t>(place - 1)]);
        if (place == hint.bubble) {
            add_fill(out, card, kRightCard, role);
            add_outline(out, card, kRight, std::max(3.0f, card.height * 0.06f), role + " right");
            add_text(out, at(x, kCardTop + 2, kCardWidth, 42), kRight, "✓", false, role + " tick");
            add_text(out, at(x + 8, kCardTop + 38, kCardWidth - 16, 55), kInk, answer, false, role);
        } else {
            add_fill(out, card, kFadedCard, role);
            if (place == hint.tapped) {
                add_text(out, at(x, kCardTop + 2, kCardWidth, 42), kWrong, "✗", false,
                         role + " cross");
            }
            add_text(out, at(x + 8, kCardTop + 38, kCardWidth - 16, 55), kFadedInk, answer, false,
                     role);
        }
    }
}

void review_sheet(std::vector<LayerBox>& out, const app::RoundReview& review,
                  const RoundLayerState& state, const Viewport& v, const Canvas& at) {
    const TypeScale type = type_scale(v, state.pixels, state.text_size);
    add_fill(out, {v.x, v.y, v.width, v.height}, kShade, "review shade");
    add_fill(out, at(kReviewSheet), kPanel, "review sheet");
    const PixelRect close = at.button(kReviewClose, state.pixels);
    add_fill(out, close, kButton, "review close");
    add_outline(out, close, kInk, std::max(2.0f, close.height * 0.03f), "review close");
    add_text(out, close, kInk, "Close", false, "review close", type.button);
    add_text(out, at(80, 72, 840, 62), kInk,
             "Round review · " + app::review_title(review) + " · " + std::to_string(review.score()) +
                 " of " + std::to_string(review.rows.size()) + " right · " +
                 (review.won() ? "won" : "game over"),
             false, "review title", type.title);
    // Each question on two lines: its number, mark and question across the sheet, and under the
    // question the player's answer, the right one and the time, so a long question has the
    // sheet's whole width and every row reads at the body size on a phone held sideways.
    struct Column {
        float x, w;
    };
    constexpr Column kNumber{80, 45}, kMark{125, 40}, kQuestion{170, 750}, kGiven{170, 330},
        kRightAnswer{510, 330}, kTime{850, 80};
    constexpr float kFirstRow = 140, kRow = 94, kLine = 46, kTextHeight = 44;
    // A teacher's note takes a line of its own under its row; when the notes would run the rows
    // past the sheet's foot, every line is drawn that much closer.
    const auto noted = std::count_if(review.rows.begin(), review.rows.end(),
                                     [](const app::ReviewRow& r) { return !r.note.empty(); });
    constexpr float kLastRow = 840;
    const float needed = static_cast<float>(review.rows.size()) * kRow + static_cast<float>(noted) * kLine;
    const float squeeze = needed > kLastRow - kFirstRow ? (kLastRow - kFirstRow) / needed : 1.0f;
    float y = kFirstRow;
    for (std::size_t k = 0; k < review.rows.size(); ++k) {
        const app::ReviewRow& row = review.rows[k];
        const std::string role = "review row " + std::to_string(row.number);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f s", row.seconds);
        add_text(out, at(kNumber.x, y, kNumber.w, kTextHeight), kInk, std::to_string(row.number),
                 true, role + " number", type.body);
        add_text(out, at(kMark.x, y, kMark.w, kTextHeight), row.correct ? kRight : kWrong,
                 row.correct ? "✓" : "✗", true, role + " mark", type.body);
        add_text(out, at(kQuestion.x, y, kQuestion.w, kTextHeight), kInk, one_line(row.question),
                 true, role + " question", type.body);
        const float y2 = y + kLine * squeeze;
        add_text(out, at(kGiven.x, y2, kGiven.w, kTextHeight), row.correct ? kSoftInk : kWrong,
                 "Your answer: " + one_line(row.given), true, role + " given", type.body);
        add_text(out, at(kRightAnswer.x, y2, kRightAnswer.w, kTextHeight), kSoftInk,
                 "Right answer: " + one_line(row.right), true, role + " right", type.body);
        add_text(out, at(kTime.x, y2, kTime.w, kTextHeight), kSoftInk, seconds, true,
                 role + " time", type.body);
        y += kRow * squeeze;
        if (!row.note.empty()) {
            add_text(out, at(kQuestion.x, y, kQuestion.w, kTextHeight * squeeze),
                     kSoftInk, one_line(row.note), true, role + " note", type.body);
            y += kLine * squeeze;
        }
    }
    add_text(out, at(80, 850, 660, 60), kSoftInk,
             state.keys_shown ? "Esc back to the end panel" : "Close, or tap outside, to go back",
             true, "review back", type.caption);
}

} // namespace

float text_scale(int text_size) {
    return static_cast<float>(std::clamp(text_size, kSmallestTextSize, kLargestTextSize)) / 100.0f;
}

TypeScale least_type_scale(const Viewport& viewport, platform::UiPixels pixels) {
    const float density = pixels.height > 0 ? viewport.height / pixels.height : 1.0f;
    return {kTitleLeast * density, kButtonLeast * density, kBodyLeast * density,
            kCaptionLeast * density};
}

TypeScale type_scale(const Viewport& viewport, platform::UiPixels pixels, int text_size) {
    // Sizes grow with the picture's smaller side (a phone upright is as narrow as one sideways
    // is low), and never fall below what a player reads at arm's length on a phone; then all
    // of them by the player's text size.
    const float side = std::min(viewport.height, viewport.width * 0.75f);
    const TypeScale least = least_type_scale(viewport, pixels);
    const float k = text_scale(text_size);
    return {k * std::max(side * kTitleShare, least.title), k * std::max(side * kButtonShare, least.button),
            k * std::max(side * kBodyShare, least.body), k * std::max(side * kCaptionShare, least.caption)};
}

PixelRect review_button_rect(const Viewport& viewport, platform::UiPixels pixels) {
    return Canvas{viewport}.button(kReviewButton, pixels);
}

PixelRect review_sheet_rect(const Viewport& viewport) { return Canvas{viewport}(kReviewSheet); }

PixelRect review_close_rect(const Viewport& viewport, platform::UiPixels pixels) {
    return Canvas{viewport}.button(kReviewClose, pixels);
}

bool closes_review(Point2 at, const Viewport& viewport, platform::UiPixels pixels) {
    return review_close_rect(viewport, pixels).contains(at) ||
           !review_sheet_rect(viewport).contains(at);
}

std::vector<LayerBox> round_layer(const RoundLayerState& state, const Viewport& viewport) {
    std::vector<LayerBox> out;
    const Canvas at{viewport};
    if (state.record != nullptr && !state.record->empty()) {
        add_fill(out,
                 at(140, kRecordTop - 5, 720,
                    static_cast<float>(state.record->size()) * kRecordLine + 5),
                 kRecordBacking);
        float y = kRecordTop;
        for (const std::string& line : *state.record) {
            add_text(out, at(150, y, 700, kRecordLine - 8), kRecordInk, line, false, "record");
            y += kRecordLine;
        }
    }
    // At the round's end its panel, its buttons and the review take the screen: the last miss's
    // strip would sit under them, and the review holds every right answer.
    const bool round_over = state.review != nullptr || state.review_offered;
    if (state.hint != nullptr && !round_over) {
        hint_strip(out, *state.hint, state.hint_order, at);
    }
    if (state.review != nullptr) {
        review_sheet(out, *state.review, state, viewport, at);
    } else if (state.review_offered) {
        const PixelRect b = review_button_rect(viewport, state.pixels);
        add_fill(out, b, state.review_hovered ? kButtonHover : kButton, "review button");
        add_outline(out, b, kInk, std::max(2.0f, b.height * 0.03f), "review button");
        add_text(out, b, kInk, state.keys_shown ? "Review (v)" : "Review", false, "review button",
                 type_scale(viewport, state.pixels, state.text_size).button);
    }
    return out;
}

} // namespace window
