// The shrunk question can be read: while its cinematic plays, a question panel sits shrunk at
// the top middle, and in two of the lessons it is the only place the question is written. At
// every window size and shape, its text is drawn at least as large as the smallest button label
// on screen, for every question of the three banks, with the real font and the real fitting.
// And a label that cannot wrap is drawn at the largest size that fits its box; texts made
// before there is a renderer get their textures once there is one. And a sprite's picture is
// drawn with its dark outline.

#include "window_fixture.hpp"

#include "app/model/round_review.hpp"
#include "app/window/round_layer.hpp"
#include "app/window/sdl_draw.hpp"
#include "quiz/countries_quiz.hpp"
#include "quiz/geography_quiz.hpp"
#include "quiz/math_quiz.hpp"
#include "scenes/classroom_scene.hpp"
#include "scenes/player_choices.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using window::UiItem;
using window::UiKind;
using window_test::Classroom;

/// The pixel height `text` is drawn at in `rect`, fitted as the window's labels fit it.
float drawn_size(window::TextCache& cache, std::string_view text, const window::PixelRect& rect,
                 float fill) {
    const window::TextCache::Fit fit = cache.fit(text, rect.width, rect.height, fill);
    const window::TextCache::Entry* e = cache.text(text, fit.size, fit.wrap);
    if (e == nullptr) {
        return 0;
    }
    const float k = std::min({1.0f, rect.width / static_cast<float>(e->width),
                              rect.height / static_cast<float>(e->height)});
    return static_cast<float>(fit.size) * k;
}

struct Size {
    int width, height;
};

TEST(WindowText, TheShrunkQuestionIsDrawnAsLargeAsTheSmallestButtonLabel) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        window::TextCache cache(renderer, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        ASSERT_TRUE(cache.has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";

        // A Capitals round with question 1 shrunk behind its cinematic.
        Classroom room;
        room.click("StartButton");
        room.click("CapitalsButton");
        room.click("Go 1");
        room.run_for(1.0);
        ASSERT_NEAR(platform::world_scale(room.object("Question 1 Panel")),
                    scenes::kQuestionPanelShrunk, 1e-3f);

        std::vector<std::string_view> questions;
        for (auto bank : {&game::MathQuiz::bank_questions, &game::GeographyQuiz::bank_questions,
                          &game::CountriesQuiz::bank_questions}) {
            for (std::string_view q : bank()) {
                questions.push_back(q);
            }
        }
        ASSERT_FALSE(questions.empty());

        // 9:16 to 21:9, from a 240-line window to 16384 pixels a side. (Smaller still, every
        // label is below the font's smallest size and drawn scaled down to its box.)
        for (const Size size : std::initializer_list<Size>{
                 {1280, 720}, {1920, 1080}, {640, 360}, {426, 240}, {720, 1280}, {360, 640},
                 {1080, 1920}, {768, 1024}, {1024, 768}, {800, 800}, {1280, 800}, {1680, 720},
                 {2560, 1080}, {3440, 1440}, {840, 360}, {3840, 2160}, {16384, 9216},
                 {9216, 16384}}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            const window::Viewport viewport = window::letterbox(
                size.width, size.height,
                static_cast<float>(size.width) / static_cast<float>(size.height));
            std::vector<UiItem> ui;
            window::read_ui(room.engine, viewport, ui);
            float bar = 1e9f;
            std::string smallest;
            const UiItem* question = nullptr;
            for (const UiItem& item : ui) {
                if (item.kind == UiKind::Button) {
                    const float s = drawn_size(cache, item.text, item.rect, 0.5f);
                    if (s < bar) {
                        bar = s;
                        smallest = item.text;
                    }
                } else if (item.kind == UiKind::Text && item.object->name() == "Question 1 Text") {
                    question = &item;
                }
            }
            ASSERT_NE(question, nullptr);
            ASSERT_LT(bar, 1e9f) << "no button on screen";
            for (std::string_view q : questions) {
                EXPECT_GE(drawn_size(cache, q, question->rect, 0.6f), bar)
                    << '"' << q << "\" is drawn smaller than the label \"" << smallest << '"';
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
}

TEST(WindowText, TheReviewsRowsComeOutAtOneReadableSizeOnAPhoneHeldSideways) {
    // The review's questions on a phone held sideways: every row at one size, at least this
    // many of the player's pixels, for the longest questions of every bank; at each of the
    // player's text sizes, and never smaller at a larger one.
    constexpr int kLeastReviewText = 12; // pixels
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        window::TextCache cache(renderer, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        ASSERT_TRUE(cache.has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
        std::vector<std::string_view> questions;
        for (auto bank : {&game::MathQuiz::bank_questions, &game::GeographyQuiz::bank_questions,
                          &game::CountriesQuiz::bank_questions}) {
            for (std::string_view q : bank()) {
                questions.push_back(q);
            }
        }
        std::sort(questions.begin(), questions.end(),
                  [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
        app::RoundReview round{"countries", {}};
        for (int n = 1; n <= 7; ++n) {
            // The longest questions, and answers as long as the banks have.
            round.rows.push_back({n, std::string(questions[static_cast<std::size_t>(n - 1)]),
                                  "Bosnia and Herzegovina", "United Kingdom", n % 2 == 0, 12.5});
        }
        for (const Size size : std::initializer_list<Size>{{844, 390}, {1280, 720}, {1920, 1080}}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
            int smaller = 0; // the rows' size at the text size before
            for (const int text_size : scenes::kTextSizes) {
                SCOPED_TRACE("text size " + std::to_string(text_size) + " %");
                const window::Viewport v = window::letterbox(
                    size.width, size.height, window::picture_aspect(size.width, size.height));
                const auto boxes = window::round_layer(
                    {.review = &round, .pixels = {v.width, v.height}, .text_size = text_size}, v);
                const std::vector<int> sizes = window::layer_text_sizes(boxes, cache);
                int row_size = -1;
                for (std::size_t k = 0; k < boxes.size(); ++k) {
                    if (boxes[k].role.rfind("review row ", 0) != 0 || boxes[k].role.ends_with(" mark")) {
                        continue; // the marks are glyphs of their own
                    }
                    SCOPED_TRACE(boxes[k].role + ": " + boxes[k].text);
                    if (row_size < 0) {
                        row_size = sizes[k];
                    }
                    EXPECT_EQ(sizes[k], row_size) << "the rows' texts differ in size";
                    EXPECT_GE(sizes[k], kLeastReviewText);
                }
                EXPECT_GT(row_size, 0);
                EXPECT_GE(row_size, smaller) << "smaller than at the text size before";
                smaller = row_size;
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
}

TEST(WindowText, TheButtonsOfOnePanelShareOneTextSize) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        window::TextCache cache(renderer, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        ASSERT_TRUE(cache.has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
        Classroom room;
        struct Panel {
            const char* name;
            std::vector<std::string> buttons;
        };
        const auto check = [&](const Panel& panel) {
            SCOPED_TRACE(panel.name);
            for (const Size size : std::initializer_list<Size>{{844, 390}, {1280, 720}, {1920, 1080}, {540, 960}}) {
                SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
                const window::Viewport v = window::letterbox(
                    size.width, size.height, window::picture_aspect(size.width, size.height));
                room.engine.set_ui_pixels({v.width, v.height});
                std::vector<UiItem> ui;
                window::read_ui(room.engine, v, ui);
                // Fitted each to its box, and as the window draws them on the type scale at each
                // of the player's text sizes.
                std::vector<std::pair<std::string, std::vector<int>>> ways{
                    {"fitted", window::button_text_sizes(ui, cache)}};
                for (const int text_size : scenes::kTextSizes) {
                    ways.emplace_back("at " + std::to_string(text_size) + " %",
                                      window::ui_text_sizes(ui, cache, {nullptr, {}, v, {v.width, v.height}, text_size}));
                }
                for (const auto& [way, sizes] : ways) {
                    SCOPED_TRACE(way);
                    std::vector<int> seen;
                    for (std::size_t k = 0; k < ui.size(); ++k) {
                        for (const std::string& b : panel.buttons) {
                            if (ui[k].kind == UiKind::Button && ui[k].object->name() == b) {
                                seen.push_back(sizes[k]);
                            }
                        }
                    }
                    ASSERT_EQ(seen.size(), panel.buttons.size());
                    for (const int s : seen) {
                        EXPECT_EQ(s, seen.front());
                        EXPECT_GT(s, 0);
                    }
                }
            }
        };
        check({"the main menu", {"StartButton", "RateButton", "ShareButton"}});
        room.click("StartButton");
        room.run_for(1.0);
        check({"the lesson panel", {"MathButton", "CapitalsButton", "CountriesButton", "BackButton"}});
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
}

TEST(WindowText, AWordIsDrawnAtTheLargestSizeThatFitsItsBox) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        window::TextCache cache(renderer, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
        ASSERT_TRUE(cache.has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
        const std::span<const int> sizes = window::TextCache::sizes();
        // Without a space a text keeps to one line: it fits at a size when it is no wider than
        // 94 % of the box and the size no taller than the box's share. Widths from a sliver to
        // room for the largest size, so every size is the answer somewhere.
        for (const std::string_view word : {"Go", "Back", "Rewards", "Mississippi", "1234567890"}) {
            for (float width = 8; width < 1400; width *= 1.09f) {
                for (const float height : {30.0f, 90.0f, 400.0f}) {
                    SCOPED_TRACE(std::string(word) + " in " + std::to_string(width) + " x " +
                                 std::to_string(height));
                    const auto fits = [&](int size) {
                        const window::TextCache::Entry* e = cache.text(word, size);
                        return e != nullptr && static_cast<float>(size) <= height * 0.6f &&
                               static_cast<float>(e->width) <= width * 0.94f;
                    };
                    int largest = sizes.front(); // the smallest when none fits
                    for (const int size : sizes) {
                        if (fits(size)) {
                            largest = size;
                        }
                    }
                    const window::TextCache::Fit fit = cache.fit(word, width, height, 0.6f);
                    ASSERT_EQ(fit.size, largest);
                    EXPECT_EQ(fit.wrap, 0);
                }
            }
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
}

TEST(WindowText, TextsMadeBeforeTheRendererGetTheirTexturesWhenItComes) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        window::TextCache cache(nullptr, {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
        ASSERT_TRUE(cache.has_font()) << "the DejaVu font (fonts-dejavu-core) is needed";
        const window::TextCache::Entry* before = cache.text("Start", 24);
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(before->texture, nullptr);
        const int width = before->width, height = before->height;
        EXPECT_GT(width, 0);
        const window::TextCard sign = cache.card("SCARY SCHOOL");
        ASSERT_GE(sign.texture, 0) << "a card has its place before its texture";
        EXPECT_GT(sign.aspect, 1.0f);
        EXPECT_EQ(cache.texture(sign.texture), nullptr);

        cache.attach(renderer);
        const window::TextCache::Entry* after = cache.text("Start", 24);
        ASSERT_NE(after, nullptr);
        ASSERT_NE(after->texture, nullptr);
        int w = 0, h = 0;
        SDL_QueryTexture(after->texture, nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(after->picture, nullptr) << "the picture is let go once it is a texture";
        EXPECT_NE(cache.texture(sign.texture), nullptr) << "the card's place now draws its texture";
        EXPECT_EQ(cache.card("SCARY SCHOOL").texture, sign.texture);
        // Made with the renderer there, a text has its texture at once.
        const window::TextCache::Entry* later = cache.text("Back", 24);
        ASSERT_NE(later, nullptr);
        EXPECT_NE(later->texture, nullptr);
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    TTF_Quit();
}

TEST(WindowPicture, ASpriteIsDrawnWithADarkOutlineHalfACellThickOnItsFourSides) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    {
        window::TextCache text(renderer, {});
        window::SpriteCache sprites(renderer);
        SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
        SDL_RenderClear(renderer);
        // One red cell and a clear one beside it, in a box of just its shape: two cells of 40 × 80
        // pixels at (60, 60).
        UiItem item;
        item.kind = UiKind::Picture;
        item.rect = {60, 60, 80, 80};
        item.color = {255, 255, 255, 255};
        item.sprite = std::make_shared<const platform::Sprite>(
            platform::Sprite{"block", {"# "}, {{'#', platform::Color{220, 20, 20, 255}}}});
        window::draw_ui(renderer, {item}, {}, text, sprites);
        SDL_RenderFlush(renderer);
        const auto pixel = [&](int x, int y) {
            const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
            return reinterpret_cast<const Uint32*>(row)[x] & 0xFFFFFFu;
        };
        // The outline: 25, 15, 20 at three quarters over the white behind it.
        constexpr Uint32 kOutline = (0x53u << 16) | (0x4Bu << 8) | 0x4Fu;
        const struct {
            int x, y;
            Uint32 rgb;
            const char* where;
        } rows[] = {
            {80, 100, 0xDC1414, "the cell"},
            {61, 100, 0xDC1414, "the cell's left edge"},
            {70, 138, 0xDC1414, "the cell's foot"},
            {50, 100, kOutline, "left of the cell, within half a cell"},
            {80, 45, kOutline, "above it"},
            {80, 155, kOutline, "below it"},
            {110, 100, kOutline, "right of it, over the clear cell"},
            {45, 45, 0xFFFFFF, "off its corner"},
            {35, 100, 0xFFFFFF, "beyond half a cell to the left"},
            {130, 100, 0xFFFFFF, "the clear cell, beyond the outline"},
        };
        for (const auto& row : rows) {
            const Uint32 got = pixel(row.x, row.y);
            const auto near = [](Uint32 a, Uint32 b) {
                for (const int shift : {16, 8, 0}) {
                    if (std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255)) > 3) {
                        return false;
                    }
                }
                return true;
            };
            EXPECT_TRUE(near(got, row.rgb)) << row.where << " (" << row.x << ", " << row.y << "): " << std::hex
                                            << got << " instead of " << row.rgb;
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

} // namespace
